#include "text/shown.hpp"

#include "text/cp1250.hpp"

namespace kestrino {

void append_visible(std::string &out, std::string_view word, text_encoding encoding) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t i = 0;
    while (i < word.size()) {
        auto b = static_cast<unsigned char>(word[i]);
        if (b < 0x20 || b == 0x7f) {
            out += '^';
            out += static_cast<char>(b == 0x7f ? '?' : b + 0x40);
            ++i;
            continue;
        }
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (encoding == text_encoding::cp852) {
            // Every byte from 0x80 is a letter or a sign of the code page: converted,
            // never a control character.
            append_cp852_as_utf8(out, word.substr(i, 1));
            ++i;
            continue;
        }
        if (encoding == text_encoding::cp1250) {
            // A letter or a sign converted; a byte the code page leaves undefined (its
            // C1 control) by its code, as in a UTF-8 word.
            if (single_byte_code_point(b, encoding) < 0xA0) {
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                append_single_byte_as_utf8(out, word.substr(i, 1), encoding);
            }
            ++i;
            continue;
        }
        std::size_t n = utf8_sequence_length(word.substr(i));
        bool c1 = n == 2 && b == 0xC2 && static_cast<unsigned char>(word[i + 1]) < 0xA0;
        if (n == 0 || c1) {
            // A malformed byte, or a C1 control shown by its code point (C2 80..9F).
            auto v = static_cast<unsigned char>(word[i + (c1 ? 1 : 0)]);
            out += "\\x";
            out += hex[v >> 4];
            out += hex[v & 15];
            i += c1 ? 2 : 1;
            continue;
        }
        out.append(word.data() + i, n);
        i += n;
    }
}

char32_t decode(const char *p, std::size_t n) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    if (n == 1)
        return b(0);
    char32_t cp = b(0) & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i)
        cp = (cp << 6) | (b(i) & 0x3F);
    return cp;
}

std::size_t char_length(std::string_view text, std::size_t i) {
    std::size_t n = utf8_sequence_length(text.substr(i));
    return n == 0 ? 1 : n;
}

std::size_t char_before(std::string_view text, std::size_t i) {
    std::size_t back = 1;
    // A character ends at i when a sequence of its length starts where it begins.
    for (std::size_t n = 2; n <= 4 && n <= i; ++n)
        if (utf8_sequence_length(text.substr(i - n, n)) == n)
            back = n;
    return i - back;
}

} // namespace kestrino
