// The terminal on Linux and macOS, and pipes and files standing in for it. Who writes to
// the terminal, and when: console.hpp.
//
// On a terminal whose input is a terminal too, the input is in non-canonical mode
// without echo and without the terminal's signal keys for the whole run: the console
// edits the line itself, and it reads Ctrl+C, Ctrl+\ and Ctrl+Z (whatever keys the
// terminal has for them) as keys. For such a key the program hands the terminal back
// first, then sends the signal to its process group (send_key_signal), as vi does: a
// wrapper (make, sh -c, a script) then stops or ends together with it, and the shell
// finds its terminal already handed back, whatever it writes first.
//
// The terminal is handed back on every way out: close_streams on a normal return, an
// atexit handler for exit(), and handlers for SIGINT, SIGQUIT, SIGTERM and SIGHUP that
// put the input mode back and write the hand-back bytes that the console has set (off
// the alternate screen, the terminal's colours, the title back) with async-signal-safe
// calls, then let the signal end the process, so the shell sees how it ended. SIGTSTP
// (from a key, or sent from outside) hands the terminal back the same way and stops;
// once continued and in the foreground, the program takes it again and the console
// repaints. SIGWINCH is noted, and the console repaints.
//
// Only a program in the terminal's foreground touches it. One that is continued in the
// background (bg) waits, stopped, until fg before it takes the terminal again; one
// killed while stopped or in the background leaves the terminal to whoever has it.
//
// Signals without races: every handler runs with all signals blocked, and the hand-back
// outside a handler blocks them too, so no signal finds the terminal half restored.
// The screen's signals (SIGWINCH, SIGTSTP) stay blocked while the program works and are
// let in only while it waits (pselect with the mask that lets them in), as less does: a
// resize or a continue that comes just before a wait ends that wait at once instead of
// waiting for the next key.
#include "platform/platform.hpp"
#include "platform/posix.hpp"
#include "shared/exit_status.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace kestrino::platform {

