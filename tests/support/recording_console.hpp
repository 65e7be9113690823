// The tests' stand-in for the process's streams, environment, command interpreter and
// clock: the console's edge of the platform (platform.hpp), linked in place of the
// program's, so that a console's output and operations are recorded as a transcript,
// with scripted input and a virtual clock. The console is opened as the program opens
// it (open_console), on the streams and the environment a test describes, and its own
// code runs exactly as in the program.
// Whole dialogues run on it as on the Windows console, whose commands become markers:
// <title ...>, <color 0a>, <cls>, <pause>, <sleep 100>, and each line the console's own
// line input hands over {typed line} (or {EOF}); a signal key typed becomes <SIGINT>,
// <SIGQUIT> or <SIGTSTP>, after which the program goes on (as after fg). On a terminal
// the record holds the bytes that take it, and at close_console those that hand it
// back. The unit tests, the fuzz targets and the benchmarks use it.
#pragma once

#include "console/console.hpp"
#include "platform/platform.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kestrino::test {

// How a terminal's terminfo entry enters and leaves the alternate screen.
struct terminfo_entry {
    std::string enter, leave;
};

struct recording {
    std::string record;          // the output, each command, sleep and line as a marker
    std::string script;          // the input, not yet read
    std::uint64_t clock_ms = 0;  // virtual time, advanced by sleeps and typed lines
    std::uint32_t typing_ms = 0; // how long each typed line takes
    int columns = 80;            // the window's width
    platform::screen_event event = platform::screen_event::none; // not yet taken

    // What open_streams finds: the streams, and on a terminal whether the input is the
    // terminal in the program's mode (line_editor) or in its own (echoes_input), its
    // signal keys, whether it speaks a codeset of its own, and its terminfo entry
    // (none: the terminal has no entry). The terminal's name is TERM of `environment`.
    platform::stream_kind kind = platform::stream_kind::windows_console;
    bool line_editor = false, echoes_input = false;
    platform::signal_keys keys;
    bool own_codeset = false;
    std::optional<terminfo_entry> terminfo;
    // The process's environment, as platform::variable reads it.
    std::map<std::string, std::string, std::less<>> environment;

    std::string hand_back; // what the terminal is handed back with, once taken
};

// The console open_console opens on `r`, which must outlive it. The edge is the
// process's: from here until the next call, every console's operations go into `r`.
console recording_console(recording &r);

} // namespace kestrino::test
