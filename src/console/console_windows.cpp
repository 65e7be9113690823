// The console on Windows: title, colours, clearing and the key prompt are commands of
// the command interpreter (cmd.exe) run through system(); sleeping is Sleep; text goes
// through standard output and input as code page 852 bytes, converted by nobody.
//
// Standard output stays in text mode, so each LF is written as CR LF. Standard input is
// read in binary mode: read_line itself folds CR LF and stops at Ctrl+Z (0x1A), the
// same as text mode does, and the same on every platform.
#include "console/console.hpp"
#include "platform/platform.hpp"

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
    c.captured = false;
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
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (std::fflush(stdout) != 0 || !written)
        std::_Exit(exit_output_lost); // nobody can see the dialogue any more
}

std::size_t read_in(char *buffer, std::size_t size) {
    int n = _read(_fileno(stdin), buffer, static_cast<unsigned>(size));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool read_key() {
    // The Windows form waits for a key with the interpreter's "pause".
    return false;
}

void sleep(std::uint32_t ms) {
    ::Sleep(ms);
}

void arm_title_restore() {
    // The Windows console keeps the title it was given; nothing to put back.
}

void run_command(std::string_view command) {
    std::fflush(stdout);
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
