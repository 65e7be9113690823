// Console operations for every form. Nothing here calls the operating system: that goes
// through platform.hpp.
//
// Escape sequences used by the terminal form:
//   ESC [ 22 ; 0 t        save the window and icon title on the terminal's title stack
//   ESC [ 23 ; 0 t        restore the title saved by the sequence above
//   ESC ] 2 ; text BEL    set the window title
//   ESC [ 0 ; 9x ; 40 m   select colours: 92 light green, 91 light red, 93 light yellow,
//                         each on black (40); ESC [ 0 m puts the terminal's own back
//   ESC [ ? 1049 h / l    enter / leave the alternate screen (the main screen and its
//                         scrollback are kept aside meanwhile, with the cursor)
//   ESC [ H               cursor to the top left
//   ESC [ 2 J             erase the display (painted in the current background)
//   ESC [ J               erase from the cursor to the end of the display
//   ESC [ n A / n C       cursor n rows up / n columns right
//   CR                    cursor to the start of its row
// The line editor, with the keys it reads, is in line_editor.cpp.
#include "console/console.hpp"

#include "console/console_detail.hpp"
#include "console/line_editor.hpp"
#include "platform/platform.hpp"
#include "text/cp852.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace kestrino {

using namespace detail;

namespace {

constexpr cp852_literal pause_prompt{u8"Aby kontynuować, naciśnij dowolny klawisz . . ."};

// How each scheme is selected: the terminal's colour sequence (light green, red or
// yellow on black), and the attribute digits the Windows "color" command takes.
struct scheme_codes {
    std::string_view sequence;
    std::string_view attribute;
};

constexpr scheme_codes codes_of(colour_scheme s) {
    switch (s) {
    case colour_scheme::alert:
        return {"\x1b[0;91;40m", "0c"};
    case colour_scheme::result:
        return {"\x1b[0;93;40m", "0e"};
    case colour_scheme::normal:
        break;
    }
    return {"\x1b[0;92;40m", "0a"};
}

constexpr std::string_view erase_all = "\x1b[H\x1b[2J";
constexpr std::string_view erase_below = "\x1b[J";
constexpr std::string_view enter_alternate = "\x1b[?1049h";
constexpr std::string_view leave_alternate = "\x1b[?1049l";
constexpr std::string_view reset_colours = "\x1b[0m";
constexpr std::string_view pop_title = "\x1b[23;0t";

// Text shown by the dialogue, also kept for a repaint in the terminal form.
void show_text(console &c, std::string_view bytes) {
    c.out += bytes;
    if (c.form == console_form::terminal) {
        c.terminal.screen += bytes;
        c.terminal.off_margin = false;
    }
}

void run_windows_command(console &c, std::string_view command) {
    flush(c);
    if (c.io.command)
        c.io.command(c.io.context, command);
    else
        platform::run_command(command);
}

// The code point of the UTF-8 sequence of `n` bytes at `p`.
char32_t decode(const char *p, std::size_t n) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    if (n == 1)
        return b(0);
    char32_t cp = b(0) & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i)
        cp = (cp << 6) | (b(i) & 0x3F);
    return cp;
}

// Paints the window again in the current scheme: on the alternate screen everything,
// the text since the last clear written again; before the first clear, from the first
// row of the screen text's last line down, `up` rows above the cursor. Every cell
// painted takes the scheme's colours, the one under the cursor too.
void repaint(console &c, std::size_t up) {
    c.terminal.edit_row = 0; // the cursor ends right after the text
    if (c.terminal.colour)
        c.out += codes_of(c.terminal.scheme).sequence;
    if (c.terminal.screen_from_top) {
        c.out += erase_all;
        c.out += c.terminal.screen;
        return;
    }
    if (up > 0)
        c.out += "\x1b[" + std::to_string(up) + "A";
    c.out += '\r';
    c.out += erase_below;
    c.out += last_line(c.terminal.screen);
}

