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
//   ESC [ ? 5 h / l       reverse video on / off: the terminal's default colours swapped,
//                         where that shows its cursor on the drill's black
//   ESC [ H               cursor to the top left
//   ESC [ 2 J             erase the display (painted in the current background)
// The whole dialogue is on the alternate screen: the first bytes written save the title
// and enter it (and turn reverse video on), and the hand-back (the same bytes on every
// way out) undoes them in turn: reverse video off, off the alternate screen, the
// terminal's colours and the title back. What lasts (the target and the summary, or a
// failure's message) is written on the user's screen afterwards, below the shell's
// lines. The alternate screen is entered and left as the terminal's terminfo entry
// says (as xterm does above, when it has no entry); a terminal without one is drawn on
// in place, and what lasts is simply left there. Where the terminal cannot put the
// user's title back, no title is set. The line editor, with the keys it reads, is in
// line_editor.cpp.
#include "console/console.hpp"

#include "console/console_detail.hpp"
#include "console/line_editor.hpp"
#include "console/terminal_fit.hpp"
#include "platform/platform.hpp"
#include "text/cp852.hpp"
#include "text/shown.hpp"

#include <algorithm>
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
constexpr std::string_view save_title = "\x1b[22;0t", restore_title = "\x1b[23;0t";

// The alternate screen entered, and reverse video turned on where the console uses it.
std::string enter_screen(const console &c) {
    return c.terminal.enter_alternate + (c.terminal.reverse_video ? "\x1b[?5h" : "");
}

// Taking the terminal: the title saved, the drill's screen entered.
std::string take_bytes(const console &c) {
    std::string bytes(c.terminal.title_stack ? save_title : "");
    return bytes + enter_screen(c);
}

// Handing it back, the same bytes on every way out: reverse video off, off the
// alternate screen, the terminal's own colours, the title back.
std::string hand_back_bytes(const console &c) {
    return (c.terminal.reverse_video ? "\x1b[?5l" : "") + c.terminal.leave_alternate + "\x1b[0m" +
           std::string(c.terminal.title_stack ? restore_title : "");
}

// Text shown by the dialogue, also kept for a repaint in the terminal form.
void show_text(console &c, std::string_view bytes) {
    c.out += bytes;
    if (c.form == console_form::terminal)
        c.terminal.screen += bytes;
}

void run_windows_command(console &c, std::string_view command) {
    flush(c);
    platform::run_command(command);
}

// Paints the whole window again in the current scheme, the text since the last clear
// written again from the top: every cell takes the scheme's colours, the one under the
// cursor too.
void repaint(console &c) {
    if (c.terminal.colour)
        c.out += codes_of(c.terminal.scheme).sequence;
    c.out += erase_all;
    c.out += c.terminal.screen;
    c.terminal.painted = true;
}

// What takes the terminal again after a stop: the title saved and set, the drill's
// screen entered. The console repaints the window itself.
std::string resume_bytes(const console &c) {
    std::string bytes;
    if (c.terminal.title_stack)
        bytes = std::string(save_title) + "\x1b]2;" + c.terminal.title + "\x07";
    return bytes + enter_screen(c);
}

// Makes sure unread input is in `c.in`, waiting for it; false once the input has ended.
bool fill_input(console &c) {
    if (c.in_pos < c.in.size())
        return true;
    int got;
    while ((got = pull_input(c, -1)) < 0)
        handle_screen_event(c);
    return got > 0;
}

} // namespace

