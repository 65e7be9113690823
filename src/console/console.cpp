// Console operations for every form. Nothing here calls the operating system directly:
// that goes through platform.hpp.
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
// Keys the line editor reads: Left ESC [ D, Right ESC [ C, Up ESC [ A, Down ESC [ B
// (also with O for [), Home ESC [ H, ESC [ 1 ~, ESC [ 7 ~, End ESC [ F, ESC [ 4 ~,
// ESC [ 8 ~, Delete ESC [ 3 ~; Ctrl+A, Ctrl+E, Ctrl+U, Esc, Backspace, Enter, Ctrl+D.
#include "console/console.hpp"

#include "platform/platform.hpp"
#include "text/cp852.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace kestrino {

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

void flush(console &c) {
    if (c.out.empty())
        return;
    if (c.recording)
        c.recording->record += c.out;
    else
        platform::write_out(c.out);
    c.out.clear();
}

// Text shown by the dialogue, also kept for a repaint in the terminal form.
void show_text(console &c, std::string_view bytes) {
    c.out += bytes;
    if (c.form == console_form::terminal)
        c.terminal.screen += bytes;
}

void write_marker(console &c, std::string_view marker) {
    c.out += '<';
    c.out += marker;
    c.out += '>';
    flush(c);
}

void run_windows_command(console &c, std::string_view command) {
    flush(c);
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

// The length of the character at `i`: a whole UTF-8 sequence on a UTF-8 console when
// there is one, otherwise one byte.
std::size_t char_length(const console &c, std::string_view text, std::size_t i) {
    if (c.encoding != text_encoding::utf8)
        return 1;
    std::size_t n = utf8_sequence_length(text.substr(i));
    return n == 0 ? 1 : n;
}

// The cells shown text takes on the terminal (it holds no control characters).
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

// Rows from the first row of `text` down to the row where its end stands.
std::size_t rows_to_end(const console &c, std::string_view text) {
    const auto width = static_cast<std::size_t>(std::max(c.terminal.columns, 1));
    std::size_t rows = 0;
    for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;
         text.remove_prefix(lf + 1))
        rows += std::max<std::size_t>(1, (cells(c, text.substr(0, lf)) + width - 1) / width);
    return rows + cells(c, text) / width;
}