namespace {

// State for handing the terminal back, readable from a signal handler.
volatile std::sig_atomic_t raw_input = 0;   // the input mode is ours to put back
volatile std::sig_atomic_t handed_back = 0; // the terminal is the user's again
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t to_take = 0; // stopped and continued: the terminal is to be taken
// Milliseconds spent stopped, written by the stop handler only, read with SIGTSTP blocked.
volatile std::int64_t stopped_ms = 0;
termios saved_termios, drill_termios;
// The signal mask of the waits: the screen's signals let in. Set once they are blocked.
sigset_t wait_mask;
bool screen_signals_blocked = false;

// The bytes as the terminal takes them. Where the locale's codeset is code page 852 or
// another than UTF-8, the program still works in UTF-8 inside, as on every other
// terminal and on Windows, and its text is converted at this edge, out to the codeset
// (a character it lacks as '?') and typed bytes in from it.
std::string_view at_edge(std::string_view utf8, std::string &converted) {
    if (!speaks_cp852() && !speaks_codeset())
        return utf8;
    converted.clear();
    if (speaks_cp852())
        append_utf8_as_cp852(converted, utf8);
    else
        append_utf8_as_codeset(converted, utf8);
    return converted;
}

// The hand-back bytes, set by the console with signals blocked.
struct handover_text {
    char bytes[512];
    std::size_t size = 0;
};
handover_text handover_back, handover_resume;

// Writes all bytes; false when the descriptor refuses them.
bool write_all(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void write_handover(const handover_text &text) {
    write_all(STDOUT_FILENO, text.bytes, text.size);
}

std::int64_t monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Whether this program may touch the terminal: it is in the terminal's foreground
// process group, or the terminal has no job control for it (not its controlling
// terminal, or hung up). Async-signal-safe.
bool in_foreground() {
    const pid_t group = ::tcgetpgrp(STDOUT_FILENO);
    return group == -1 || group == ::getpgrp();
}

// Async-signal-safe: only tcgetpgrp(), getpgrp(), write(), tcsetattr() and
// sigprocmask(). Once handed back, the terminal is left alone (a second title restore
// would take an older title off the stack). Every signal is blocked meanwhile: another
// signal's handler finds the terminal either the drill's or handed back, never half of
// each. A program outside the terminal's foreground writes nothing: the shell or
// another program has the terminal.
void restore_terminal() {
    sigset_t all, previous;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous);
    if (!handed_back && in_foreground()) {
        if (raw_input)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        write_handover(handover_back);
    }
    handed_back = 1;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Waits for the program to be in the terminal's foreground. Setting the terminal's own
// settings again from the background stops the program (SIGTTOU) until the shell brings
// it to the foreground (fg); continued in the background (bg), it stops again. Where
// nothing can bring it there (no job control), it looks again now and then.
void wait_for_foreground() {
    while (!in_foreground()) {
        termios now{};
        if (::tcgetattr(STDOUT_FILENO, &now) == 0)
            ::tcsetattr(STDOUT_FILENO, TCSANOW, &now);
        if (in_foreground())
            return;
        timespec pause{0, 200 * 1000000L};
        ::pselect(0, nullptr, nullptr, nullptr, &pause,
                  screen_signals_blocked ? &wait_mask : nullptr);
    }
}

// Takes the terminal again after a stop, from the program's own flow, never from a
// handler, and only in the foreground. Until it has, the terminal counts as the user's:
// a deadly signal meanwhile (kill %1 on the stopped program) ends the program and writes
// nothing.
void take_terminal() {
    if (!to_take)
        return;
    wait_for_foreground();
    // Every signal blocked: a handler finds the terminal either still handed back or
    // taken whole, the input mode and the screen together.
    sigset_t all, previous;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous);
    to_take = 0;
    handed_back = 0;
    if (raw_input)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &drill_termios);
    write_handover(handover_resume);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void on_signal(int sig) {
    int saved_errno = errno;
    restore_terminal();
    // Die by the same signal: it is blocked while this handler runs and is delivered,
    // with the default action, as soon as the handler returns.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved_errno;
}

// A stop (SIGTSTP): hands the terminal back, unless the program already did (Ctrl+Z
// read as a key), and stops. Once continued it only notes that the terminal is to be
// taken again: the program does that itself (take_terminal), since from here a program
// continued in the background would stop halfway. The time spent stopped is counted,
// so that a pause goes on for what was left of it.
void on_stop(int) {
    int saved_errno = errno;
    restore_terminal();
    const std::int64_t stopped_at = monotonic_ms();
    // Stop here, by the default action of SIGTSTP: unblocked, it stops the process at
    // once; the lines below run once it is continued.
    struct sigaction action {
    }, previous{};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &action, &previous);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    ::sigaction(SIGTSTP, &previous, nullptr);
    stopped_ms = stopped_ms + (monotonic_ms() - stopped_at);
    to_take = 1;
    continued = 1;
    errno = saved_errno;
}

void on_resize(int) {
    resized = 1;
}

void restore_at_exit() {
    restore_terminal();
}

// A standard descriptor that is closed would be handed to the next file opened, and the
// dialogue would then read or write that file. Standard output closed: nobody can see
// the dialogue, so end at once. Standard input or error closed: /dev/null stands in.
void check_standard_descriptors() {
    auto is_open = [](int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; };
    if (!is_open(STDOUT_FILENO))
        std::_Exit(exit_output_lost);
    for (int fd : {STDIN_FILENO, STDERR_FILENO})
        if (!is_open(fd) && ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd)
            std::_Exit(exit_output_lost);
}

} // namespace

