// Console operations for every form. Nothing here calls the operating system directly:
// that goes through platform.hpp.
//
// Escape sequences used by the terminal form:
//   ESC [ 22 ; 0 t        save the window and icon title on the terminal's title stack
//   ESC [ 23 ; 0 t        restore the title saved by the sequence above
//   ESC ] 2 ; text BEL    set the window title
//   ESC [ 0 ; 9x ; 40 m   select colours: 92 light green, 91 light red, 93 light yellow,
//                         each on black (40); ESC [ 0 m puts the terminal's own back
//   ESC [ H               cursor to the top left
//   ESC [ 2 J             erase the display (painted in the current background)
//   ESC [ 3 J             erase the scrollback
#include "console/console.hpp"

#include "platform/platform.hpp"
#include "text/cp852.hpp"

#include <chrono>
#include <cstring>

namespace kestrino {

namespace {

constexpr cp852_literal pause_prompt{u8"Aby kontynuować, naciśnij dowolny klawisz . . ."};

constexpr std::string_view sgr(colour_scheme s) {
    switch (s) {
    case colour_scheme::alert:
        return "\x1b[0;91;40m";
    case colour_scheme::result:
        return "\x1b[0;93;40m";
    case colour_scheme::normal:
        break;
    }
    return "\x1b[0;92;40m";
}

constexpr std::string_view erase_all = "\x1b[H\x1b[2J\x1b[3J";

void flush(console &c) {
    if (c.out.empty())
        return;
    if (c.captured)
        c.record += c.out;
    else
        platform::write_out(c.out);
    c.out.clear();
}

// Text shown by the dialogue, also kept for a repaint in the terminal form.
void show(console &c, std::string_view bytes) {
    c.out += bytes;
    if (c.form == console_form::terminal)
        c.screen += bytes;
}

void mark(console &c, std::string_view marker) {
    c.out += '<';
    c.out += marker;
    c.out += '>';
    flush(c);
}

// Makes sure unread input is in `c.in`; false once the input has ended.
bool fill_input(console &c) {
    if (c.in_pos < c.in.size())
        return true;
    c.in.clear();
    c.in_pos = 0;
    if (c.in_ended)
        return false;
    if (c.captured) {
        c.in.swap(c.script);
        c.in_ended = true;
        return !c.in.empty();
    }
    char buffer[4096];
    std::size_t n = platform::read_in(buffer, sizeof buffer);
    if (n == 0) {
        c.in_ended = true;
        return false;
    }
    c.in.assign(buffer, n);
    return true;
}

void run_windows_command(console &c, std::string_view command) {
    flush(c);
    platform::run_command(command);
}

} // namespace

std::string_view scheme_attribute(colour_scheme s) {
    switch (s) {
    case colour_scheme::alert:
        return "0c";
    case colour_scheme::result:
        return "0e";
    case colour_scheme::normal:
        break;
    }
    return "0a";
}

console make_recording_console(std::string script, text_encoding encoding) {
    console c;
    c.form = console_form::recording;
    c.encoding = encoding;
    c.captured = true;
    c.script = std::move(script);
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
        mark(c, "title " + text);
        break;
    case console_form::windows:
        run_windows_command(c, "title " + text);
        break;
    case console_form::terminal:
        if (!c.title_saved) {
            c.out += "\x1b[22;0t";
            c.title_saved = true;
            if (!c.captured)
                platform::arm_title_restore();
        }
        c.out += "\x1b]2;" + text + "\x07";
        flush(c);
        break;
    case console_form::plain:
        break;
    }
}

void set_scheme(console &c, colour_scheme scheme) {
    bool changed = scheme != c.scheme;
    c.scheme = scheme;
    switch (c.form) {
    case console_form::recording:
        mark(c, std::string("color ") + std::string(scheme_attribute(scheme)));
        break;
    case console_form::windows:
        run_windows_command(c, std::string("color ") + std::string(scheme_attribute(scheme)));
        break;
    case console_form::terminal:
        if (!c.colour)
            break;
        c.out += sgr(scheme);
        // Recolour what is already shown, as the Windows console does: repaint the
        // text since the last clear in the new colours.
        if (changed && c.screen_from_top && !c.screen.empty()) {
            c.out += "\x1b[H\x1b[2J";
            c.out += c.screen;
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
        mark(c, "cls");
        break;
    case console_form::windows:
        run_windows_command(c, "cls");
        break;
    case console_form::terminal:
        c.out += erase_all;
        c.screen.clear();
        c.screen_from_top = true;
        flush(c);
        break;
    case console_form::plain:
        break;
    }
}

void pause_for_key(console &c) {
    switch (c.form) {
    case console_form::recording:
        mark(c, "pause");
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
    if (c.in_pos < c.in.size())
        ++c.in_pos; // a key typed ahead counts
    else if (c.form == console_form::terminal && c.stdin_is_tty && !c.captured)
        platform::read_key();
    else if (fill_input(c))
        ++c.in_pos;
    end_line(c);
}

void sleep_ms(console &c, std::uint32_t ms) {
    if (c.form == console_form::recording) {
        mark(c, "sleep " + std::to_string(ms));
        c.clock_ms += ms;
        return;
    }
    flush(c);
    platform::sleep(ms);
}

void write_text(console &c, std::string_view cp852) {
    if (c.encoding == text_encoding::utf8) {
        std::string text;
        append_cp852_as_utf8(text, cp852);
        show(c, text);
    } else {
        show(c, cp852);
    }
}

void write_word(console &c, std::string_view word) {
    if (c.form == console_form::windows) {
        show(c, word);
        return;
    }
    std::string text;
    append_visible(text, word, c.encoding);
    show(c, text);
}

void end_line(console &c) {
    show(c, "\n");
    flush(c);
}

std::optional<std::string> read_line(console &c) {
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
            c.record += "{EOF}";
        return std::nullopt;
    }
    if (c.form == console_form::recording) {
        c.record += "{" + line + "}\n";
        c.clock_ms += c.typing_ms;
    } else if (c.form == console_form::terminal) {
        c.screen += line; // echoed by the terminal
        c.screen += '\n';
    }
    return line;
}

std::uint64_t now_ms(console &c) {
    if (c.form == console_form::recording)
        return c.clock_ms;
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
