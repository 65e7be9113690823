#include "text/cp852.hpp"

#include "text/cp1250.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kestrino {

namespace {

// The UTF-8 form of each byte 0x80..0xFF: its length, then up to three bytes.
struct utf8_form {
    unsigned char size;
    char bytes[3];
};

constexpr utf8_form utf8_of(char32_t cp) {
    if (cp < 0x800)
        return {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
    return {3,
            {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
             static_cast<char>(0x80 | (cp & 0x3F))}};
}

constexpr std::array<utf8_form, 128> high_forms = [] {
    std::array<utf8_form, 128> forms{};
    for (unsigned i = 0; i < 128; ++i)
        forms[i] = utf8_of(cp852_high[i]);
    return forms;
}();

} // namespace

void append_cp852_as_utf8(std::string &out, std::string_view cp852) {
    const std::size_t start = out.size();
    out.resize(start + cp852_as_utf8_size(cp852));
    write_cp852_as_utf8(out.data() + start, cp852);
}

std::size_t cp852_as_utf8_size(std::string_view cp852) {
    std::size_t size = 0;
    for (unsigned char b : cp852)
        size += b < 0x80 ? 1 : high_forms[b - 0x80].size;
    return size;
}

char *write_cp852_as_utf8(char *out, std::string_view cp852) {
    // Byte by byte, each byte read before its output is written: the output may reach
    // the byte just read, never one still to be read.
    for (unsigned char b : cp852) {
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            continue;
        }
        const utf8_form &form = high_forms[b - 0x80];
        out[0] = form.bytes[0];
        out[1] = form.bytes[1];
        if (form.size == 3)
            out[2] = form.bytes[2];
        out += form.size;
    }
    return out;
}

namespace {

// The bytes 0x80..0xFF of a code page by their code points, in order, for a binary search.
struct code_point_byte {
    char16_t code_point;
    unsigned char byte;
};

using by_code_point = std::array<code_point_byte, 128>;

constexpr by_code_point sorted_by_code_point(const char16_t (&high)[128]) {
    by_code_point table{};
    for (unsigned i = 0; i < 128; ++i)
        table[i] = {high[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(table.begin(), table.end(),
              [](code_point_byte a, code_point_byte b) { return a.code_point < b.code_point; });
    return table;
}

constexpr by_code_point cp852_by_code_point = sorted_by_code_point(cp852_high);
constexpr by_code_point cp1250_by_code_point = sorted_by_code_point(cp1250_high);

// The byte of a code point from U+0080 in the code page, or -1 when the code page lacks it.
int byte_of(char32_t cp, const by_code_point &table) {
    const auto *at =
        std::lower_bound(table.begin(), table.end(), cp, [](code_point_byte entry, char32_t c) {
            return char32_t{entry.code_point} < c;
        });
    return at != table.end() && at->code_point == cp ? at->byte : -1;
}

// Appends the code page form of UTF-8 text, `missing` for each character the code page
// lacks and each malformed byte. Returns whether every character was there.
bool append_as_code_page(std::string &out, std::string_view utf8, char missing,
                         const by_code_point &table) {
    bool whole = true;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t n = utf8_sequence_length(utf8.substr(i));
        int byte = -1;
        if (n == 2 || n == 3) { // every character of the code pages takes two or three
            char32_t cp = b & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            byte = byte_of(cp, table);
        }
        whole = whole && byte >= 0;
        out += byte >= 0 ? static_cast<char>(byte) : missing;
        i += n == 0 ? 1 : n;
    }
    return whole;
}

} // namespace

void append_utf8_as_cp852(std::string &out, std::string_view utf8) {
    append_as_code_page(out, utf8, '?', cp852_by_code_point);
}

void append_single_byte_as_utf8(std::string &out, std::string_view bytes, text_encoding code_page) {
    if (code_page != text_encoding::cp1250) {
        append_cp852_as_utf8(out, bytes);
        return;
    }
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        const utf8_form form = utf8_of(cp1250_high[b - 0x80]);
        out.append(form.bytes, form.size);
    }
}

bool utf8_as_single_byte_exactly(std::string &out, std::string_view utf8, text_encoding code_page) {
    out.clear();
    return append_as_code_page(out, utf8, '?',
                               code_page == text_encoding::cp1250 ? cp1250_by_code_point
                                                                  : cp852_by_code_point);
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = utf8_sequence_length(s.substr(i));
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

} // namespace kestrino
