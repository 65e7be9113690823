// Text as a screen shows it: words with their control characters made visible, the
// characters of UTF-8 text and the cells each takes, and where text leaves the cursor on
// a terminal of a given width. The console and its line editor both stand on these.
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

// The cells the character at `i` of shown text takes on the terminal: 0, 1 or 2.
std::size_t char_cells(std::string_view shown, std::size_t i);

// The text after the last LF.
std::string_view last_line(std::string_view text);

// A place on a terminal, relative to the row where some text began: `column` runs from
// 0 to the width; at the width the cursor waits at the right margin of a row that text
// filled exactly, and the next character goes to the next row.
struct place {
    std::size_t row = 0;
    std::size_t column = 0;
};

// Where the cursor stands after `shown` (one line, no control characters) is written at
// `from` on a terminal `width` columns wide (at least 1), as terminals place it: a
// character of two cells that does not fit in what is left of a row goes to the start
// of the next row, leaving that cell empty; a combining mark (no cell) joins the
// character before it.
place advance(place from, std::string_view shown, std::size_t width);

} // namespace kestrino
