// The line editor. Output to the terminal, besides the typed text shown through the
// same filter as words:
//   ESC [ n A / n C   cursor n rows up / n columns right
//   ESC [ J           erase from the cursor to the end of the display
//   CR, CR LF         cursor to the start of its row, of the next row
// It knows only the rows of its own line, counted from the prompt's end.
#include "console/line_editor.hpp"

#include "console/cells.hpp"
#include "console/console_detail.hpp"
#include "text/cp852.hpp"
#include "text/shown.hpp"

#include <string_view>

namespace kestrino {

using namespace detail;

namespace {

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
    screen,
    signal // one of the terminal's signal keys
};

struct key {
    key_kind kind;
    std::string_view bytes;                                        // for text: the character typed
    platform::key_signal signal = platform::key_signal::interrupt; // for a signal key
};

// The key of the sequence ESC [ `final` (ESC O `final` reads the same).
key_kind key_of_final(char final) {
    switch (final) {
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

// The key of a whole control sequence ESC [ ... final.
key_kind csi_key(std::string_view seq) {
    if (seq.size() == 3)
        return key_of_final(seq[2]);
    if (seq == "\x1b[1~" || seq == "\x1b[7~")
        return key_kind::home;
    if (seq == "\x1b[4~" || seq == "\x1b[8~")
        return key_kind::end;
    if (seq == "\x1b[3~")
        return key_kind::del;
    return key_kind::ignored;
}

// The letters that follow ESC O in the keys terminals send that way: the arrows, Home,
// End, keypad Enter and F1 to F4.
bool is_ss3_final(char ch) {
    return std::string_view("ABCDFHMPQRS").find(ch) != std::string_view::npos;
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
    // Makes sure byte `i` is there; false when it does not come. A screen event meanwhile
    // waits: the rest of a key is not taken for keys of their own.
    auto have = [&](std::size_t i) {
        while (i >= c.in.size())
            if (pull_input(c, piece_ms, false) <= 0)
                return false;
        return true;
    };
    const std::size_t at = c.in_pos;
    const auto b = static_cast<unsigned char>(c.in[at]);
    auto take = [&](std::size_t n, key_kind kind) {
        c.in_pos = at + n;
        return key{kind, std::string_view(c.in).substr(at, n)};
    };
    // The terminal's signal keys first, whatever else their bytes would mean.
    if (const std::optional<platform::key_signal> signal = signal_of_key(c, c.in[at])) {
        key k = take(1, key_kind::signal);
        k.signal = *signal;
        return k;
    }
    if (b == 0x1b) {
        // Esc, typed fast before another key or typed ahead with it, stays a key of its
        // own: only a sequence that a terminal sends for a key is read as one.
        if (!have(at + 1))
            return take(1, key_kind::clear);
        const char second = c.in[at + 1];
        if (second == 'O') {
            if (have(at + 2) && is_ss3_final(c.in[at + 2]))
                return take(3, key_of_final(c.in[at + 2]));
            return take(1, key_kind::clear);
        }
        if (second != '[')
            return take(1, key_kind::clear);
        // A control sequence: parameter and intermediate bytes (0x20..0x3F), then a
        // final byte (0x40..0x7E). Any other byte breaks it off and is a key of its own.
        for (std::size_t i = at + 2;; ++i) {
            if (!have(i))
                return take(i - at, key_kind::ignored);
            const auto ch = static_cast<unsigned char>(c.in[i]);
            if (ch >= 0x40 && ch <= 0x7e) {
                key k = take(i + 1 - at, key_kind::ignored);
                k.kind = csi_key(k.bytes);
                return k;
            }
            if (ch < 0x20 || ch > 0x3f)
                return take(i - at, key_kind::ignored);
        }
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
        // Ctrl+Z in a script ends the input, as everywhere: nothing after it is read.
        c.in_pos = c.in.size();
        c.in_ended = true;
        return {key_kind::end_of_input, {}};
    default:
        break;
    }
    if (b < 0x20 && b != '\t') // a Tab is typed into the line, shown as ^I
        return take(1, key_kind::ignored);
    if (b >= 0x80) {
        // A letter of several bytes: wait for the rest of it when it is still to come.
        std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        have(at + n - 1);
        return take(char_length(c.in, at), key_kind::text);
    }
    return take(1, key_kind::text);
}

struct edit_state {
    std::string line;       // the typed bytes
    std::size_t cursor = 0; // a byte offset at a character's start
    std::size_t start = 0;  // the column where the line begins, after the prompt
    std::size_t row = 0;    // rows the terminal's cursor stands below the line's first row
    // The prompt filled its last row exactly, and the cursor was moved to the next row.
    bool prompt_off_margin = false;
};

// Where `shown` leaves the cursor, written at `from` on this terminal.
place advance_on(const console &c, place from, std::string_view shown) {
    return advance(from, shown, width(c), c.terminal.own_codeset);
}

// Where the terminal's cursor is shown for a place: text that ends exactly at the right
// margin leaves the cursor waiting there, and the next character goes to the next row.
place settled(const console &c, place p) {
    return p.column >= width(c) ? place{p.row + 1, 0} : p;
}

// Puts the line's start after the prompt, the screen text's last line, which the cursor
// stands right after. A prompt that fills its row exactly leaves the cursor waiting at
// the margin: the line starts on the next row, and the cursor is moved there.
void start_after_prompt(console &c, edit_state &e) {
    const place end = advance_on(c, {}, last_line(c.terminal.screen));
    e.prompt_off_margin = end.column >= width(c);
    if (e.prompt_off_margin)
        c.out += "\r\n";
    e.start = settled(c, end).column;
    e.row = 0;
}

// Shows the line as it stands, through the same filter as words, and puts the
// terminal's cursor where the editing cursor is. A line wider than the terminal wraps,
// a character of two cells that does not fit at the end of a row on the next row.
// Returns whether the shown line ends at the start of a row it moved to (it filled its
// last row exactly, or it is empty after such a prompt).
bool redraw(console &c, edit_state &e) {
    std::string shown, before;
    append_visible(shown, e.line, text_encoding::utf8);
    append_visible(before, std::string_view(e.line).substr(0, e.cursor), text_encoding::utf8);
    if (e.row > 0)
        c.out += "\x1b[" + std::to_string(e.row) + "A";
    c.out += '\r';
    if (e.start > 0)
        c.out += "\x1b[" + std::to_string(e.start) + "C";
    c.out += "\x1b[J"; // erase from the cursor to the end of the display
    c.out += shown;
    place end = advance_on(c, {0, e.start}, shown);
    bool off_margin = e.prompt_off_margin && shown.empty();
    if (!shown.empty() && end.column >= width(c)) {
        c.out += "\r\n"; // off the margin, as the editor counts it
        off_margin = true;
    }
    end = settled(c, end);
    // The cursor stands where the next character goes: on the next row when it does
    // not fit in what is left of this one.
    place at = advance_on(c, {0, e.start}, before);
    if (e.cursor < e.line.size()) {
        std::string next;
        append_visible(next,
                       std::string_view(e.line).substr(e.cursor, char_length(e.line, e.cursor)),
                       text_encoding::utf8);
        const place after =
            advance_on(c, at, std::string_view(next).substr(0, char_length(next, 0)));
        if (after.row > at.row)
            at = {after.row, 0};
    }
    at = settled(c, at);
    if (end.row > at.row)
        c.out += "\x1b[" + std::to_string(end.row - at.row) + "A";
    c.out += '\r';
    if (at.column > 0)
        c.out += "\x1b[" + std::to_string(at.column) + "C";
    e.row = at.row;
    flush(c);
    return off_margin;
}

} // namespace

std::optional<std::string> edit_line(console &c) {
    edit_state e;
    start_after_prompt(c, e);
    flush(c);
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
        case key_kind::signal:
            // After a resize, or once the program goes on after a stop, the window has
            // been painted again from the top, the prompt last; the line is shown again
            // after it.
            if (k.kind == key_kind::screen ? handle_screen_event(c) != platform::screen_event::none
                                           : act_on_signal_key(c, k.signal)) {
                start_after_prompt(c, e);
                flush(c);
                dirty = true;
            }
            continue;
        case key_kind::end_of_input:
            if (e.line.empty()) {
                flush(c);
                return std::nullopt;
            }
            [[fallthrough]]; // the end of the input ends a last line that has text
        case key_kind::enter: {
            e.cursor = e.line.size();
            if (!redraw(c, e))
                c.out += '\n'; // unless the line's end moved the cursor to a new row already
            append_visible(c.terminal.screen, e.line, text_encoding::utf8);
            c.terminal.screen += '\n';
            flush(c);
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
                e.cursor = char_before(e.line, e.cursor);
            break;
        case key_kind::right:
            if (e.cursor < e.line.size())
                e.cursor += char_length(e.line, e.cursor);
            break;
        case key_kind::home:
            e.cursor = 0;
            break;
        case key_kind::end:
            e.cursor = e.line.size();
            break;
        case key_kind::backspace:
            if (e.cursor > 0) {
                std::size_t from = char_before(e.line, e.cursor);
                e.line.erase(from, e.cursor - from);
                e.cursor = from;
            }
            break;
        case key_kind::del:
            if (e.cursor < e.line.size())
                e.line.erase(e.cursor, char_length(e.line, e.cursor));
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

void wait_for_key(console &c) {
    for (;;) {
        key k = next_key(c);
        if (k.kind == key_kind::screen)
            handle_screen_event(c); // the cursor ends after the key prompt
        else if (k.kind == key_kind::signal)
            act_on_signal_key(c, k.signal); // and waits on after a stop
        else
            break;
    }
    c.in.erase(0, c.in_pos);
    c.in_pos = 0;
    while (c.in_pos == c.in.size() && pull_input(c, 0, false) > 0)
        c.in_pos = c.in.size();
}

} // namespace kestrino
