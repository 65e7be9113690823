// Text encodings: code page 852 (the Central European code page of the Windows
// console) and UTF-8, and the conversion between them. Code page 1250, the other
// single-byte code page a vocabulary may be in, is in cp1250.hpp.
//
// Messages are written in the source as UTF-8 literals and turned into code page 852
// bytes at compile time by cp852_literal; a character outside the code page stops the
// build. At run time the same table turns code page 852 bytes into UTF-8 for
// terminals that speak UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrino {

// The encoding of a vocabulary's line, or the one a console shows (never code page 1250).
enum class text_encoding { cp852, utf8, cp1250 };

// Unicode code point of each byte 0x80..0xFF; bytes below 0x80 are ASCII.
inline constexpr char16_t cp852_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, //
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106, //
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A, //
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E, //
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, //
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103, //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, //
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE, //
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580, //
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, //
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4, //
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8, //
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0, //
};

// Deliberately not constexpr: reaching it during constant evaluation fails the build.
void character_not_in_code_page_852();
void malformed_utf8_literal();

// The code page 852 byte of a Unicode code point, for compile-time use.
consteval unsigned char cp852_byte(char32_t cp) {
    if (cp < 0x80)
        return static_cast<unsigned char>(cp);
    for (unsigned i = 0; i < 128; ++i)
        if (cp852_high[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    character_not_in_code_page_852();
    return 0;
}

// A message held as code page 852 bytes, written in the source as a UTF-8 literal:
//   inline constexpr cp852_literal msg{u8"Dobrze!"};
template <std::size_t N> struct cp852_literal {
    char bytes[N]{};
    std::size_t size = 0;

    consteval cp852_literal(const char8_t (&utf8)[N]) {
        std::size_t i = 0;
        while (i + 1 < N) { // the last element is the terminating NUL
            unsigned lead = utf8[i];
            int extra = lead < 0x80    ? 0
                        : lead >= 0xF0 ? 3
                        : lead >= 0xE0 ? 2
                        : lead >= 0xC0 ? 1
                                       : -1;
            if (extra < 0 || i + extra + 1 >= N)
                malformed_utf8_literal();
            char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k)
                cp = (cp << 6) | (utf8[i + k] & 0x3F);
            bytes[size++] = static_cast<char>(cp852_byte(cp));
            i += extra + 1;
        }
    }
    constexpr std::string_view view() const { return {bytes, size}; }
    constexpr operator std::string_view() const { return view(); }
};

// Appends the UTF-8 form of code page 852 text.
void append_cp852_as_utf8(std::string &out, std::string_view cp852);

// The size of the UTF-8 form of code page 852 text.
std::size_t cp852_as_utf8_size(std::string_view cp852);

// Writes the UTF-8 form of code page 852 text at `out` and returns its end. Bytes are
// written in order and each takes at least one output byte, so the output may overlap
// the input as long as it starts no later than the input.
char *write_cp852_as_utf8(char *out, std::string_view cp852);

// Appends the code page 852 form of UTF-8 text: each character the code page lacks, and
// each malformed byte, as '?'.
void append_utf8_as_cp852(std::string &out, std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Length of the well-formed UTF-8 sequence at the start of `s`, 0 if there is none.
inline std::size_t utf8_sequence_length(std::string_view s) {
    if (s.empty())
        return 0;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b = at(0);
    if (b < 0x80)
        return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            lo = 0xA0; // overlong
        if (b == 0xED)
            hi = 0x9F; // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90; // overlong
        if (b == 0xF4)
            hi = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < n || at(1) < lo || at(1) > hi)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((at(i) & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace kestrino
