// Text handling: UTF-8 validity against a plain decoder, the code page 852 conversion
// round trip, and the display filter, which never lets a control character through.
#include "../tests/reference_utf8.hpp"
#include "check.hpp"
#include "console/console.hpp"
#include "text/cp852.hpp"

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

    // Code page 852 to UTF-8 and back gives the same bytes.
    std::string utf8 = cp852_to_utf8(bytes);
    check(is_valid_utf8(utf8));
    std::string back;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = utf8_sequence_length(std::string_view(utf8).substr(i));
        check(n > 0);
        std::uint32_t cp = n == 1 ? static_cast<unsigned char>(utf8[i])
                                  : static_cast<unsigned char>(utf8[i]) & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (cp < 0x80) {
            back += static_cast<char>(cp);
        } else {
            int found = -1;
            for (int j = 0; j < 128; ++j)
                if (cp852_high[j] == cp)
                    found = j;
            check(found >= 0);
            back += static_cast<char>(0x80 + found);
        }
        i += n;
    }
    check(back == bytes);

    // Shown words hold no control character: no C0, no DEL, and on a UTF-8 console no
    // C1 and nothing that is not UTF-8.
    for (text_encoding encoding : {text_encoding::cp852, text_encoding::utf8}) {
        std::string shown;
        append_visible(shown, bytes, encoding);
        for (unsigned char b : shown)
            check(b >= 0x20 && b != 0x7F);
        if (encoding == text_encoding::utf8) {
            check(is_valid_utf8(shown));
            for (std::size_t i = 0; i + 1 < shown.size(); ++i)
                check(!(static_cast<unsigned char>(shown[i]) == 0xC2 &&
                        static_cast<unsigned char>(shown[i + 1]) < 0xA0));
        }
    }
    return 0;
}
