// The recording console's edge: each function of the platform's console edge, on the
// recording in use.
#include "recording_console.hpp"

#include "platform/platform.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace kestrino {

namespace {

test::recording *in_use = nullptr;

test::recording &current() {
    return *in_use;
}

} // namespace

console test::recording_console(recording &r, console_form form) {
    in_use = &r;
    r.form = form;
    console c;
    c.form = form;
    c.terminal.columns = r.columns;
    return c;
}

namespace platform {

streams open_streams() {
    streams s;
    s.kind = current().form == console_form::windows    ? stream_kind::windows_console
             : current().form == console_form::terminal ? stream_kind::terminal
                                                        : stream_kind::plain;
    return s;
}

void close_streams() {}

void write_out(std::string_view bytes) {
    current().record += bytes;
}

// The Windows console's line input hands over one line at a time, and shows it.
long read_terminal(char *buffer, std::size_t size, int, bool) {
    test::recording &r = current();
    std::size_t n = std::min(size, r.script.size());
    const bool windows = r.form == console_form::windows;
    if (const std::size_t lf = r.script.find('\n'); windows && lf != std::string::npos)
        n = std::min(n, lf + 1);
    std::memcpy(buffer, r.script.data(), n);
    r.script.erase(0, n);
    if (!windows)
        return static_cast<long>(n);
    if (n == 0) {
        r.record += "{EOF}";
        return 0;
    }
    std::string_view line(buffer, n);
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
    }
    r.record += '{';
    r.record += line;
    r.record += "}\n";
    r.clock_ms += r.typing_ms;
    return static_cast<long>(n);
}

screen_event take_screen_event() {
    return std::exchange(current().event, screen_event::none);
}

int terminal_columns() {
    return current().columns;
}

// Keys typed ahead are there at once; otherwise the time passes on the virtual clock.
std::uint32_t sleep(std::uint32_t ms, bool input) {
    test::recording &r = current();
    if (input && !r.script.empty())
        return ms;
    r.record += "<sleep " + std::to_string(ms) + ">";
    r.clock_ms += ms;
    return 0;
}

void send_key_signal(key_signal key) {
    current().record += key == key_signal::interrupt ? "<SIGINT>"
                        : key == key_signal::quit    ? "<SIGQUIT>"
                                                     : "<SIGTSTP>";
    current().event = screen_event::continued;
}

void set_terminal_handover(std::string_view take, std::string_view, std::string_view) {
    current().record += take;
}

void run_command(std::string_view command) {
    std::string &record = current().record;
    record += '<';
    record += command;
    record += '>';
}

std::uint64_t now_ms() {
    return current().clock_ms;
}

} // namespace platform

} // namespace kestrino
