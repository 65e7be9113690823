// The tests' stand-in for the process's streams, command interpreter and clock: the
// console's edge of the platform (platform.hpp), linked in place of the program's, so
// that a console's output and operations are recorded as a transcript, with scripted
// input and a virtual clock. The console's own code runs exactly as in the program.
// Whole dialogues run on it as on the Windows console, whose commands become markers:
// <title ...>, <color 0a>, <cls>, <pause>, <sleep 100>, and each line the console's own
// line input hands over {typed line} (or {EOF}); a signal key typed becomes <SIGINT>,
// <SIGQUIT> or <SIGTSTP>, after which the program goes on (as after fg). The unit tests,
// the fuzz targets and the benchmarks use it.
#pragma once

#include "console/console.hpp"

#include <cstdint>
#include <string>

namespace kestrino::test {

struct recording {
    std::string record;          // the output, each command, sleep and line as a marker
    std::string script;          // the input, not yet read
    std::uint64_t clock_ms = 0;  // virtual time, advanced by sleeps and typed lines
    std::uint32_t typing_ms = 0; // how long each typed line takes
    int columns = 80;            // the window's width
    console_form form = console_form::windows;
    platform::screen_event event = platform::screen_event::none; // not yet taken
};

// A console of `form` whose every operation goes into `r`, which must outlive it. The
// edge is the process's: from here until the next call, every console's operations go
// into `r`.
console recording_console(recording &r, console_form form = console_form::windows);

} // namespace kestrino::test