namespace detail {

void flush(console &c) {
    if (c.out.empty())
        return;
    if (c.form == console_form::terminal && !c.terminal.taken) {
        // The first bytes: the title saved and the alternate screen entered, written
        // together with the hand-back that undoes them. Taken only once both are done:
        // an allocation that fails on the way leaves it to be tried again.
        platform::set_terminal_handover(take_bytes(c), hand_back_bytes(c), resume_bytes(c));
        c.terminal.taken = true;
    }
    platform::write_out(c.out);
    c.out.clear();
}

int pull_input(console &c, int timeout_ms, bool screen_events) {
    if (c.in_pos == c.in.size()) {
        c.in.clear();
        c.in_pos = 0;
    }
    if (c.in_ended)
        return 0;
    char buffer[4096];
    long n = platform::read_terminal(buffer, sizeof buffer, timeout_ms, screen_events);
    if (n == 0)
        c.in_ended = true;
    if (n <= 0)
        return static_cast<int>(n);
    c.in.append(buffer, static_cast<std::size_t>(n));
    return 1;
}

std::size_t width(const console &c) {
    return static_cast<std::size_t>(std::max(c.terminal.columns, 1));
}

platform::screen_event handle_screen_event(console &c) {
    const platform::screen_event event = platform::take_screen_event();
    if (event == platform::screen_event::none)
        return event;
    c.terminal.columns = platform::terminal_columns();
    if (c.form == console_form::terminal && c.terminal.taken)
        repaint(c);
    flush(c);
    return event;
}

std::optional<platform::key_signal> signal_of_key(const console &c, char byte) {
    const auto b = static_cast<unsigned char>(byte);
    for (int k = 0; k < 3; ++k)
        if (c.terminal.keys.key[k] == b)
            return static_cast<platform::key_signal>(k);
    return std::nullopt;
}

bool act_on_signal_key(console &c, platform::key_signal key) {
    flush(c); // all that is drawn is on the screen before it is handed back
    platform::send_key_signal(key);
    return handle_screen_event(c) != platform::screen_event::none;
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
    c.terminal.colour = platform::variable("NO_COLOR").empty();
    if (c.form == console_form::terminal)
        fit_to_terminal(c.terminal, streams);
    c.terminal.keys = streams.keys;
    c.terminal.line_editor = streams.line_editor;
    c.terminal.echoes_input = streams.echoes_input;
    c.terminal.own_codeset = streams.own_codeset;
    c.terminal.columns = platform::terminal_columns();
    return c;
}

void close_console(console &c) {
    // Nothing here may end the program before the terminal is handed back: output that
    // cannot be written for want of memory is dropped.
    try {
        flush(c);
    } catch (...) {
    }
    platform::close_streams();
    // What the drill ended with stays on the user's screen, in the terminal's colours.
    try {
        if (!c.terminal.kept.empty())
            platform::write_out(c.terminal.kept);
    } catch (...) {
    }
}

void set_title(console &c, std::string_view title) {
    std::string text;
    append_cp852_as_utf8(text, title);
    switch (c.form) {
    case console_form::windows:
        run_windows_command(c, "title " + text);
        break;
    case console_form::terminal:
        if (!c.terminal.title_stack)
            break; // the user's title could not be put back
        c.terminal.title = text;
        c.out += "\x1b]2;" + text + "\x07";
        if (c.terminal.taken)
            platform::set_terminal_handover({}, hand_back_bytes(c), resume_bytes(c));
        flush(c);
        break;
    case console_form::plain:
        break;
    }
}

void set_scheme(console &c, colour_scheme scheme) {
    const bool changed = scheme != c.terminal.scheme || !c.terminal.painted;
    c.terminal.scheme = scheme;
    switch (c.form) {
    case console_form::windows:
        run_windows_command(c, std::string("color ") + std::string(codes_of(scheme).attribute));
        break;
    case console_form::terminal:
        if (!c.terminal.colour)
            break;
        // Recolour what is already shown, as the Windows console does: the window, the
        // text since the last clear and the empty cells (the cursor's among them)
        // painted again in the new colours.
        if (changed)
            repaint(c);
        else
            c.out += codes_of(scheme).sequence;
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
        // Erased in the colours in force, the scheme's once it has been painted.
        c.terminal.screen.clear();
        c.out += erase_all;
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

namespace {

// Takes in what has been typed, without waiting, and acts on each signal key among it
// at once; the rest stays, typed ahead, for the next question.
void take_signal_keys(console &c) {
    const std::size_t from = c.in_pos == c.in.size() ? 0 : c.in.size();
    if (pull_input(c, 0, false) <= 0)
        return;
    for (std::size_t i = from; i < c.in.size();) {
        if (const std::optional<platform::key_signal> key = signal_of_key(c, c.in[i])) {
            c.in.erase(i, 1);
            act_on_signal_key(c, *key);
        } else {
            ++i;
        }
    }
}

} // namespace

void sleep_ms(console &c, std::uint32_t ms) {
    flush(c);
    // With the terminal's signal keys read as keys, a pause watches for them.
    const bool keys =
        c.form == console_form::terminal && c.terminal.line_editor &&
        (c.terminal.keys.key[0] >= 0 || c.terminal.keys.key[1] >= 0 || c.terminal.keys.key[2] >= 0);
    // After a resize or a stop the window is repainted at once, and after a signal key
    // it is acted on at once; then the rest of the time is slept.
    for (std::uint32_t left = ms; (left = platform::sleep(left, keys && !c.in_ended)) != 0;) {
        handle_screen_event(c);
        if (keys)
            take_signal_keys(c);
    }
}

void write_text(console &c, std::string_view cp852) {
    std::string text;
    append_cp852_as_utf8(text, cp852);
    show_text(c, text);
}

void write_word(console &c, std::string_view word, text_encoding encoding) {
    std::string text;
    append_visible(text, word, encoding);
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
    // A terminal that kept its own line input has shown the line as it was typed: it is
    // repainted with the rest. A line from elsewhere (a file, a pipe) was never shown.
    // The Windows console echoes it itself.
    if (c.form == console_form::terminal && c.terminal.echoes_input && result) {
        append_visible(c.terminal.screen, *result, text_encoding::utf8);
        c.terminal.screen += '\n';
    }
    return result;
}

void keep_after_exit(console &c) {
    // Drawn in place, what lasts is on the screen already.
    if (c.form != console_form::terminal || c.terminal.enter_alternate.empty())
        return;
    c.terminal.kept += c.terminal.screen;
    // A prompt answered from a pipe has no line end of its own on the screen.
    if (!c.terminal.kept.empty() && c.terminal.kept.back() != '\n')
        c.terminal.kept += '\n';
}

std::uint64_t now_ms(console &) {
    return platform::now_ms();
}

} // namespace kestrino
