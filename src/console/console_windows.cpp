// The console on Windows: title, colours, clearing and the key prompt are commands of
// the command interpreter (cmd.exe) run through system(); sleeping is Sleep; text goes
// through standard output and input as code page 852 bytes, converted by nobody.
//
// Output is written to the standard output handle with WriteConsoleA or WriteFile, each
// LF as CR LF; the C runtime's stdout is not used. Standard input is read in binary
// mode: read_line itself folds CR LF and stops at Ctrl+Z (0x1A), the same as text mode
// does, and the same on every platform.
#include "console/console.hpp"
#include "platform/platform.hpp"
#include "shared/exit_status.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace kestrino {

console open_console() {
    console c;
    c.form = console_form::windows;
    c.encoding = text_encoding::cp852;
    _setmode(_fileno(stdin), _O_BINARY);
    return c;
}

void close_console(console &c) {
    if (!c.out.empty()) {
        platform::write_out(c.out);
        c.out.clear();
    }
}

namespace platform {

void write_out(std::string_view bytes) {
    // Straight to the handle: the C runtime's stdout converts the bytes on the way to a
    // console, and code page 852 letters then show as other characters. Each LF goes out
    // as CR LF, as text mode wrote it, so that redirected output keeps its bytes.
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        if (ch == '\n')
            text += '\r';
        text += ch;
    }
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    const bool console = ::GetConsoleMode(out, &mode) != 0;
    const char *p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 16));
        DWORD written = 0;
        const BOOL ok = console ? ::WriteConsoleA(out, p, chunk, &written, nullptr)
                                : ::WriteFile(out, p, chunk, &written, nullptr);
        if (!ok || written == 0)
            std::_Exit(exit_output_lost); // nobody can see the dialogue any more
        p += written;
        left -= written;
    }
}

// The Windows form reads whole lines as the console's own line input hands them over,
// and waits for a key with "pause": no time limit, no screen events.
long read_terminal(char *buffer, std::size_t size, int) {
    int n = _read(_fileno(stdin), buffer, static_cast<unsigned>(size));
    return n > 0 ? n : 0;
}

screen_event take_screen_event() {
    return screen_event::none;
}

int terminal_columns() {
    return 80;
}

int char_width(char32_t) {
    return 1;
}

std::uint32_t sleep(std::uint32_t ms) {
    ::Sleep(ms);
    return 0;
}

void set_terminal_handover(std::string_view, std::string_view, std::string_view) {
    // The Windows console keeps what it was given; nothing to hand back.
}

void run_command(std::string_view command) {
    // The result is ignored: without an interpreter the drill goes on without it.
    (void)std::system(std::string(command).c_str());
}

void *allocate_large(std::size_t bytes) {
    return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
}

void release_large(void *block, std::size_t) {
    ::operator delete(block);
}

} // namespace platform

} // namespace kestrino
