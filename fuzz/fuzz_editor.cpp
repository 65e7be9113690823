// The line editor on whatever bytes arrive (keys, pieces of escape sequences, bytes
// typed ahead), at any width: it never crashes, never lets a typed
// byte reach the terminal as a control character, and after any input, Ctrl+U, plain
// letters and Enter it returns exactly those letters.
#include "check.hpp"
#include "console/console.hpp"
#include "console/line_editor.hpp"
#include "platform/platform.hpp"
#include "recording_console.hpp"
#include "text/cp852.hpp"

#include <clocale>
#include <cstdint>
#include <string>
#include <string_view>

using namespace kestrino;
using kestrino::fuzz::check;

namespace {

// A terminal with the line editor at a question; what it writes goes into `r`.
console editing_console(test::recording &r, std::string keys, int columns) {
    r.script = std::move(keys);
    r.columns = columns;
    r.kind = platform::stream_kind::terminal;
    r.line_editor = true;
    r.environment = {{"TERM", "xterm-256color"}};
    console c = test::recording_console(r);
    clear_screen(c);
    r.record.clear(); // from here on, what the editor writes
    write_text(c, "kot: ");
    return c;
}

// What the editor may write besides shown text: ESC [ n A, ESC [ n C, ESC [ J, CR, LF.
void check_output(std::string_view out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1b) {
            check(i + 1 < out.size() && out[i + 1] == '[');
            i += 2;
            while (i < out.size() && out[i] >= '0' && out[i] <= '9')
                ++i;
            check(i < out.size() && (out[i] == 'A' || out[i] == 'C' || out[i] == 'J'));
            continue;
        }
        check((b >= 0x20 && b != 0x7f) || b == '\r' || b == '\n');
        if (b == 0xC2 && i + 1 < out.size())
            check(static_cast<unsigned char>(out[i + 1]) >= 0xA0); // no C1 control
    }
    check(is_valid_utf8(out));
}

} // namespace

// Characters take their widths from a UTF-8 locale, as in the program on every terminal:
// wide and combining ones then meet the right margin.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    check(std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr);
    check(platform::char_width(0x6F22, false) == 2 && platform::char_width(0x0301, false) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const int columns = 1 + data[0] % 100;
    const std::string keys(reinterpret_cast<const char *>(data) + 1, size - 1);

    test::recording r;
    console c = editing_console(r, keys, columns);
    while (edit_line(c)) {
    }
    check_output(r.record);

    // Whatever came before, as long as it ended no line: Ctrl+U, letters and Enter.
    std::string typed;
    for (char ch : keys)
        if (ch != '\r' && ch != '\n' && ch != '\x04' && ch != '\x1a')
            typed += ch;
    test::recording s;
    console d = editing_console(s, typed + "\x15kot\n", columns);
    check(edit_line(d) == std::optional<std::string>("kot"));
    return 0;
}