// Prepares what is written when the terminal is handed back: off the alternate screen,
// the terminal's colours, and the text the program wrote on the main screen written
// again in those colours (so that no cell stays painted), the rest below erased, and
// the title put back. `edit_row`: rows the line editor's cursor stands below its prompt.
void update_handover(console &c, std::size_t edit_row = 0) {
    if (c.form != console_form::terminal || c.recording)
        return;
    const std::string_view title_back = c.terminal.title_saved ? pop_title : "";
    const std::string_view alternate = c.terminal.screen_from_top ? leave_alternate : "";
    const std::string &main = c.terminal.screen_from_top ? c.terminal.main_text : c.terminal.screen;
    std::string first(alternate), again(alternate);
    first += reset_colours;
    again += reset_colours;
    if (main.size() < 3000) { // beyond that, the handover would not fit: erase only
        const std::size_t up = rows_to_end(c, main) + (c.terminal.screen_from_top ? 0 : edit_row);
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

// After a Ctrl+Z and continue: the drill's colours and the text since the last clear
// (before the first clear, the prompt line) painted again.
void repaint(console &c) {
    if (c.terminal.colour)
        c.out += codes_of(c.terminal.scheme).sequence;
    if (c.terminal.screen_from_top) {
        c.out += erase_all;
        c.out += c.terminal.screen;
    } else {
        c.out += erase_below;
        c.out += last_line(c.terminal.screen);
    }
}

// Takes a screen event: repaints after a continue, notes a new width. Returns it.
platform::screen_event handle_screen_event(console &c) {
    platform::screen_event event = platform::take_screen_event();
    if (event == platform::screen_event::continued)
        repaint(c);
    if (event != platform::screen_event::none)
        c.terminal.columns = platform::terminal_columns();
    flush(c);
    return event;
}

// --- The line editor (terminal form, input from the terminal) ---

// Reads more input into `c.in` after what is there: 1 when bytes came, 0 at the end of
// input, -1 when `timeout_ms` ran out or a screen event came first.
int pull_input(console &c, int timeout_ms) {
    if (c.in_pos == c.in.size()) {
        c.in.clear();
        c.in_pos = 0;
    }
    if (c.in_ended)
        return 0;
    if (c.recording) {
        c.in += c.recording->script;
        c.recording->script.clear();
        c.in_ended = true;
        return c.in_pos < c.in.size() ? 1 : 0;
    }
    char buffer[4096];
    long n = platform::read_terminal(buffer, sizeof buffer, timeout_ms);
    if (n == 0)
        c.in_ended = true;
    if (n <= 0)
        return static_cast<int>(n);
    c.in.append(buffer, static_cast<std::size_t>(n));
    return 1;
}

enum class key_kind {
    text,
    enter,
    end_of_input,
    ctrl_d,
    left,
    right,
    home,
    end,
    backspace,
    del,
    up,
    down,
    clear,
    ignored,
    screen
};

struct key {
    key_kind kind;
    std::string_view bytes; // for text: the character typed
};

// The key whose bytes are `seq`, an escape sequence.
key_kind escape_key(std::string_view seq) {
    if (seq.size() == 3) {
        switch (seq[2]) {
        case 'A':
            return key_kind::up;
        case 'B':
            return key_kind::down;
        case 'C':
            return key_kind::right;
        case 'D':
            return key_kind::left;
        case 'H':
            return key_kind::home;
        case 'F':
            return key_kind::end;
        default:
            return key_kind::ignored;
        }
    }
    if (seq == "\x1b[1~" || seq == "\x1b[7~")
        return key_kind::home;
    if (seq == "\x1b[4~" || seq == "\x1b[8~")
        return key_kind::end;
    if (seq == "\x1b[3~")
        return key_kind::del;
    return key_kind::ignored;
}

// The next key typed. A key's bytes may arrive in pieces: the rest of an escape
// sequence or of a UTF-8 letter is waited for briefly.
key next_key(console &c) {
    constexpr int piece_ms = 50;
    if (c.in_pos == c.in.size()) {
        int got = pull_input(c, -1);
        if (got <= 0)
            return {got == 0 ? key_kind::end_of_input : key_kind::screen, {}};
    }
    // Makes sure byte `i` is there; false when it does not come.
    auto have = [&](std::size_t i) {
        while (i >= c.in.size())
            if (pull_input(c, piece_ms) <= 0)
                return false;
        return true;
    };
    const std::size_t at = c.in_pos;
    const auto b = static_cast<unsigned char>(c.in[at]);
    auto take = [&](std::size_t n, key_kind kind) {
        c.in_pos = at + n;
        return key{kind, std::string_view(c.in).substr(at, n)};
    };
    if (b == 0x1b) {
        if (!have(at + 1))
            return take(1, key_kind::clear); // Esc alone
        const char second = c.in[at + 1];
        if (second != '[' && second != 'O')
            return take(2, key_kind::ignored); // Alt with a key
        // CSI: parameter and intermediate bytes up to a final byte 0x40..0x7E;
        // SS3: one byte.
        std::size_t i = at + 2;
        for (;; ++i) {
            if (!have(i))
                return take(i - at, key_kind::ignored);
            const auto ch = static_cast<unsigned char>(c.in[i]);
            if (second == 'O' || (ch >= 0x40 && ch <= 0x7e))
                break;
        }
        key k = take(i + 1 - at, key_kind::ignored);
        std::string seq(k.bytes);
        seq[1] = '['; // ESC O x reads as ESC [ x
        k.kind = escape_key(seq);
        return k;
    }
    switch (b) {
    case '\r':
        return take(have(at + 1) && c.in[at + 1] == '\n' ? 2 : 1, key_kind::enter);
    case '\n':
        return take(1, key_kind::enter);
    case 0x7f:
    case 0x08:
        return take(1, key_kind::backspace);
    case 0x01:
        return take(1, key_kind::home);
    case 0x05:
        return take(1, key_kind::end);
    case 0x15:
        return take(1, key_kind::clear);
    case 0x04:
        return take(1, key_kind::ctrl_d);
    case 0x1a:
        return take(1, key_kind::end_of_input); // Ctrl+Z in a script, as everywhere
    default:
        break;
    }
    if (b < 0x20)
        return take(1, key_kind::ignored);
    if (b >= 0x80 && c.encoding == text_encoding::utf8) {
        // A letter of several bytes: wait for the rest of it when it is still to come.
        std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        have(at + n - 1);
        return take(char_length(c, c.in, at), key_kind::text);
    }
    return take(1, key_kind::text);
}

struct edit_state {
    std::string line;       // the typed bytes
    std::size_t cursor = 0; // a byte offset at a character's start
    std::size_t start = 0;  // the column where the line begins, after the prompt
    std::size_t row = 0;    // rows the terminal's cursor stands below the line's first row
};

std::size_t previous_char(const console &c, const std::string &line, std::size_t i) {
    std::size_t back = 1;
    // A UTF-8 letter ends at i when a sequence of its length starts where it begins.
    for (std::size_t n = 2; n <= 4 && n <= i && c.encoding == text_encoding::utf8; ++n)
        if (utf8_sequence_length(std::string_view(line).substr(i - n, n)) == n)
            back = n;
    return i - back;
}

// Shows the line as it stands, through the same filter as words, and puts the
// terminal's cursor where the editing cursor is. A line wider than the terminal wraps.
void redraw(console &c, edit_state &e) {
    const auto width = static_cast<std::size_t>(std::max(c.terminal.columns, 1));
    std::string shown, before;
    append_visible(shown, e.line, c.encoding);
    append_visible(before, std::string_view(e.line).substr(0, e.cursor), c.encoding);
    const std::size_t total = e.start + cells(c, shown), at = e.start + cells(c, before);
    if (e.row > 0)
        c.out += "\x1b[" + std::to_string(e.row) + "A";
    c.out += '\r';
    if (e.start > 0)
        c.out += "\x1b[" + std::to_string(e.start) + "C";
    c.out += erase_below;
    c.out += shown;
    // A line that ends exactly at the right margin leaves the cursor waiting there for
    // the next character: move it to the next row, where the arithmetic below has it.
    if (total > e.start && total % width == 0)
        c.out += "\r\n";
    const std::size_t end_row = total / width, row = at / width, column = at % width;
    if (end_row > row)
        c.out += "\x1b[" + std::to_string(end_row - row) + "A";
    c.out += '\r';
    if (column > 0)
        c.out += "\x1b[" + std::to_string(column) + "C";
    e.row = row;
    flush(c);
    if (!c.terminal.screen_from_top)
        update_handover(c, e.row);
}

// Reads a line on the terminal, editing it as the Windows console does. Keys typed
// while the program was not reading are shown at once, as already typed.
std::optional<std::string> edit_line(console &c) {
    flush(c);
    edit_state e;
    auto prompt_end = [&] {
        return cells(c, last_line(c.terminal.screen)) %
               static_cast<std::size_t>(std::max(c.terminal.columns, 1));
    };
    e.start = prompt_end();
    std::size_t recalled = c.terminal.history.size();
    std::string newest; // the line being typed, kept while earlier ones are shown
    bool dirty = false;
    for (;;) {
        if (dirty && c.in_pos == c.in.size()) {
            redraw(c, e);
            dirty = false;
        }
        const key k = next_key(c);
        const std::size_t old_cursor = e.cursor;
        const std::string old_line = e.line;
        switch (k.kind) {
        case key_kind::screen:
            if (handle_screen_event(c) == platform::screen_event::continued)
                e.row = 0;
            e.start = prompt_end();
            dirty = true;
            continue;
        case key_kind::end_of_input:
            if (e.line.empty()) {
                flush(c);
                return std::nullopt;
            }
            [[fallthrough]]; // the end of the input ends a last line that has text
        case key_kind::enter: {
            e.cursor = e.line.size();
            redraw(c, e);
            std::string shown;
            append_visible(shown, e.line, c.encoding);
            c.terminal.screen += shown;
            c.terminal.screen += '\n';
            c.out += '\n';
            flush(c);
            if (!c.terminal.screen_from_top)
                update_handover(c);
            c.terminal.history.push_back(e.line);
            return e.line;
        }
        case key_kind::ctrl_d:
            if (e.line.empty()) {
                flush(c);
                return std::nullopt;
            }
            break;
        case key_kind::text:
            e.line.insert(e.cursor, k.bytes);
            e.cursor += k.bytes.size();
            break;
        case key_kind::left:
            if (e.cursor > 0)
                e.cursor = previous_char(c, e.line, e.cursor);
            break;
        case key_kind::right:
            if (e.cursor < e.line.size())
                e.cursor += char_length(c, e.line, e.cursor);
            break;
        case key_kind::home:
            e.cursor = 0;
            break;
        case key_kind::end:
            e.cursor = e.line.size();
            break;
        case key_kind::backspace:
            if (e.cursor > 0) {
                std::size_t from = previous_char(c, e.line, e.cursor);
                e.line.erase(from, e.cursor - from);
                e.cursor = from;
            }
            break;
        case key_kind::del:
            if (e.cursor < e.line.size())
                e.line.erase(e.cursor, char_length(c, e.line, e.cursor));
            break;
        case key_kind::clear:
            e.line.clear();
            e.cursor = 0;
            break;
        case key_kind::up:
        case key_kind::down:
            if (k.kind == key_kind::up ? recalled == 0 : recalled == c.terminal.history.size())
                break;
            if (recalled == c.terminal.history.size())
                newest = e.line;
            recalled += k.kind == key_kind::up ? -1 : 1;
            e.line = recalled == c.terminal.history.size() ? newest : c.terminal.history[recalled];
            e.cursor = e.line.size();
            break;
        case key_kind::ignored:
            break;
        }
        dirty |= e.cursor != old_cursor || e.line != old_line;
    }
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

// Waits for one key (all its bytes) at the key prompt, repainting after a Ctrl+Z, then
// takes whatever else was typed, so that nothing is left for the shell.
void wait_for_key(console &c) {
    for (;;) {
        key k = next_key(c);
        if (k.kind != key_kind::screen)
            break;
        handle_screen_event(c);
    }
    c.in.erase(0, c.in_pos);
    c.in_pos = 0;
    while (c.in_pos == c.in.size() && pull_input(c, 0) > 0)
        c.in_pos = c.in.size();
}

} // namespace

console make_recording_console(std::string script, text_encoding encoding) {
    console c;
    c.form = console_form::recording;
    c.encoding = encoding;
    c.recording.emplace();
    c.recording->script = std::move(script);
    return c;
}

void set_title(console &c, std::string_view title) {
    std::string text;
    if (c.encoding == text_encoding::utf8)
        append_cp852_as_utf8(text, title);
    else
        text = title;
    switch (c.form) {
    case console_form::recording:
        write_marker(c, "title " + text);
        break;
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
        update_handover(c);
        break;
    case console_form::plain:
        break;
    }
}

void set_scheme(console &c, colour_scheme scheme) {
    bool changed = scheme != c.terminal.scheme;
    c.terminal.scheme = scheme;
    switch (c.form) {
    case console_form::recording:
        write_marker(c, std::string("color ") + std::string(codes_of(scheme).attribute));
        break;
    case console_form::windows:
        run_windows_command(c, std::string("color ") + std::string(codes_of(scheme).attribute));
        break;
    case console_form::terminal:
        if (!c.terminal.colour)
            break;
        c.out += codes_of(scheme).sequence;
        // Recolour what is already shown, as the Windows console does: repaint the
        // text since the last clear in the new colours. Before the first clear the text
        // above belongs to the shell: only the window below the cursor is painted.
        if (!c.terminal.screen_from_top) {
            c.out += erase_below;
        } else if (changed && !c.terminal.screen.empty()) {
            c.out += erase_all;
            c.out += c.terminal.screen;
        }
        flush(c);
        break;
    case console_form::plain:
        break;
    }
}

void clear_screen(console &c) {
    switch (c.form) {
    case console_form::recording:
        write_marker(c, "cls");
        break;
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
    case console_form::recording:
        write_marker(c, "pause");
        return;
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
    if (c.form == console_form::recording) {
        write_marker(c, "sleep " + std::to_string(ms));
        c.recording->clock_ms += ms;
        return;
    }
    flush(c);
    // After a Ctrl+Z the screen is repainted at once, then the rest of the time slept.
    for (std::uint32_t left = ms; (left = platform::sleep(left)) != 0;)
        handle_screen_event(c);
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
    if (!ended_by_lf && line.empty()) {
        if (c.form == console_form::recording)
            c.recording->record += "{EOF}";
        return std::nullopt;
    }
    // In the terminal form the line came from elsewhere (a file, a pipe): nothing of
    // it was shown, so nothing of it is repainted.
    if (c.form == console_form::recording) {
        c.recording->record += "{" + line + "}\n";
        c.recording->clock_ms += c.recording->typing_ms;
    }
    return line;
}

void keep_after_exit(console &c) {
    if (c.form == console_form::terminal)
        c.terminal.kept = c.terminal.screen;
}

std::uint64_t now_ms(console &c) {
    if (c.form == console_form::recording)
        return c.recording->clock_ms;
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