// Makes sure unread input is in `c.in`, waiting for it; false once the input has ended.
bool fill_input(console &c) {
    if (c.in_pos < c.in.size())
        return true;
    int got;
    while ((got = pull_input(c, -1)) < 0)
        handle_screen_event(c, rows_in_last_line(c));
    return got > 0;
}

} // namespace

namespace detail {

void flush(console &c) {
    if (c.out.empty())
        return;
    if (c.io.write)
        c.io.write(c.io.context, c.out);
    else
        platform::write_out(c.out);
    c.out.clear();
    if (!c.terminal.screen_from_top)
        update_handover(c);
}

int pull_input(console &c, int timeout_ms, bool screen_events) {
    if (c.in_pos == c.in.size()) {
        c.in.clear();
        c.in_pos = 0;
    }
    if (c.in_ended)
        return 0;
    char buffer[4096];
    long n = c.io.read ? c.io.read(c.io.context, buffer, sizeof buffer, timeout_ms)
                       : platform::read_terminal(buffer, sizeof buffer, timeout_ms, screen_events);
    if (n == 0)
        c.in_ended = true;
    if (n <= 0)
        return static_cast<int>(n);
    c.in.append(buffer, static_cast<std::size_t>(n));
    return 1;
}

std::size_t char_length(const console &c, std::string_view text, std::size_t i) {
    if (c.encoding != text_encoding::utf8)
        return 1;
    std::size_t n = utf8_sequence_length(text.substr(i));
    return n == 0 ? 1 : n;
}

std::size_t cells(const console &c, std::string_view shown) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < shown.size();) {
        std::size_t n = char_length(c, shown, i);
        total += n == 1
                     ? 1
                     : static_cast<std::size_t>(platform::char_width(decode(shown.data() + i, n)));
        i += n;
    }
    return total;
}

std::string_view last_line(std::string_view text) {
    std::size_t lf = text.rfind('\n');
    return lf == std::string_view::npos ? text : text.substr(lf + 1);
}

std::size_t width(const console &c) {
    return static_cast<std::size_t>(std::max(c.terminal.columns, 1));
}

std::size_t cursor_rows(const console &c, std::string_view text, bool off_margin) {
    const std::size_t w = width(c);
    std::size_t rows = 0;
    // A line end starts a row, also after a line that filled its last row exactly.
    for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;
         text.remove_prefix(lf + 1))
        rows += std::max<std::size_t>(1, (cells(c, text.substr(0, lf)) + w - 1) / w);
    const std::size_t n = cells(c, text);
    if (off_margin)
        return rows + n / w;
    return rows + (n == 0 ? 0 : (n - 1) / w); // waiting at the margin of its last row
}

std::size_t rows_in_last_line(const console &c) {
    return cursor_rows(c, last_line(c.terminal.screen), c.terminal.off_margin);
}

// Off the alternate screen, the terminal's colours, and the text the program wrote on
// the main screen written again in those colours (so that no cell stays painted), the
// rest below erased, and the title put back.
void update_handover(console &c) {
    if (c.form != console_form::terminal || c.io.write)
        return;
    const std::string_view title_back = c.terminal.title_saved ? pop_title : "";
    const std::string_view alternate = c.terminal.screen_from_top ? leave_alternate : "";
    const std::string &main = c.terminal.screen_from_top ? c.terminal.main_text : c.terminal.screen;
    std::string first(alternate), again(alternate);
    first += reset_colours;
    again += reset_colours;
    if (main.size() < 3000) { // beyond that, the handover would not fit: erase only
        const std::size_t up =
            c.terminal.screen_from_top
                ? cursor_rows(c, main, true) // it ended with the line the target was typed on
                : cursor_rows(c, main, c.terminal.off_margin) + c.terminal.edit_row;
        if (up > 0)
            first += "\x1b[" + std::to_string(up) + "A";
        first += '\r';
        first += erase_below; // a line end alone would leave its row painted
        first += main;
    }
    first += erase_below;
    again += erase_below;
    first += title_back;
    again += title_back;
    std::string resume;
    if (c.terminal.title_saved)
        resume = "\x1b[22;0t\x1b]2;" + c.terminal.title + "\x07";
    if (c.terminal.screen_from_top)
        resume += enter_alternate;
    platform::set_terminal_handover(first, again, resume);
}

