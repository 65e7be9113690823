/*
 * Decodes UTF-16 unit by unit in either byte order, joins surrogate pairs into one code point and
 * writes each code point straight into the caller's buffer, without checking the room left.
 */
#include "text/utf16.hpp"

#include <cstdint>

namespace kestrino {

char *write_utf16_as_utf8(char *out, std::string_view utf16, bool big_endian) {
    // Unsigned, so that a byte from 0x80 up is not sign-extended when `unit` joins two.
    const auto *p = reinterpret_cast<const unsigned char *>(utf16.data());
    const std::size_t units = utf16.size() / 2;
    auto unit = [&](std::size_t i) -> char32_t {
        const unsigned first = p[2 * i], second = p[2 * i + 1];
        return big_endian ? first << 8 | second : second << 8 | first;
    };
    // Advances `out` itself; a pair's four bytes stay within the six its two units are allowed.
    auto put = [&](char32_t cp) {
        if (cp < 0x80) {
            *out++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *out++ = static_cast<char>(0xC0 | cp >> 6);
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out++ = static_cast<char>(0xE0 | cp >> 12);
            *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | cp >> 18);
            *out++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    constexpr char32_t replacement = 0xFFFD;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        if (u < 0xD800 || u > 0xDFFF) {
            put(u);
        } else if (u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step skips the low
            // half.
            put(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            // Only this unit is consumed: the next is read afresh and may start a pair.
            put(replacement); // half a pair
        }
    }
    if (utf16.size() % 2 != 0)
        put(replacement); // a byte left over
    return out;
}

} // namespace kestrino
