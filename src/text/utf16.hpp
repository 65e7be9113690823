// UTF-16, as Notepad saves "Unicode" (little-endian) and "Unicode big endian" files:
// turned into UTF-8 once, when such a file is read.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrino {

// The most UTF-8 bytes `size` bytes of UTF-16 become: three for each unit of two
// bytes, and for an odd last byte.
inline std::size_t utf16_as_utf8_most(std::size_t size) {
    return (size / 2 + size % 2) * 3;
}

// Writes the UTF-8 form of UTF-16 text (no byte-order mark) at `out`, which has room for
// utf16_as_utf8_most bytes, and returns its end. A surrogate without its other half, and
// an odd byte at the end, become U+FFFD: the output is always valid UTF-8.
char *write_utf16_as_utf8(char *out, std::string_view utf16, bool big_endian);

} // namespace kestrino
