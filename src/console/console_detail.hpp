// What the console operations and the line editor share inside the console: the output
// buffer, the input buffer, where text stands on a terminal, and the screen kept for
// repainting. Not for the dialogue: it uses console.hpp.
#pragma once

#include "console/console.hpp"
#include "platform/platform.hpp"

#include <cstddef>
#include <string_view>

namespace kestrino::detail {

// Writes what has been buffered in `c.out`: to the output, or to a stand-in's. In the
// terminal form the first bytes written save the title and enter the alternate screen,
// and from then on the terminal is handed back on every way out.
void flush(console &c);

// Reads more input into `c.in` after what is there: 1 when bytes came, 0 at the end of
// input, -1 when `timeout_ms` ran out or, with `screen_events`, a screen event came
// first. A negative timeout waits without limit.
int pull_input(console &c, int timeout_ms, bool screen_events = true);

// The length of the character at `i`: a whole UTF-8 sequence on a UTF-8 console when
// there is one, otherwise one byte.
std::size_t char_length(const console &c, std::string_view text, std::size_t i);

// The cells the character at `i` of shown text takes: 0, 1 or 2.
std::size_t char_cells(const console &c, std::string_view shown, std::size_t i);

// The text after the last LF.
std::string_view last_line(std::string_view text);

// The terminal's width, at least 1.
std::size_t width(const console &c);

// A place on the terminal, relative to the row where some text began: `column` runs
// from 0 to the width; at the width the cursor waits at the right margin of a row that
// text filled exactly, and the next character goes to the next row.
struct place {
    std::size_t row = 0;
    std::size_t column = 0;
};

// Where the cursor stands after `shown` (one line, no control characters) is written at
// `from`, as terminals place it: a character of two cells that does not fit in what is
// left of a row goes to the start of the next row, leaving that cell empty.
place advance(const console &c, place from, std::string_view shown);

// Takes a screen event and repaints the whole window for it: after a resize, and after
// a continue, the text since the last clear from the top of the window. Returns the event.
platform::screen_event handle_screen_event(console &c);

} // namespace kestrino::detail
