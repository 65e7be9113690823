// The console on Linux and macOS terminals, pipes and files.
//
// The terminal is restored on every way out: close_console on a normal return, an
// atexit handler for exit(), and handlers for SIGINT, SIGQUIT, SIGTERM and SIGHUP that put
// colours, title and input mode back with async-signal-safe calls and then let the
// signal end the process, so the shell sees how it ended.
//
// Escape sequences written here (the rest are in console.cpp):
//   ESC [ 0 m       the terminal's own colours
//   ESC [ 23 ; 0 t  the title saved at start-up
#include "console/console.hpp"
#include "platform/platform.hpp"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <new>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

namespace kestrino {

namespace {

// State for the restore, readable from a signal handler.
volatile std::sig_atomic_t restore_armed = 0;
volatile std::sig_atomic_t restore_title = 0;
volatile std::sig_atomic_t restore_termios = 0; // the key wait has changed the input mode
termios saved_termios;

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

// Async-signal-safe: only write() and tcsetattr().
void restore_terminal() {
    if (restore_termios) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
        restore_termios = 0;
    }
    if (!restore_armed)
        return;
    static const char reset[] = "\x1b[0m";
    static const char title[] = "\x1b[23;0t";
    write_all(STDOUT_FILENO, reset, sizeof reset - 1);
    if (restore_title)
        write_all(STDOUT_FILENO, title, sizeof title - 1);
    restore_armed = 0;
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

void restore_at_exit() {
    restore_terminal();
}

bool ends_with_utf8(const char *name) {
    if (!name || !*name)
        return false;
    const char *dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    // The modifier (@euro and the like) is not part of the codeset.
    std::string codeset(dot + 1, std::strcspn(dot + 1, "@"));
    for (char &ch : codeset)
        ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    return codeset == "utf-8" || codeset == "utf8";
}

text_encoding detect_encoding() {
    if (std::setlocale(LC_CTYPE, "")) {
        const char *codeset = ::nl_langinfo(CODESET);
        return codeset && std::strcmp(codeset, "UTF-8") == 0 ? text_encoding::utf8
                                                             : text_encoding::cp852;
    }
    // The named locale is not installed: go by its name, as the C library would pick it.
    for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(var);
        if (value && *value)
            return ends_with_utf8(value) ? text_encoding::utf8 : text_encoding::cp852;
    }
    return text_encoding::cp852;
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

console open_console() {
    check_standard_descriptors();
    console c;
    c.captured = false;
    c.encoding = detect_encoding();
    c.stdin_is_tty = ::isatty(STDIN_FILENO) == 1;
    const char *term = std::getenv("TERM");
    bool terminal = ::isatty(STDOUT_FILENO) == 1 && term && *term && std::strcmp(term, "dumb") != 0;
    c.form = terminal ? console_form::terminal : console_form::plain;
    const char *no_colour = std::getenv("NO_COLOR");
    c.colour = !(no_colour && *no_colour);

    if (c.stdin_is_tty)
        ::tcgetattr(STDIN_FILENO, &saved_termios);
    if (terminal) {
        restore_armed = 1;
        std::atexit(restore_at_exit);
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
            ::sigaction(sig, &action, nullptr);
    }
    return c;
}

void close_console(console &c) {
    if (c.form != console_form::terminal || c.captured)
        return;
    if (!c.out.empty()) {
        platform::write_out(c.out);
        c.out.clear();
    }
    restore_terminal();
}

namespace platform {

void write_out(std::string_view bytes) {
    // A broken pipe has already ended the process by SIGPIPE; any other failure (a full
    // disk, a device error) leaves nobody to show the dialogue to.
    if (!write_all(STDOUT_FILENO, bytes.data(), bytes.size())) {
        restore_terminal();
        std::_Exit(exit_output_lost);
    }
}

std::size_t read_in(char *buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return 0;
    }
}

bool read_key() {
    termios raw = saved_termios;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    restore_termios = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char key = 0;
    bool got = read_in(&key, 1) == 1;
    if (got) {
        // A key may send several bytes (an arrow key, a Polish letter): take them all,
        // so none of them is left for the shell. Escape sequences may trail a little.
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = key == '\x1b' ? 1 : 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        char rest[64];
        while (read_in(rest, sizeof rest) > 0) {
        }
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    restore_termios = 0;
    return got;
}

void sleep(std::uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void arm_title_restore() {
    restore_title = 1;
}

void run_command(std::string_view) {
    // Only the Windows form runs commands.
}

namespace {
constexpr std::size_t huge_page = std::size_t{2} << 20;
// Below this, a block is left to operator new: huge pages would only waste memory.
constexpr std::size_t large_block = std::size_t{1} << 20;

std::size_t round_up(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}
} // namespace

void *allocate_large(std::size_t bytes) {
    if (bytes < large_block)
        return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
    if (bytes > SIZE_MAX - 2 * huge_page)
        return nullptr;
    // Map one huge page more than needed, then trim the ends so that the block starts
    // on a huge-page boundary: the kernel backs only aligned 2 MiB ranges with huge pages.
    const std::size_t length = round_up(bytes, huge_page);
    void *mapped = ::mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto *first = static_cast<char *>(mapped);
    auto *block =
        reinterpret_cast<char *>(round_up(reinterpret_cast<std::uintptr_t>(first), huge_page));
    if (block != first)
        ::munmap(first, static_cast<std::size_t>(block - first));
    if (std::size_t tail = huge_page - static_cast<std::size_t>(block - first))
        ::munmap(block + length, tail);
#ifdef MADV_HUGEPAGE
    // Transparent huge pages are often given only where asked for; a refusal just
    // leaves ordinary pages.
    ::madvise(block, length, MADV_HUGEPAGE);
#endif
    return block;
}

void release_large(void *block, std::size_t bytes) {
    if (!block)
        return;
    if (bytes < large_block)
        ::operator delete(block);
    else
        ::munmap(block, round_up(bytes, huge_page));
}

} // namespace platform

} // namespace kestrino
