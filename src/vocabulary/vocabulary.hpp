// The word-pair table read from dane.txt: the file's text held once, as the file has it,
// and for each line where it starts, where its first comma is, how long its right side
// is and which encoding it is in.
//
// The text is the file's bytes up to the first 0x1A, a UTF-8 byte-order mark at the very
// start left out; a file that starts with a UTF-16 byte-order mark (FF FE little-endian,
// FE FF big-endian) is turned into UTF-8 first, and the same rules then hold for its UTF-8
// form (without a mark, UTF-16 is not guessed). Every LF ends a line, and a CR right before it
// belongs to the line end (CR LF reads as LF); any other CR is data. Each line is one entry, split
// at its first comma: `half1` is what stands before it, `half2` what follows, at most 99999 bytes;
// a line without a comma is both sides. Each line is read in its own encoding: a line
// that is valid UTF-8 as UTF-8, unless its UTF-8 reading is not text while a single-byte
// reading is words (text/single_byte.hpp); the other lines in the file's single-byte
// code page, decided once from their bytes (code page 1250 where they clearly read as
// words in it, code page 852, the program's own format, otherwise), unless a line reads
// as words only in the other one. Their bytes stay as they are; a word of such a line
// is converted where it is shown or compared.
#pragma once

#include "platform/large_array.hpp"
#include "text/cp1250.hpp"

#include <cstdint>
#include <string_view>

namespace kestrino {

inline constexpr std::size_t half2_limit = 99999; // bytes of the file

// One line of the file, as offsets into the text: 12 bytes.
struct entry {
    std::uint32_t start; // where the line begins
    std::uint32_t comma; // its first comma; where the line ends if it has none
    // half2's size in bytes (at most 99999), with two marks above it: the line has a
    // comma, and the line is not valid UTF-8 (it is in a single-byte code page).
    std::uint32_t half2;
};

inline constexpr std::uint32_t entry_has_comma = std::uint32_t{1} << 30;
inline constexpr std::uint32_t entry_single_byte = std::uint32_t{1} << 31;
inline constexpr std::uint32_t entry_size_mask = entry_has_comma - 1;

inline bool has_comma(const entry &e) {
    return (e.half2 & entry_has_comma) != 0;
}

inline bool is_single_byte(const entry &e) {
    return (e.half2 & entry_single_byte) != 0;
}

inline std::uint32_t half1_size(const entry &e) {
    return e.comma - e.start;
}

inline std::uint32_t half2_size(const entry &e) {
    return e.half2 & entry_size_mask;
}

inline std::uint32_t half2_start(const entry &e) {
    return has_comma(e) ? e.comma + 1 : e.start;
}

struct vocabulary {
    large_array<char> memory;    // the file's bytes
    std::size_t text_offset = 0; // where the text starts in `memory`: after a byte-order mark
    std::size_t text_size = 0;
    large_array<entry> entries;  // numoflines of them, in file order
    std::int32_t numoflines = 0; // always at least 1: an empty file is one empty line
    // The code page of the lines that are not UTF-8, but for those that read as words
    // only in the other one: code page 852 or 1250.
    text_encoding single_byte = text_encoding::cp852;
};

inline const char *text(const vocabulary &v) {
    return v.memory.get() + v.text_offset;
}

inline const entry &entry_at(const vocabulary &v, std::int32_t z) {
    return v.entries[static_cast<std::size_t>(z)];
}

// The sides of line z, as the file has them.
inline std::string_view half1(const vocabulary &v, std::int32_t z) {
    const entry &e = entry_at(v, z);
    return {text(v) + e.start, half1_size(e)};
}

inline std::string_view half2(const vocabulary &v, std::int32_t z) {
    const entry &e = entry_at(v, z);
    return {text(v) + half2_start(e), half2_size(e)};
}

// Line z without its line end, as the file has it.
std::string_view line(const vocabulary &v, std::int32_t z);

// The encoding line z is read in, weighed from its bytes each time it is asked.
text_encoding line_encoding(const vocabulary &v, std::int32_t z);

enum class load_status {
    loaded,
    cannot_open, // missing, not a file, not writable, or unreadable
    too_large,   // more lines or bytes than the table can count
};

// Reads "dane.txt" in the working directory. The file must exist and be writable,
// although it is only read: it is opened for reading and writing and never written.
// Throws std::bad_alloc when memory runs out.
load_status load_vocabulary(vocabulary &out);

// How the text is taken apart, each way with the same result: the best way this
// processor has; with the vector instructions every processor of its kind has (SSE2,
// NEON); with wider ones (AVX2, where the processor has them; as `vector` where it has
// not); or eight bytes at a time in ordinary registers.
enum class scan_form { best, vector, wide, portable };

// Whether this processor has the `wide` form's instructions.
bool wide_scan_available();

// Builds the table from a file's raw bytes, as load_vocabulary does.
load_status parse_vocabulary(std::string_view bytes, vocabulary &out,
                             std::uint64_t max_lines = INT32_MAX, scan_form form = scan_form::best);

} // namespace kestrino
