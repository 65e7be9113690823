// The word-pair table read from dane.txt: the file's text held once, and for each line
// where it starts, where its first comma is and where its right side ends.
//
// The text is the file's bytes up to the first 0x1A. On a UTF-8 console each line that
// is not valid UTF-8 is read as code page 852 and converted, and a UTF-8 byte-order
// mark at the very start is dropped. Every LF ends a line, and a CR right before it
// belongs to the line end (CR LF reads as LF); any other CR is data. Each line is one
// entry, split at its first comma: `half1` is what stands before it, `half2` what
// follows, at most 99999 bytes of the file; a line without a comma is both sides.
#pragma once

#include "platform/large_array.hpp"
#include "text/cp852.hpp"

#include <cstdint>
#include <string_view>

namespace kestrino {

inline constexpr std::size_t half2_limit = 99999; // bytes of the file

// One line of the file, as offsets into the text.
struct entry {
    std::uint32_t start; // where the line begins
    std::uint32_t comma; // its first comma; where the line ends if it has none
    std::uint32_t end;   // where half2 ends: the line's end, or 99999 file bytes in
};

struct vocabulary {
    large_array<char> memory;    // the text, with room before it for converting in place
    std::size_t text_offset = 0; // where the text starts in `memory`
    std::size_t text_size = 0;
    large_array<entry> entries;  // numoflines of them, in file order
    std::int32_t numoflines = 0; // always at least 1: an empty file is one empty line
};

inline const char *text(const vocabulary &v) {
    return v.memory.get() + v.text_offset;
}

// A line without a comma stores its end in `comma`, and half2 never ends after that.
inline bool has_comma(const entry &e) {
    return e.comma < e.end;
}

inline std::string_view half1(const vocabulary &v, std::int32_t z) {
    const entry &e = v.entries[static_cast<std::size_t>(z)];
    return {text(v) + e.start, e.comma - e.start};
}

inline std::string_view half2(const vocabulary &v, std::int32_t z) {
    const entry &e = v.entries[static_cast<std::size_t>(z)];
    const std::uint32_t start = has_comma(e) ? e.comma + 1 : e.start;
    return {text(v) + start, e.end - start};
}

// Line z without its line end.
std::string_view line(const vocabulary &v, std::int32_t z);

enum class load_status {
    loaded,
    cannot_open, // missing, not a file, not writable, or unreadable
    too_large,   // more lines or bytes than the table can count
};

// Reads "dane.txt" in the working directory for a console showing `encoding`. The file
// must exist and be writable, although it is only read: it is opened for reading and
// writing and never written. Throws std::bad_alloc when memory runs out.
load_status load_vocabulary(vocabulary &out, text_encoding encoding);

// Builds the table from a file's raw bytes, as load_vocabulary does.
load_status parse_vocabulary(std::string_view bytes, vocabulary &out,
                             text_encoding encoding = text_encoding::cp852,
                             std::uint64_t max_lines = INT32_MAX);

} // namespace kestrino
