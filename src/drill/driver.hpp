// The drill from start to exit: title and colours, dane.txt, the target, the
// questions, the summary and the closing key.
#pragma once

#include "console/console.hpp"
#include "drill/random.hpp"
#include "shared/exit_status.hpp"

namespace kestrino {

// Runs the whole dialogue on `c` with dane.txt from the working directory.
// Returns the process's exit status.
int run_drill(console &c, drill_random &rng);

} // namespace kestrino
