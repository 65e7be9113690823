// How the terminal form fits the terminal it is on: whether it enters an alternate
// screen and how, whether it sets a title, and whether it shows its screen in reverse
// video, from what the terminal names itself and what its terminfo entry says.
#pragma once

#include "console/console.hpp"
#include "platform/platform.hpp"

namespace kestrino {

// Sets the alternate screen, the title stack and reverse video of `t` for the terminal
// the streams found. `t.colour` is decided already.
void fit_to_terminal(terminal_state &t, const platform::streams &found);

} // namespace kestrino
