// The terminfo reader, which reads binary files from the user's own folders
// (~/.terminfo, $TERMINFO): it never reads past the bytes it is given (the sanitizers
// watch that), what it takes from an entry depends only on the entry's own bytes, and
// padding is left out exactly where the capability has it.
#include "check.hpp"
#include "platform/posix.hpp"

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

using namespace kestrino;
using kestrino::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto whole = platform::parse_terminfo(bytes);
    if (whole) {
        // The strings are C strings of the entry's table.
        for (const std::string *s : {&whole->enter, &whole->leave}) {
            check(s->find('\0') == std::string::npos);
            check(s->empty() || bytes.find(*s) != std::string_view::npos);
        }
        // Bytes after an entry change nothing.
        const auto longer = platform::parse_terminfo(std::string(bytes) + "\x01\xff" + "tail");
        check(longer && longer->enter == whole->enter && longer->leave == whole->leave);
    }
    // An entry cut short is refused, or read where both strings are already whole.
    for (std::size_t cut : {size / 2, size > 0 ? size - 1 : 0}) {
        const auto part = platform::parse_terminfo(bytes.substr(0, cut));
        if (part)
            check(whole && part->enter == whole->enter && part->leave == whole->leave);
    }

    // Padding: "$<", digits with '.', '*' and '/', then '>'; each such run goes, nothing
    // else does. (Short inputs only: std::regex recurses on long ones.)
    const std::string padded = platform::without_padding(bytes);
    check(padded.size() <= size);
    if (size <= 512) {
        static const std::regex padding(R"(\$<[0-9.*/]+>)");
        check(padded == std::regex_replace(std::string(bytes), padding, ""));
    }
    return 0;
}
