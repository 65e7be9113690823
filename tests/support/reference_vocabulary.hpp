// dane.txt read the straightforward way, for comparing with the program's one pass: a
// file with a UTF-16 byte-order mark decoded to UTF-8 first, the text cut at the first
// 0x1A and a leading UTF-8 byte-order mark dropped, then cut into lines at each LF (a
// CR right before it dropped), each line converted to UTF-8 when it is read in a code
// page (from the published table of the one the program decided on, 852 or 1250), then
// split at its first comma, the right side cut at 99 999 bytes of the file. And which answers a
// question accepts, by the rule written out: any entry with the shown word on one side and the
// answer on the other, every word compared as shown.
#pragma once

#include "reference_cp1250.hpp"
#include "reference_cp852.hpp"
#include "reference_utf8.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrino::test {

struct reference_entry {
    std::string half1, half2; // as shown: UTF-8
    bool single_byte = false; // the line was read in a single-byte code page
};

// UTF-16 (after its mark) as UTF-8, code point by code point: a surrogate pair as one,
// any other surrogate and an odd last byte as U+FFFD.
inline std::string reference_utf16_to_utf8(std::string_view bytes, bool big_endian) {
    std::vector<char32_t> units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]),
                   b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(big_endian ? a * 256u + b : b * 256u + a);
    }
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool high = units[i] >= 0xD800 && units[i] < 0xDC00;
        const bool low_next =
            i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
        if (high && low_next) {
            points.push_back(0x10000 + (units[i] - 0xD800) * 0x400 + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            points.push_back(units[i] >= 0xD800 && units[i] < 0xE000 ? 0xFFFD : units[i]);
        }
    }
    if (bytes.size() % 2 != 0)
        points.push_back(0xFFFD);
    std::string out;
    for (char32_t c : points) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 + c / 64);
            out += static_cast<char>(0x80 + c % 64);
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 + c / 4096);
            out += static_cast<char>(0x80 + c / 64 % 64);
            out += static_cast<char>(0x80 + c % 64);
        } else {
            out += static_cast<char>(0xF0 + c / 262144);
            out += static_cast<char>(0x80 + c / 4096 % 64);
            out += static_cast<char>(0x80 + c / 64 % 64);
            out += static_cast<char>(0x80 + c % 64);
        }
    }
    return out;
}

// The entries of `file`, each line read in the encoding `reading(line, valid_utf8)` names.
template <typename Reading>
std::vector<reference_entry> reference_entries(std::string_view bytes, Reading reading) {
    std::string decoded;
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    if (utf16)
        decoded = reference_utf16_to_utf8(bytes.substr(2), bytes[0] == '\xFE');
    std::string_view file = utf16 ? std::string_view(decoded) : bytes;
    file = file.substr(0, file.find('\x1a'));
    if (!utf16 && file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    std::vector<reference_entry> out;
    for (;;) {
        const std::size_t lf = file.find('\n');
        std::string_view line = file.substr(0, lf);
        if (lf != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        reference_entry e;
        const text_encoding encoding = reading(line, reference_valid_utf8(line));
        e.single_byte = encoding != text_encoding::utf8;
        auto as_utf8 = [encoding](std::string_view side) {
            return encoding == text_encoding::cp1250 ? reference_cp1250_to_utf8(side)
                                                     : reference_cp852_to_utf8(side);
        };
        const std::size_t comma = line.find(',');
        const std::string_view h1 = line.substr(0, comma);
        const std::string_view h2 =
            (comma == std::string_view::npos ? line : line.substr(comma + 1)).substr(0, 99999);
        e.half1 = e.single_byte ? as_utf8(h1) : std::string(h1);
        e.half2 = e.single_byte ? as_utf8(h2) : std::string(h2);
        out.push_back(std::move(e));
        if (lf == std::string_view::npos)
            return out;
        file.remove_prefix(lf + 1);
    }
}

// The entries of `file`, the lines that are not UTF-8 read in code page 1250 when
// `cp1250`, in code page 852 otherwise.
inline std::vector<reference_entry> reference_entries(std::string_view bytes, bool cp1250 = false) {
    return reference_entries(bytes, [cp1250](std::string_view, bool valid_utf8) {
        return valid_utf8 ? text_encoding::utf8
               : cp1250   ? text_encoding::cp1250
                          : text_encoding::cp852;
    });
}

// Whether `answer` (UTF-8) is accepted when side `which` of entry `ask` is shown.
inline bool reference_accepts(const std::vector<reference_entry> &entries, int which,
                              std::size_t ask, std::string_view answer) {
    const std::string &w = which == 0 ? entries[ask].half1 : entries[ask].half2;
    for (const reference_entry &e : entries)
        if ((e.half1 == w && e.half2 == answer) || (e.half2 == w && e.half1 == answer))
            return true;
    return false;
}

} // namespace kestrino::test
