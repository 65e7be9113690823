// The question turns: random word, typed answer, feedback, until the run reaches the target.
#pragma once

#include "console/console.hpp"
#include "drill/random.hpp"
#include "shared/quiz_state.hpp"
#include "vocabulary/vocabulary.hpp"

namespace kestrino {

// One question and its feedback. Returns false when the input has ended.
bool run_turn(console &c, const vocabulary &v, quiz_state &state, drill_random &rng);

// Runs turns while the run `sc` is below the target `q`. Returns false when the input
// ended before the target was reached.
bool run_turns(console &c, const vocabulary &v, quiz_state &state, drill_random &rng);

} // namespace kestrino
