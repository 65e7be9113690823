// The word-pair table read from dane.txt.
//
// The file is read once into one buffer; CR LF is folded to LF in place and the
// content ends at the first 0x1A. Every line is one entry, split at its first comma:
// `half1` is what stands before it, `half2` what follows, at most 99999 bytes; a line
// without a comma is both sides. The entries are views into the buffer, so the table
// costs the file's bytes plus 12 bytes an entry.
#pragma once

#include "console/console.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrino {

inline constexpr std::size_t half2_limit = 99999;

struct side_lengths {
    std::uint32_t half1;
    std::uint32_t half2;
};

struct vocabulary {
    std::string content;               // the lines, separated by LF
    std::vector<std::uint32_t> starts; // where each line begins, then content.size() + 1
    std::vector<side_lengths> lengths; // of each entry's two sides
    std::int32_t numoflines = 0;
};

// Line z without its line end (0 <= z < numoflines).
inline std::string_view line(const vocabulary &v, std::int32_t z) {
    auto i = static_cast<std::size_t>(z);
    return {v.content.data() + v.starts[i], v.starts[i + 1] - v.starts[i] - 1};
}

inline std::string_view half1(const vocabulary &v, std::int32_t z) {
    auto i = static_cast<std::size_t>(z);
    return {v.content.data() + v.starts[i], v.lengths[i].half1};
}

inline std::string_view half2(const vocabulary &v, std::int32_t z) {
    auto i = static_cast<std::size_t>(z);
    std::uint32_t start = v.starts[i];
    std::uint32_t line_length = v.starts[i + 1] - start - 1;
    if (line_length > v.lengths[i].half1) // the line has a comma: half2 follows it
        start += v.lengths[i].half1 + 1;
    return {v.content.data() + start, v.lengths[i].half2};
}

enum class load_status {
    loaded,
    cannot_open, // missing, not a file, not writable, or unreadable
    too_large,   // more lines or bytes than the table can count
};

// Builds the table from the file's raw bytes.
load_status parse_vocabulary(std::string bytes, vocabulary &out,
                             std::uint64_t max_lines = INT32_MAX);

// Reads "dane.txt" in the working directory. The file must exist and be writable,
// although it is only read: it is opened for reading and writing and never written.
load_status load_vocabulary(vocabulary &out);

// Puts the table into the console's encoding. For UTF-8: a file that is valid UTF-8
// stays as it is; any other is taken as code page 852 and each side converted.
// Fails with too_large when the converted table no longer fits the offsets.
load_status use_encoding(vocabulary &v, text_encoding encoding);

} // namespace kestrino
