// The console operations: everything the dialogue does on the text console goes through
// these functions, never through std::cout or std::cin.
//
// One plain record, in one of three forms chosen once at start-up:
//   plain     - pipes, files, TERM=dumb: the dialogue's text alone, no escape sequences;
//   terminal  - an xterm-like terminal: title, colours and clearing as escape sequences,
//               the whole dialogue on the alternate screen, and (when the input is the
//               terminal too) a line editor of its own;
//   windows   - the Windows console: "title", "color", "cls" and "pause" run by the
//               command interpreter; text in UTF-8, which the platform hands to the
//               console as Unicode, or to a redirected stream as code page 852.
//
// Who writes to the terminal, and when. The console decides all that the terminal shows:
// the dialogue's text, its colours, the title, the screen it draws on, and the bytes
// that take the terminal (the title saved, the alternate screen entered), hand it back
// (the same undone) and take it again after a stop. It writes only from the program's
// own flow, through platform::write_out; its first write takes the terminal. From then
// on the platform holds the hand-back and resume bytes (set_terminal_handover), which is
// all it keeps of the screen, and writes on its own only those: the hand-back from a
// signal's handler or at exit, the resume bytes when the program, continued in the
// terminal's foreground, next reads or writes. Nothing is written from the background.
// What happened meanwhile (a resize, a continue) comes back as a screen event, and the
// console paints its own screen again.
//
// The console works in UTF-8; where the console itself speaks code page 852, the platform
// converts at its edge. Text passed to write_text is code page 852 (the messages) and is
// converted as it is written. Vocabulary words go through write_word, which converts a
// code page 852 or 1250 word and makes control characters visible.
#pragma once

#include "platform/platform.hpp"
#include "text/cp852.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrino {

enum class colour_scheme { normal, alert, result };

enum class console_form { plain, terminal, windows };

// What the terminal form keeps. The whole dialogue runs on the terminal's alternate
// screen, from the first byte written to the hand-back, so the user's own screen and
// scrollback are never drawn on; the program knows only what it drew there. A terminal
// without an alternate screen is drawn on in place, as the Windows console is.
struct terminal_state {
    bool colour = true; // false with NO_COLOR: no colour sequences
    // How the alternate screen is entered and left: both empty when there is none.
    std::string enter_alternate = "\x1b[?1049h", leave_alternate = "\x1b[?1049l";
    bool title_stack = true;    // the title can be set, and the user's put back
    bool reverse_video = false; // the drill's screen in the terminal's reverse video mode
    // The terminal's signal keys, read as keys by the line editor (see platform.hpp).
    platform::signal_keys keys;
    // The dialogue text shown since the last clear, written again (from the top of the
    // window) when the scheme changes or the window is resized: the Windows console
    // recolours the whole window at once.
    std::string screen;
    bool taken = false;   // the title saved and the alternate screen entered
    bool painted = false; // the window has been painted in a scheme
    std::string title;    // as shown, for taking the terminal again after Ctrl+Z
    colour_scheme scheme = colour_scheme::normal;
    std::string kept;         // written on the user's screen after the hand-back
    bool line_editor = false; // read_line edits the line itself (input is the terminal)
    // The input is the terminal, but it refused the program's input mode: it edits and
    // echoes each line itself, so a line read was also shown.
    bool echoes_input = false;
    int columns = 80;
    bool own_codeset = false;         // the terminal speaks a codeset of its own (char_width)
    std::vector<std::string> history; // lines read so far, for Up and Down
};

struct console {
    console_form form = console_form::plain;
    terminal_state terminal;

    std::string out; // written but not yet flushed
    std::string in;  // read from the input stream but not yet used
    std::size_t in_pos = 0;
    bool in_ended = false; // the input stream has reported its end
};

// The process's own console: form, encoding and colour decided from the environment.
// On a terminal it arranges for the terminal to be restored on every way out.
console open_console();

// Puts the terminal back as it was found (colours, title, input mode). Safe to call twice.
void close_console(console &c);

// Shows `title` (code page 852) as the window title.
void set_title(console &c, std::string_view title);

// Selects the colour scheme for the whole console, text already shown included.
void set_scheme(console &c, colour_scheme scheme);

// Empties the console; the scheme stays, the next text starts top left.
void clear_screen(console &c);

// Asks for a key and returns once one has been pressed (or the input has ended).
void pause_for_key(console &c);

// Blocks for `ms` milliseconds.
void sleep_ms(console &c, std::uint32_t ms);

// Writes code page 852 text, no line end.
void write_text(console &c, std::string_view cp852);

// Writes a vocabulary word whose bytes are in `encoding`, with control characters made
// visible, no line end.
void write_word(console &c, std::string_view word, text_encoding encoding);

// Ends the line and flushes everything written so far.
void end_line(console &c);

// Flushes the output, then reads one line without its line end (CR LF counts as LF).
// Returns nothing once the input has ended (end of file, or a 0x1A byte; in the line
// editor, Ctrl+D on an empty line).
std::optional<std::string> read_line(console &c);

// What is on the screen now (the text since the last clear) is written once more on the
// user's own screen after the program has handed it back, below what was kept before,
// in the terminal's own colours. (Drawn in place, it stays there anyway.)
void keep_after_exit(console &c);

// Milliseconds of a steady wall clock, for timing the drill.
std::uint64_t now_ms(console &c);

} // namespace kestrino
