// The Windows console: title, colours, clearing and the key prompt are commands of
// the command interpreter (cmd.exe) run through system(); sleeping is Sleep.
//
// Inside, the drill works in UTF-8, as on a UTF-8 terminal: dane.txt is read line by
// line (a line of valid UTF-8 as UTF-8, Notepad's default; the other lines in code page
// 852 or 1250, as the vocabulary decides) and typed answers are compared in UTF-8. The console
// itself is written and read with the wide functions (WriteConsoleW, ReadConsoleW), so that words
// and messages show right and typed letters arrive right whatever the console's code page (852,
// 437, 1250, 65001), characters that code page 852 lacks included. The console's own line input
// stays as it is: its editing keys, its history, and keys typed ahead.
//
// Redirected standard output gets code page 852 bytes, each LF as CR LF, as text mode
// wrote them: scripts read those. A character code page 852 lacks is written as '?'
// there. Redirected standard input is read as code page 852 bytes, in binary mode:
// read_line itself folds CR LF and stops at Ctrl+Z (0x1A), as text mode does.
#include "platform/platform.hpp"
#include "shared/exit_status.hpp"
#include "text/cp852.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace kestrino {

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// Writes all bytes to a file or pipe; false when it refuses them.
bool write_file(HANDLE out, const std::string &bytes) {
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 16));
        DWORD written = 0;
        if (!::WriteFile(out, p, chunk, &written, nullptr) || written == 0)
            return false;
        p += written;
        left -= written;
    }
    return true;
}

// Writes UTF-8 text to the console as UTF-16; false when the console refuses it.
bool write_console(HANDLE out, const std::string &utf8) {
    if (utf8.empty())
        return true;
    const int size = static_cast<int>(utf8.size());
    const int wide_size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (wide_size <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wide_size);
    const wchar_t *p = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 14));
        if (chunk < left && IS_HIGH_SURROGATE(p[chunk - 1]))
            --chunk; // a pair is written whole
        DWORD written = 0;
        if (!::WriteConsoleW(out, p, chunk, &written, nullptr) || written == 0)
            return false;
        p += written;
        left -= written;
    }
    return true;
}

// The first half of a surrogate pair that ended the last console read.
wchar_t pending_surrogate = 0;

// Reads what the console's line input hands over, as UTF-8 into `buffer` (at least 16
// bytes). Returns the bytes stored, 0 at the end of input.
long read_console(HANDLE in, char *buffer, std::size_t size) {
    // A character takes at most three bytes in UTF-8, a surrogate pair four.
    wchar_t wide[1024];
    std::size_t start = 0;
    if (pending_surrogate) {
        wide[start++] = pending_surrogate;
        pending_surrogate = 0;
    }
    const std::size_t room = std::min<std::size_t>(std::size(wide), (size - 4) / 3) - start;
    DWORD read = 0;
    if (!::ReadConsoleW(in, wide + start, static_cast<DWORD>(room), &read, nullptr) || read == 0)
        return 0;
    std::size_t count = start + read;
    if (IS_HIGH_SURROGATE(wide[count - 1]))
        pending_surrogate = wide[--count];
    if (count == 0)
        return read_console(in, buffer, size);
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(count), buffer,
                                        static_cast<int>(size), nullptr, nullptr);
    return n > 0 ? n : 0;
}

} // namespace

namespace platform {

streams open_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    streams s;
    s.kind = stream_kind::windows_console;
    return s;
}

void close_streams() {
    // The Windows console keeps what it was given; nothing to hand back.
}

void write_out(std::string_view bytes) {
    // Each LF goes out as CR LF, as text mode wrote it. The C runtime's stdout is not
    // used: it would convert the bytes once more on the way to a console.
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const bool console = is_console(out);
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t lf = std::min(bytes.find('\n', i), bytes.size());
        if (console)
            text.append(bytes.substr(i, lf - i));
        else
            append_utf8_as_cp852(text, bytes.substr(i, lf - i));
        if (lf < bytes.size())
            text += "\r\n";
        i = lf + 1;
    }
    if (!(console ? write_console(out, text) : write_file(out, text)))
        std::_Exit(exit_output_lost); // nobody can see the dialogue any more
}

void write_error(std::string_view line) {
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    std::string text;
    if (is_console(error))
        text.append(line);
    else
        append_utf8_as_cp852(text, line);
    text += "\r\n";
    // A standard error that refuses it leaves nobody to tell.
    if (is_console(error))
        write_console(error, text);
    else
        write_file(error, text);
}

// The Windows form reads whole lines as the console's own line input hands them over,
// and waits for a key with "pause": no time limit, no screen events.
long read_terminal(char *buffer, std::size_t size, int, bool) {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    if (is_console(in))
        return read_console(in, buffer, size);
    // Redirected: code page 852 bytes (three UTF-8 bytes at most each), taken one at a
    // time up to the end of the line, so that nothing after it is read ahead: "pause"
    // reads the closing key from the same pipe or file.
    char bytes[2048];
    std::size_t n = 0;
    const std::size_t most = std::min(sizeof bytes, size / 3);
    while (n < most && _read(_fileno(stdin), bytes + n, 1) == 1)
        if (bytes[n++] == '\n' || bytes[n - 1] == '\x1a')
            break;
    if (n == 0)
        return 0;
    return static_cast<long>(write_cp852_as_utf8(buffer, {bytes, n}) - buffer);
}

screen_event take_screen_event() {
    return screen_event::none;
}

int terminal_columns() {
    return 80;
}

std::uint32_t sleep(std::uint32_t ms, bool) {
    ::Sleep(ms);
    return 0;
}

void send_key_signal(key_signal) {
    // The Windows console handles its own keys; the console reads none as signals.
}

void set_terminal_handover(std::string_view, std::string_view, std::string_view) {
    // The Windows console keeps what it was given; nothing to hand back.
}

void run_command(std::string_view command) {
    // The result is ignored: without an interpreter the drill goes on without it.
    (void)std::system(std::string(command).c_str());
}

std::uint64_t now_ms() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace platform

} // namespace kestrino