streams open_streams() {
    check_standard_descriptors();
    streams s;
    s.own_codeset = console_encoding() != text_encoding::utf8 || speaks_codeset();
    const bool input_is_terminal = ::isatty(STDIN_FILENO) == 1;
    const char *term = std::getenv("TERM");
    const bool terminal =
        ::isatty(STDOUT_FILENO) == 1 && term && *term && std::strcmp(term, "dumb") != 0;
    s.kind = terminal ? stream_kind::terminal : stream_kind::plain;
    if (!terminal)
        return s;
    s.term = term;
    if (const std::optional<alternate_screen> alternate = terminfo_alternate_screen(term)) {
        s.has_terminfo = true;
        s.enter_alternate = alternate->enter;
        s.leave_alternate = alternate->leave;
    }

    std::atexit(restore_at_exit);
    // The screen's signals wait until the program waits (see read_terminal and sleep).
    sigset_t screen;
    sigemptyset(&screen);
    sigaddset(&screen, SIGWINCH);
    sigaddset(&screen, SIGTSTP);
    ::sigprocmask(SIG_BLOCK, &screen, &wait_mask);
    sigdelset(&wait_mask, SIGWINCH);
    sigdelset(&wait_mask, SIGTSTP);
    screen_signals_blocked = true;
    // Every handler runs with all signals blocked. No SA_RESTART: a wait returns, so
    // that the screen is repainted at once.
    struct sigaction action {};
    sigfillset(&action.sa_mask);
    action.sa_handler = on_signal;
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    action.sa_handler = on_resize;
    ::sigaction(SIGWINCH, &action, nullptr);
    // A stop hands the screen back whatever the input is (a pipe, a file).
    action.sa_handler = on_stop;
    ::sigaction(SIGTSTP, &action, nullptr);
    if (input_is_terminal && ::tcgetattr(STDIN_FILENO, &saved_termios) == 0) {
        drill_termios = saved_termios;
        // The signal keys too are read as keys (see send_key_signal).
        drill_termios.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
        drill_termios.c_cc[VMIN] = 1;
        drill_termios.c_cc[VTIME] = 0;
        // Started in the background, it waits for fg before it changes the terminal.
        // Every signal blocked while the mode is set and recorded: a handler that came
        // between the two would leave the terminal in the drill's mode.
        wait_for_foreground();
        sigset_t all, previous;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &previous);
        raw_input = ::tcsetattr(STDIN_FILENO, TCSANOW, &drill_termios) == 0;
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    }
    // A terminal that refuses the input mode keeps its own line input: the console's
    // line editing and echo, read line by line, and its signal keys.
    s.line_editor = raw_input != 0;
    s.echoes_input = input_is_terminal && !raw_input;
    if (s.line_editor && (saved_termios.c_lflag & ISIG) != 0) {
        // A key the terminal has disabled stays disabled.
        auto key = [](cc_t c) { return c == _POSIX_VDISABLE ? -1 : static_cast<int>(c); };
        s.keys.key[static_cast<int>(key_signal::interrupt)] = key(saved_termios.c_cc[VINTR]);
        s.keys.key[static_cast<int>(key_signal::quit)] = key(saved_termios.c_cc[VQUIT]);
        s.keys.key[static_cast<int>(key_signal::suspend)] = key(saved_termios.c_cc[VSUSP]);
    }
    return s;
}

void close_streams() {
    take_terminal(); // a stop not yet followed by a take: the hand-back below undoes both
    restore_terminal();
    raw_input = 0;
    // From here a Ctrl+Z just stops: the terminal is the user's and stays so.
    ::signal(SIGTSTP, SIG_DFL);
    if (screen_signals_blocked)
        ::sigprocmask(SIG_SETMASK, &wait_mask, nullptr);
}

void write_out(std::string_view text) {
    std::string converted;
    const std::string_view bytes = at_edge(text, converted);
    take_terminal(); // nothing of the drill is written on the user's screen
    // A broken pipe has already ended the process by SIGPIPE; any other failure (a full
    // disk, a device error) leaves nobody to show the dialogue to.
    if (!write_all(STDOUT_FILENO, bytes.data(), bytes.size())) {
        restore_terminal();
        std::_Exit(exit_output_lost);
    }
}

void write_error(std::string_view line) {
    std::string converted;
    const std::string_view bytes = at_edge(line, converted);
    // A standard error that refuses it leaves nobody to tell.
    if (write_all(STDERR_FILENO, bytes.data(), bytes.size()))
        write_all(STDERR_FILENO, "\n", 1);
}

namespace {

// Reads what is there: the bytes read, 0 at the end of input or on an error, -1 when a
// signal came first.
long read_input(char *buffer, std::size_t size) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, size);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN ? -1 : 0;
    return static_cast<long>(n);
}

} // namespace

