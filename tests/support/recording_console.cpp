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

// Null until recording_console sets it; current() dereferences it unchecked, so that call must
// come before any function of this edge.
test::recording *in_use = nullptr;

test::recording &current() {
    return *in_use;
}

} // namespace

console test::recording_console(recording &r) {
    // Set before open_console, because opening reads the streams through current().
    in_use = &r;
    return open_console();
}

namespace platform {

streams open_streams() {
    const test::recording &r = current();
    streams s;
    s.kind = r.kind;
    // Anything but a terminal gets its kind alone; the other fields keep their defaults.
    if (s.kind != stream_kind::terminal)
        return s;
    s.line_editor = r.line_editor;
    s.echoes_input = r.echoes_input;
    if (s.line_editor)
        s.keys = r.keys;
    s.own_codeset = r.own_codeset;
    s.term = variable("TERM");
    if (r.terminfo) {
        s.has_terminfo = true;
        s.enter_alternate = r.terminfo->enter;
        s.leave_alternate = r.terminfo->leave;
    }
    return s;
}

// The terminal handed back, once.
void close_streams() {
    test::recording &r = current();
    // The exchange empties hand_back, so a second close adds nothing to the record.
    r.record += std::exchange(r.hand_back, {});
}

void write_out(std::string_view bytes) {
    current().record += bytes;
}

// The Windows console's line input hands over one line at a time, and shows it.
long read_terminal(char *buffer, std::size_t size, int, bool) {
    test::recording &r = current();
    std::size_t n = std::min(size, r.script.size());
    const bool windows = r.kind == stream_kind::windows_console;
    // With "ab\ncd" left, lf is 2 and n becomes 3, so "cd" waits for the next call. A line longer
    // than `size` comes in pieces, each with its own marker and typing time.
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
    // Only the marker loses the line end: "ab\r\n" is recorded as {ab}, yet the buffer keeps all 4
    // bytes and 4 is returned.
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
    // Waiting script cuts the sleep short: the whole of ms is returned, with no marker and the
    // clock unmoved, while a full sleep returns 0.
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
    // Left for the next take_screen_event, replacing an event not yet taken.
    current().event = screen_event::continued;
}

void set_terminal_handover(std::string_view take, std::string_view back, std::string_view) {
    current().record += take;
    // Held back until close_streams; a later call replaces it.
    current().hand_back = back;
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

std::string_view variable(const char *name) {
    const auto &environment = current().environment;
    const auto found = environment.find(name);
    // The view points into the recording's map, so it lasts only while that entry is unchanged. An
    // unset variable reads as empty, like one set to nothing.
    return found == environment.end() ? std::string_view() : found->second;
}

} // namespace platform

} // namespace kestrino
