// What the console operations and the line editor share inside the console: the output
// buffer, the input buffer, the cells text takes on a terminal, and the screen kept for
// repainting. Not for the dialogue: it uses console.hpp.
#pragma once

#include "console/console.hpp"
#include "platform/platform.hpp"

#include <cstddef>
#include <string_view>

namespace kestrino::detail {

// Writes what has been buffered in `c.out`: to the output, or to a stand-in's. Before
// the first clear, where the text stands on the user's own screen, it also prepares the
// hand-back for it.
void flush(console &c);

// Reads more input into `c.in` after what is there: 1 when bytes came, 0 at the end of
// input, -1 when `timeout_ms` ran out or, with `screen_events`, a screen event came
// first. A negative timeout waits without limit.
int pull_input(console &c, int timeout_ms, bool screen_events = true);

// The length of the character at `i`: a whole UTF-8 sequence on a UTF-8 console when
// there is one, otherwise one byte.
std::size_t char_length(const console &c, std::string_view text, std::size_t i);

// The cells shown text takes on the terminal (it holds no control characters).
std::size_t cells(const console &c, std::string_view shown);

// The text after the last LF.
std::string_view last_line(std::string_view text);

// The terminal's width, at least 1.
std::size_t width(const console &c);

// The one model of where the terminal's cursor stands: rows below the first row of
// `text` once `text` has been written from the start of a row. Each line end starts a
// row. A line that fills its last row exactly leaves the cursor waiting at the margin
// of that row, unless it has been moved off to the next row (`off_margin`, as the line
// editor does; see terminal_state).
std::size_t cursor_rows(const console &c, std::string_view text, bool off_margin);

// Rows the cursor stands below the first row of the screen text's last line, when it
// stands right after that text.
std::size_t rows_in_last_line(const console &c);

// Prepares what is written when the terminal is handed back, for the cursor where the
// screen text ends (and `terminal.edit_row` rows below, within the editor's line).
void update_handover(console &c);

// Takes a screen event and repaints the window for it: after a resize the whole window
// (before the first clear, the last line of the screen text and all below it), after a
// continue everything again. `rows_in_line`: rows the cursor stands below the first row
// of the screen text's last line, at the width the terminal had before. Returns the event.
platform::screen_event handle_screen_event(console &c, std::size_t rows_in_line);

} // namespace kestrino::detail
