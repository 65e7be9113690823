// The word-pair table read from dane.txt.
//
// The file is read once into one buffer, which ends at the first 0x1A. Every LF ends a
// line, and a CR right before it belongs to the line end (CR LF reads as LF); any other
// CR is data. Each line is one entry, split at its first comma: `half1` is what stands
// before it, `half2` what follows, at most 99999 bytes; a line without a comma is both
// sides. Entries are views into the buffer: a start offset and the two sides' lengths,
// 8 bytes an entry, so the matching scan reads 4 bytes an entry.
#pragma once

#include "console/console.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrino {

inline constexpr std::size_t half2_limit = 99999;

// An entry's side lengths, packed. A length that does not fit its field is stored as
// the field's largest value and given in full in `long_sides`.
struct side_codes {
    std::uint16_t half1; // half1_escape: see long_sides
    std::uint16_t half2; // low 15 bits, half2_escape: see long_sides; no_comma: the line has none
};
inline constexpr std::uint16_t half1_escape = 0xFFFF;
inline constexpr std::uint16_t half2_escape = 0x7FFF;
inline constexpr std::uint16_t no_comma = 0x8000;

struct long_sides {
    std::int32_t z;
    std::uint32_t half1, half2;
};

struct vocabulary {
    std::unique_ptr<char[]> text; // the file's bytes up to the first 0x1A
    std::size_t text_size = 0;
    std::unique_ptr<std::uint32_t[]>
        starts;                           // where line z begins; starts[numoflines] = text_size + 1
    std::unique_ptr<side_codes[]> codes;  // the side lengths of entry z
    std::vector<long_sides> long_entries; // entries with a side too long for its code, by z
    std::int32_t numoflines = 0;
};

// Full lengths of an entry with a long side (out of line: rare).
const long_sides &long_entry(const vocabulary &v, std::int32_t z);

inline std::uint16_t half1_code(std::size_t size) {
    return size < half1_escape ? static_cast<std::uint16_t>(size) : half1_escape;
}
inline std::uint16_t half2_code(std::size_t size) {
    return size < half2_escape ? static_cast<std::uint16_t>(size) : half2_escape;
}

inline std::size_t half1_size(const vocabulary &v, std::int32_t z) {
    std::uint16_t code = v.codes[static_cast<std::size_t>(z)].half1;
    return code != half1_escape ? code : long_entry(v, z).half1;
}

inline std::size_t half2_size(const vocabulary &v, std::int32_t z) {
    std::uint16_t code = v.codes[static_cast<std::size_t>(z)].half2 & half2_escape;
    return code != half2_escape ? code : long_entry(v, z).half2;
}

inline std::string_view half1(const vocabulary &v, std::int32_t z) {
    return {v.text.get() + v.starts[static_cast<std::size_t>(z)], half1_size(v, z)};
}

inline std::string_view half2(const vocabulary &v, std::int32_t z) {
    std::size_t start = v.starts[static_cast<std::size_t>(z)];
    if (!(v.codes[static_cast<std::size_t>(z)].half2 & no_comma))
        start += half1_size(v, z) + 1; // after the comma
    return {v.text.get() + start, half2_size(v, z)};
}

// Line z without its line end.
inline std::string_view line(const vocabulary &v, std::int32_t z) {
    auto i = static_cast<std::size_t>(z);
    std::size_t begin = v.starts[i], end = v.starts[i + 1] - 1;
    if (z + 1 < v.numoflines && end > begin && v.text[end - 1] == '\r')
        --end;
    return {v.text.get() + begin, end - begin};
}

enum class load_status {
    loaded,
    cannot_open, // missing, not a file, not writable, or unreadable
    too_large,   // more lines or bytes than the table can count
};

// Builds the table from a file's raw bytes.
load_status parse_vocabulary(std::string_view bytes, vocabulary &out,
                             std::uint64_t max_lines = INT32_MAX);

// Reads "dane.txt" in the working directory. The file must exist and be writable,
// although it is only read: it is opened for reading and writing and never written.
load_status load_vocabulary(vocabulary &out);

// Puts the table into the console's encoding. For UTF-8: a file that is valid UTF-8
// stays as it is; any other is taken as code page 852 and each side converted.
// Fails with too_large when the converted table no longer fits the offsets.
load_status use_encoding(vocabulary &v, text_encoding encoding);

} // namespace kestrino
