// The tests' stand-in for the process's streams, command interpreter and clock: a
// console whose output and operations are recorded as a transcript, with scripted
// input and a virtual clock. Whole dialogues run on it as on the Windows console, whose
// commands become markers: <title ...>, <color 0a>, <cls>, <pause>, <sleep 100>, and
// each line the console hands over {typed line} (or {EOF}); a signal key typed becomes
// <SIGINT>, <SIGQUIT> or <SIGTSTP>, after which the program goes on (as after fg). The
// unit tests, the fuzz targets and the benchmarks use it.
#pragma once

#include "console/console.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace kestrino::test {

struct recording {
    std::string record;          // the output, each command, sleep and line as a marker
    std::string script;          // the input, not yet read
    std::uint64_t clock_ms = 0;  // virtual time, advanced by sleeps and typed lines
    std::uint32_t typing_ms = 0; // how long each typed line takes
};

// A console of `form` whose every operation goes into `r`, which must outlive it.
inline console recording_console(recording &r, console_form form = console_form::windows) {
    console c;
    c.form = form;
    c.io.context = &r;
    c.io.write = [](void *context, std::string_view bytes) {
        static_cast<recording *>(context)->record += bytes;
    };
    c.io.read = [](void *context, char *buffer, std::size_t size, int) -> long {
        std::string &script = static_cast<recording *>(context)->script;
        const std::size_t n = std::min(size, script.size());
        std::memcpy(buffer, script.data(), n);
        script.erase(0, n);
        return static_cast<long>(n);
    };
    c.io.command = [](void *context, std::string_view command) {
        std::string &record = static_cast<recording *>(context)->record;
        record += '<';
        record += command;
        record += '>';
    };
    c.io.sleep = [](void *context, std::uint32_t ms) {
        auto &r = *static_cast<recording *>(context);
        r.record += "<sleep " + std::to_string(ms) + ">";
        r.clock_ms += ms;
    };
    c.io.now_ms = [](void *context) { return static_cast<recording *>(context)->clock_ms; };
    c.io.line_read = [](void *context, const std::optional<std::string> &line) {
        auto &r = *static_cast<recording *>(context);
        if (!line) {
            r.record += "{EOF}";
            return;
        }
        r.record += '{';
        r.record += *line;
        r.record += "}\n";
        r.clock_ms += r.typing_ms;
    };
    c.io.key_signal = [](void *context, platform::key_signal key) {
        static_cast<recording *>(context)->record +=
            key == platform::key_signal::interrupt ? "<SIGINT>"
            : key == platform::key_signal::quit    ? "<SIGQUIT>"
                                                   : "<SIGTSTP>";
    };
    return c;
}

} // namespace kestrino::test
