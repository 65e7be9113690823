// The drill from start to exit: title and colours, dane.txt, the target, the
// questions, the summary and the closing key.
#pragma once

#include "console/console.hpp"
#include "drill/random.hpp"

namespace kestrino {

enum exit_status : int {
    exit_done = 0,          // the drill ran to its summary
    exit_no_vocabulary = 1, // dane.txt cannot be opened
    exit_input_ended = 2,   // the input ended before the drill did
    exit_no_memory = 3,     // dane.txt does not fit in memory
};

// Runs the whole dialogue on `c` with dane.txt from the working directory.
// Returns the process's exit status.
int run_drill(console &c, drill_random &rng);

} // namespace kestrino
