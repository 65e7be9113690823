/*
 * Turns code page 852 bytes into UTF-8 and checks text for well-formed UTF-8. Bytes below 0x80
 * pass through unchanged and the rest are looked up in cp852_high; the check advances by the
 * length the sequence decoder returns, where 0 means malformed, cut off or empty.
 */
#include "console/cp852.hpp"

namespace kestrino {

// There is no four-byte form, so cp must be below 0x10000. For example, 0x142 gives 0xC5 0x82.
static void append_utf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void append_cp852_as_utf8(std::string &out, std::string_view cp852) {
    for (unsigned char b : cp852)
        append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{cp852_high[b - 0x80]});
}

std::string cp852_to_utf8(std::string_view cp852) {
    std::string out;
    // Only an estimate: text with many high bytes can outgrow it, and the string then reallocates.
    out.reserve(cp852.size() + cp852.size() / 2);
    append_cp852_as_utf8(out, cp852);
    return out;
}

std::size_t utf8_sequence_length(std::string_view s) {
    if (s.empty())
        return 0;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b = at(0);
    if (b < 0x80)
        return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms, so they end in the final else, like stray
    // continuation bytes.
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
    // The size test comes first: at(1) must not read past a cut-off sequence.
    if (s.size() < n || at(1) < lo || at(1) > hi)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((at(i) & 0xC0) != 0x80)
            return 0;
    return n;
}

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Runs of ASCII are the common case: skip them byte by byte without decoding.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = utf8_sequence_length(s.substr(i));
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

} // namespace kestrino
