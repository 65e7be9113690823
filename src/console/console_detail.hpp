// What the console operations and the line editor share inside the console: the output
// buffer, the input buffer, the terminal's width and the screen kept for repainting. Not for the
// dialogue: it uses console.hpp.
#pragma once

#include "console/console.hpp"
#include "platform/platform.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrino::detail {

// Writes what has been buffered in `c.out` to the output. In the
// terminal form the first bytes written save the title and enter the alternate screen,
// and from then on the terminal is handed back on every way out.
void flush(console &c);

// Reads more input into `c.in` after what is there: 1 when bytes came, 0 at the end of
// input, -1 when `timeout_ms` ran out or, with `screen_events`, a screen event came
// first. A negative timeout waits without limit.
int pull_input(console &c, int timeout_ms, bool screen_events = true);

// The terminal's width, at least 1.
std::size_t width(const console &c);

// Takes a screen event and repaints the whole window for it: after a resize, and after
// a continue, the text since the last clear from the top of the window. Returns the event.
platform::screen_event handle_screen_event(console &c);

// The signal of `byte` when it is one of the terminal's signal keys.
std::optional<platform::key_signal> signal_of_key(const console &c, char byte);

// Acts on a signal key: the terminal handed back and the signal sent (see
// platform::send_key_signal). When the program goes on (after a stop), the window is
// painted again; returns whether it was.
bool act_on_signal_key(console &c, platform::key_signal key);

} // namespace kestrino::detail
