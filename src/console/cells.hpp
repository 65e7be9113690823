// Where text leaves the cursor on a terminal of a given width, which the line editor
// needs to redraw its line: the cells each character of shown text takes, as the
// terminal counts them.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrino {

// The cells the character at `i` of shown text takes on the terminal: 0, 1 or 2; with
// `own_codeset`, on a terminal that speaks a codeset of its own (platform::char_width).
std::size_t char_cells(std::string_view shown, std::size_t i, bool own_codeset);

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
// character before it. `own_codeset` as for char_cells.
place advance(place from, std::string_view shown, std::size_t width, bool own_codeset);

} // namespace kestrino
