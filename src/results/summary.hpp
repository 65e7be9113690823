// The closing summary: target, right and wrong answers, and the time.
#pragma once

#include "console/console.hpp"
#include "shared/quiz_state.hpp"

namespace kestrino {

// Clears the console, selects the result colours and writes the summary.
void print_summary(console &c, const quiz_state &state);

} // namespace kestrino
