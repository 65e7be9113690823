// The seam between the program and the operating system; nothing else calls it. Each
// platform implements it in files of its own, by what they do:
//   posix_terminal.cpp  the console's edge: the terminal, pipes and files (signals, the
//                       input mode, I/O) and the clock
//   posix_locale.cpp    the encoding the terminal speaks, and its characters' widths
//   posix_codeset.cpp   a terminal in another codeset, converted by iconv
//   posix_terminfo.cpp  what the terminal can do, from its terminfo entry
//   posix_memory.cpp    memory for the large tables, in huge pages
//   windows_console.cpp the console's edge on Windows: the console, its commands, the clock
//   windows.cpp         the rest on Windows: characters' widths, memory
//   file.cpp            reading dane.txt (the C library, on every platform)
//   environment.cpp     the environment, part of the console's edge (the same on
//                       every platform)
// The console's edge (the functions from open_streams to variable below) is linked in
// whole: the program links the platform's, the unit tests, fuzz targets and benchmarks
// link the recording console's (tests/support), which records a transcript instead.
#pragma once

#include "text/cp852.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrino::platform {

// What the standard streams are, decided once at start-up.
enum class stream_kind {
    windows_console, // the Windows console, with its command interpreter
    terminal,        // an xterm-like terminal on standard output
    plain,           // a pipe, a file, or TERM=dumb: text alone
};

// The signals a terminal sends for its keys: Ctrl+C, Ctrl+Backslash and Ctrl+Z as most
// terminals are set.
enum class key_signal { interrupt, quit, suspend };

// The byte of each such key on this terminal, by key_signal; -1 where it has none.
struct signal_keys {
    int key[3] = {-1, -1, -1};
};

// What the streams are, as found: what the console does with them is the console's.
struct streams {
    stream_kind kind = stream_kind::plain;
    bool line_editor = false;  // the input is the terminal too, in the program's input mode
    bool echoes_input = false; // the input is the terminal, which kept its own line input
    // With the line editor: the terminal's signal keys, which then arrive as bytes.
    signal_keys keys;
    // A terminal: the name it gives itself (TERM) and, when its terminfo entry could be
    // read, how that enters and leaves the alternate screen (either may be empty).
    std::string term;
    bool has_terminfo = false;
    std::string enter_alternate, leave_alternate;
    // The terminal speaks a codeset of its own, not UTF-8 (code page 852, ISO-8859-2):
    // characters are written in it, '?' for one it lacks (see char_width).
    bool own_codeset = false;
};

// Checks the standard descriptors and decides what they are. On a terminal it takes it:
// it arranges for the terminal to be handed back on every way out, and puts the input
// in the program's own mode when the input is the terminal too.
streams open_streams();

// Hands the terminal back for good; from here Ctrl+Z just stops. Safe to call twice.
void close_streams();

// Writes all bytes to standard output. If it cannot, the terminal is restored and the
// process ends at once (see exit_output_lost).
void write_out(std::string_view bytes);

// Reads standard input (on a terminal, in non-canonical mode without echo for the whole
// run): waits up to `timeout_ms` for input, or without limit when it is negative.
// Returns how many bytes were read, 0 at the end of input or on an error, -1 when the
// time ran out or, with `screen_events`, a screen event came first (one that came
// before the call included). Without it a screen event waits for the next call.
long read_terminal(char *buffer, std::size_t size, int timeout_ms, bool screen_events = true);

// What happened to the screen since the last call.
enum class screen_event {
    none,
    resized,   // the window changed its size
    continued, // the program was stopped (Ctrl+Z) and has been continued: repaint it all
};
screen_event take_screen_event();

// The terminal's width in columns; 80 when it cannot be told.
int terminal_columns();

// Blocks the thread for `ms` milliseconds. Returns early, with the milliseconds left,
// when a screen event comes or, with `input`, when input can be read; 0 when the time
// is up. Time spent stopped (Ctrl+Z) does not count: after fg the sleep goes on for what
// was left of it.
std::uint32_t sleep(std::uint32_t ms, bool input = false);

// A signal key was typed: hands the terminal back, then sends its signal to the
// program's whole process group, as the terminal itself would have, so that a wrapper
// (make, a script) ends or stops with the program, and only once the terminal is the
// user's. Returns when the program goes on after a stop (fg): the terminal is then
// taken again as after any stop, and take_screen_event tells `continued`.
void send_key_signal(key_signal key);

// Writes `take` to the terminal and, from then on, `back` when the program hands the
// terminal back (at exit, on a deadly signal, on Ctrl+Z) and `resume` when it takes it
// again after a stop. Both at once, with every signal held off, so that a hand-back
// always undoes exactly what the terminal was given. The input mode is put back and
// taken again by the platform itself. A program that is not in the terminal's
// foreground (stopped and sent to the background, or killed there) writes nothing.
void set_terminal_handover(std::string_view take, std::string_view back, std::string_view resume);

// Runs one command through the command interpreter and waits for it.
void run_command(std::string_view command);

// Milliseconds of a steady wall clock, for timing the drill.
std::uint64_t now_ms();

// The value of the environment variable `name`; empty when it is not set.
std::string_view variable(const char *name);

// Writes one line (UTF-8, without its line end) to standard error, in the encoding the
// console speaks: the program's word on a failure that ends it, once the terminal is
// handed back. Only the program calls it, so the tests' edge has none.
void write_error(std::string_view line);

// The rest of the platform, the same in the program and the tests.

// Reads the file `name` in the working directory whole. It must be a regular file (a
// link to one is fine) that can be opened for reading and writing: a file the user may
// not write is refused, although nothing is ever written to it. `room(capacity, kept)`
// gives room for `capacity` bytes that holds the first `kept` bytes read so far; it is
// asked again, larger, when the file grows while it is read. Returns how many bytes
// were read, nothing when the file is refused or cannot be read.
std::optional<std::size_t> read_file(const char *name,
                                     const std::function<char *(std::size_t, std::size_t)> &room);

// How many cells a character takes on the terminal: 0, 1 or 2. With
// `in_terminal_codeset`, as written in the codeset of its own that open_streams found,
// where one the codeset lacks is a '?' of one cell; without it, as on a UTF-8 terminal.
int char_width(char32_t code_point, bool in_terminal_codeset);

// Memory for the large tables (the file's text and its entries), `bytes` long and
// aligned for any type; nullptr when there is none. On Linux a block of 1 MiB or more
// is asked for in huge pages, so that filling it costs a few page faults, not
// thousands. Untouched parts of a block take no memory.
void *allocate_large(std::size_t bytes);

// Gives back a block from allocate_large, with the size it was asked for.
void release_large(void *block, std::size_t bytes);

} // namespace kestrino::platform
