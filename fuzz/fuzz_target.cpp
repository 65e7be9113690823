// The target conversion against the C library's strtoll, clamped to 32 bits.
#include "drill/target.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    long long reference = std::strtoll(text.c_str(), nullptr,
                                       10); // stops at a NUL, as the parser does at any non-digit
    if (reference > INT32_MAX)
        reference = INT32_MAX;
    if (reference < INT32_MIN)
        reference = INT32_MIN;
    if (kestrino::parse_target(text) != reference)
        std::abort();
    return 0;
}
