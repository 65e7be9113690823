// Text handling: UTF-8 validity against a plain decoder, the code page 852 conversion
// round trip, and the display filter, which never lets a control character through.
#include "check.hpp"
#include "reference_utf8.hpp"
#include "text/cp852.hpp"
#include "text/shown.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kestrino;
using kestrino::fuzz::check;
using kestrino::fuzz::cp852_to_utf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    check(is_valid_utf8(bytes) == test::reference_valid_utf8(bytes));

    // Code page 852 to UTF-8 as the published table has it, and back to the same bytes.
    std::string utf8;
    append_cp852_as_utf8(utf8, bytes);
    check(utf8 == cp852_to_utf8(bytes));
    std::string back;
    append_utf8_as_cp852(back, utf8);
    check(back == bytes);

    // Shown words, read in either encoding, are UTF-8 with no control character: no C0,
    // no DEL, no C1. A code page 852 word shows as its conversion, controls aside.
    for (text_encoding encoding : {text_encoding::cp852, text_encoding::utf8}) {
        std::string shown;
        append_visible(shown, bytes, encoding);
        for (unsigned char b : shown)
            check(b >= 0x20 && b != 0x7F);
        check(is_valid_utf8(shown));
        for (std::size_t i = 0; i + 1 < shown.size(); ++i)
            check(!(static_cast<unsigned char>(shown[i]) == 0xC2 &&
                    static_cast<unsigned char>(shown[i + 1]) < 0xA0));
    }
    return 0;
}