platform::screen_event handle_screen_event(console &c, std::size_t rows_in_line) {
    const platform::screen_event event = platform::take_screen_event();
    if (event == platform::screen_event::none)
        return event;
    c.terminal.columns = platform::terminal_columns();
    if (c.form == console_form::terminal) {
        // After a continue the shell has written below: the cursor starts a fresh line.
        repaint(c, event == platform::screen_event::resized ? rows_in_line : 0);
        update_handover(c);
    }
    flush(c);
    return event;
}

} // namespace detail

console open_console() {
    const platform::streams streams = platform::open_streams();
    console c;
    switch (streams.kind) {
    case platform::stream_kind::windows_console:
        c.form = console_form::windows;
        break;
    case platform::stream_kind::terminal:
        c.form = console_form::terminal;
        break;
    case platform::stream_kind::plain:
        c.form = console_form::plain;
        break;
    }
    c.encoding = streams.encoding;
    c.terminal.colour = streams.colour;
    c.terminal.line_editor = streams.line_editor;
    c.terminal.columns = platform::terminal_columns();
    return c;
}

void close_console(console &c) {
    if (c.io.write)
        return;
    flush(c);
    platform::close_streams();
    // What the drill ended with stays on the user's screen, in the terminal's colours.
    if (!c.terminal.kept.empty())
        platform::write_out(c.terminal.kept);
}

void set_title(console &c, std::string_view title) {
    std::string text;
    if (c.encoding == text_encoding::utf8)
        append_cp852_as_utf8(text, title);
    else
        text = title;
    switch (c.form) {
    case console_form::windows:
        run_windows_command(c, "title " + text);
        break;
    case console_form::terminal:
        if (!c.terminal.title_saved) {
            c.out += "\x1b[22;0t";
            c.terminal.title_saved = true;
        }
        c.terminal.title = text;
        c.out += "\x1b]2;" + text + "\x07";
        flush(c);
        break;
    case console_form::plain:
        break;
    }
}

void set_scheme(console &c, colour_scheme scheme) {
    bool changed = scheme != c.terminal.scheme;
    c.terminal.scheme = scheme;
    switch (c.form) {
    case console_form::windows:
        run_windows_command(c, std::string("color ") + std::string(codes_of(scheme).attribute));
        break;
    case console_form::terminal:
        if (!c.terminal.colour)
            break;
        // Recolour what is already shown, as the Windows console does: repaint the
        // window, the text since the last clear and the empty cells (the cursor's among
        // them) in the new colours. Before the first clear the text above belongs to
        // the shell: only the window from the cursor down is painted.
        if (!c.terminal.screen_from_top) {
            c.out += codes_of(scheme).sequence;
            c.out += erase_below;
        } else if (changed) {
            repaint(c, 0);
        } else {
            c.out += codes_of(scheme).sequence;
        }
        flush(c);
        break;
    case console_form::plain:
        break;
    }
}

void clear_screen(console &c) {
    switch (c.form) {
    case console_form::windows:
        run_windows_command(c, "cls");
        break;
    case console_form::terminal:
        // The first clear moves the drill to the alternate screen, so that no clear
        // touches the user's screen or scrollback.
        if (!c.terminal.screen_from_top) {
            c.terminal.main_text = std::move(c.terminal.screen);
            c.out += enter_alternate;
            c.terminal.screen_from_top = true;
            update_handover(c);
        }
        c.out += erase_all;
        c.terminal.screen.clear();
        flush(c);
        break;
    case console_form::plain:
        break;
    }
}

void pause_for_key(console &c) {
    switch (c.form) {
    case console_form::windows:
        run_windows_command(c, "pause");
        return;
    case console_form::terminal:
    case console_form::plain:
        break;
    }
    write_text(c, pause_prompt);
    flush(c);
    if (c.form == console_form::terminal && c.terminal.line_editor)
        wait_for_key(c); // a key typed ahead counts
    else if (fill_input(c))
        ++c.in_pos; // one byte, or the end of input
    end_line(c);
}

