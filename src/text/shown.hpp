// Text as a screen shows it: words with their control characters made visible, and the
// characters of UTF-8 text. The console and its line editor both stand on these; the
// cells each character takes are the console's (console/cells.hpp).
#pragma once

#include "text/cp852.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrino {

// Appends `word`, whose bytes are in `encoding`, as UTF-8 that can be shown safely: a
// code page 852 or 1250 word converted, C0 controls and DEL in caret notation (ESC as
// ^[), and as \xNN in a UTF-8 word C1 controls and malformed bytes, in a code page 1250
// word the bytes it leaves undefined. Nothing appended can drive a terminal.
void append_visible(std::string &out, std::string_view word, text_encoding encoding);

// The code point of the UTF-8 sequence of `n` bytes at `p` (a well-formed one).
char32_t decode(const char *p, std::size_t n);

// The length of the character at `i` of UTF-8 text: its whole sequence when a
// well-formed one starts there, otherwise one byte.
std::size_t char_length(std::string_view text, std::size_t i);

// Where the character that ends right before `i` starts: a well-formed sequence of up
// to four bytes taken whole, any other byte alone.
std::size_t char_before(std::string_view text, std::size_t i);

} // namespace kestrino