long read_terminal(char *buffer, std::size_t size, int timeout_ms, bool screen_events) {
    // The screen's signals are blocked here: one that came before is in the flags, one
    // that comes now ends pselect, which lets them in only while it waits.
    if (screen_events && (resized || continued))
        return -1;
    fd_set input;
    FD_ZERO(&input);
    FD_SET(STDIN_FILENO, &input);
    timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
    int ready =
        ::pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, timeout_ms < 0 ? nullptr : &limit,
                  screen_events && screen_signals_blocked ? &wait_mask : nullptr);
    if (ready <= 0)
        return -1; // the time ran out, or a signal came
    if (speaks_cp852()) {
        // Code page 852 bytes, three UTF-8 bytes at most each.
        char bytes[2048];
        const long n = read_input(bytes, std::min(sizeof bytes, size / 3));
        return n <= 0 ? n
                      : write_cp852_as_utf8(buffer, {bytes, static_cast<std::size_t>(n)}) - buffer;
    }
    if (speaks_codeset()) {
        char bytes[4096];
        const long n = read_input(bytes, std::min(sizeof bytes, codeset_read_size(size)));
        if (n < 0)
            return n;
        // At the end of the input, a character cut off there ends it.
        char *end = n == 0 ? end_codeset_input(buffer)
                           : write_codeset_as_utf8(buffer, {bytes, static_cast<std::size_t>(n)});
        return end - buffer;
    }
    return read_input(buffer, size);
}

screen_event take_screen_event() {
    take_terminal();
    if (continued) {
        continued = 0;
        resized = 0;
        return screen_event::continued;
    }
    if (resized) {
        resized = 0;
        return screen_event::resized;
    }
    return screen_event::none;
}

int terminal_columns() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::uint32_t sleep(std::uint32_t ms, bool input) {
    // As in read_terminal: a screen event that came before, or comes meanwhile, ends the
    // sleep at once; the rest of the time is returned. So does input, when asked for.
    // The clock leaves out the time spent stopped.
    auto now = [] { return monotonic_ms() - stopped_ms; };
    const std::int64_t end = now() + ms;
    for (;;) {
        const std::int64_t left = end - now();
        if (resized || continued)
            return static_cast<std::uint32_t>(std::max<std::int64_t>(1, left));
        if (left <= 0)
            return 0;
        timespec limit{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(STDIN_FILENO, &readable);
        const int ready =
            ::pselect(input ? STDIN_FILENO + 1 : 0, input ? &readable : nullptr, nullptr, nullptr,
                      &limit, screen_signals_blocked ? &wait_mask : nullptr);
        if (ready > 0)
            return static_cast<std::uint32_t>(std::max<std::int64_t>(1, end - now()));
    }
}

void send_key_signal(key_signal key) {
    const int sig = key == key_signal::interrupt ? SIGINT
                    : key == key_signal::quit    ? SIGQUIT
                                                 : SIGTSTP;
    restore_terminal();
    sigset_t one, previous;
    sigemptyset(&one);
    sigaddset(&one, sig);
    if (sig == SIGTSTP) {
        // Let in while it is sent, so that it reaches this program before kill returns
        // and stops it here, in its handler.
        ::sigprocmask(SIG_UNBLOCK, &one, &previous);
        ::kill(0, sig);
    } else {
        // A deadly signal ends this program only once the others have had a moment to
        // take it in, as when the terminal sends it: a wrapper such as make that finds
        // its child ended before it has handled the signal fails to wait for it
        // ("wait: No child processes") instead of reporting the interrupt.
        ::sigprocmask(SIG_BLOCK, &one, &previous);
        ::kill(0, sig);
        timespec moment{0, 10 * 1000000L};
        ::nanosleep(&moment, nullptr);
        sigdelset(&previous, sig);
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    // Going on: after a stop (or one the kernel discarded, in a process group that no
    // shell controls), the terminal is taken again and the window painted.
    to_take = 1;
    continued = 1;
}

void set_terminal_handover(std::string_view take, std::string_view back, std::string_view resume) {
    std::string converted;
    resume = at_edge(resume, converted); // it holds the title
    wait_for_foreground();               // nothing is written from the background
    // Blocked while the bytes change and `take` is written, so that a handler never
    // writes half of them, nor a hand-back for what the terminal has not been given.
    sigset_t all, previous;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous);
    auto set = [](handover_text &text, std::string_view bytes) {
        text.size = std::min(bytes.size(), sizeof text.bytes);
        std::memcpy(text.bytes, bytes.data(), text.size);
    };
    set(handover_back, back);
    set(handover_resume, resume);
    const bool written = write_all(STDOUT_FILENO, take.data(), take.size());
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (!written) {
        restore_terminal();
        std::_Exit(exit_output_lost);
    }
}

void run_command(std::string_view) {
    // Only the Windows form runs commands.
}

std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(monotonic_ms());
}

} // namespace kestrino::platform