void sleep_ms(console &c, std::uint32_t ms) {
    flush(c);
    if (c.io.sleep) {
        c.io.sleep(c.io.context, ms);
        return;
    }
    // After a resize or a Ctrl+Z the window is repainted at once, then the rest of the
    // time slept.
    for (std::uint32_t left = ms; (left = platform::sleep(left)) != 0;)
        handle_screen_event(c, rows_in_last_line(c));
}

void write_text(console &c, std::string_view cp852) {
    if (c.encoding == text_encoding::utf8) {
        std::string text;
        append_cp852_as_utf8(text, cp852);
        show_text(c, text);
    } else {
        show_text(c, cp852);
    }
}

void write_word(console &c, std::string_view word) {
    if (c.form == console_form::windows) {
        show_text(c, word);
        return;
    }
    std::string text;
    append_visible(text, word, c.encoding);
    show_text(c, text);
}

void end_line(console &c) {
    show_text(c, "\n");
    flush(c);
}

std::optional<std::string> read_line(console &c) {
    if (c.form == console_form::terminal && c.terminal.line_editor)
        return edit_line(c);
    flush(c);
    std::string line;
    bool ended_by_lf = false;
    while (!ended_by_lf && fill_input(c)) {
        std::string_view rest(c.in.data() + c.in_pos, c.in.size() - c.in_pos);
        // A line ends at LF; a 0x1A byte ends the input, as Ctrl+Z does on Windows.
        std::size_t n = rest.find_first_of(std::string_view("\n\x1a", 2));
        line.append(rest.substr(0, n));
        if (n == std::string_view::npos) {
            c.in_pos = c.in.size();
        } else if (rest[n] == '\x1a') {
            c.in_pos = c.in.size();
            c.in_ended = true;
            break;
        } else {
            c.in_pos += n + 1;
            ended_by_lf = true;
            if (!line.empty() && line.back() == '\r')
                line.pop_back(); // CR LF reads as LF
        }
    }
    // The input has ended: a last line without a LF still counts, nothing at all does not.
    std::optional<std::string> result;
    if (ended_by_lf || !line.empty())
        result = std::move(line);
    // In the terminal form the line came from elsewhere (a file, a pipe): nothing of
    // it was shown, so nothing of it is repainted. The Windows console echoes it itself.
    if (c.form == console_form::windows && c.io.line_read)
        c.io.line_read(c.io.context, result);
    return result;
}

void keep_after_exit(console &c) {
    // Before the first clear the screen text is on the main screen already.
    if (c.form == console_form::terminal && c.terminal.screen_from_top)
        c.terminal.kept = c.terminal.screen;
}

std::uint64_t now_ms(console &c) {
    if (c.io.now_ms)
        return c.io.now_ms(c.io.context);
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void append_visible(std::string &out, std::string_view word, text_encoding encoding) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t i = 0;
    while (i < word.size()) {
        auto b = static_cast<unsigned char>(word[i]);
        if (b < 0x20 || b == 0x7f) {
            out += '^';
            out += static_cast<char>(b == 0x7f ? '?' : b + 0x40);
            ++i;
            continue;
        }
        if (b < 0x80 || encoding == text_encoding::cp852) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t n = utf8_sequence_length(word.substr(i));
        bool c1 = n == 2 && b == 0xC2 && static_cast<unsigned char>(word[i + 1]) < 0xA0;
        if (n == 0 || c1) {
            // A malformed byte, or a C1 control shown by its code point (C2 80..9F).
            auto v = static_cast<unsigned char>(word[i + (c1 ? 1 : 0)]);
            out += "\\x";
            out += hex[v >> 4];
            out += hex[v & 15];
            i += c1 ? 2 : 1;
            continue;
        }
        out.append(word.data() + i, n);
        i += n;
    }
}

} // namespace kestrino
