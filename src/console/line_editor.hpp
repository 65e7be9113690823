// The line editor of the terminal form: used when the input is the terminal, which is
// then in non-canonical mode without echo, so the program reads keys and shows the line
// itself, as the Windows console does for its programs.
//
// Keys (ESC [ and ESC O sequences as xterm sends them):
//   Left ESC [ D, Right ESC [ C, Up ESC [ A, Down ESC [ B (also ESC O for ESC [)
//   Home ESC [ H, ESC O H, ESC [ 1 ~, ESC [ 7 ~, Ctrl+A
//   End ESC [ F, ESC O F, ESC [ 4 ~, ESC [ 8 ~, Ctrl+E
//   Delete ESC [ 3 ~; Backspace DEL or BS
//   Esc and Ctrl+U clear the line; Enter is CR, LF or CR LF; Ctrl+D on an empty line
//   ends the input, as does a 0x1A byte.
//   The terminal's signal keys (Ctrl+C, Ctrl+\, Ctrl+Z, or whatever it has) act at once:
//   the terminal is handed back and the signal sent; after a stop the line is shown
//   again as it was.
// Esc is a key of its own unless the next byte makes one of those sequences: ESC [
// followed by a whole control sequence, or ESC O followed by the letter of a key. Every
// other control sequence and control character is read whole and ignored, except a
// Tab, which is typed into the line like a letter (and shown as ^I).
#pragma once

#include "console/console.hpp"

#include <optional>
#include <string>

namespace kestrino {

// Reads one line, letting the user edit it. Keys typed while the program was not
// reading are shown at once, as already typed; a resize or a continue after Ctrl+Z
// repaints the window. Returns nothing once the input has ended (end of input, or
// Ctrl+D on an empty line); a last line with text is returned first.
std::optional<std::string> edit_line(console &c);

// Waits for one key (all its bytes), then takes whatever else has been typed, so that
// nothing is left for the shell. Repaints on a resize or a continue meanwhile.
void wait_for_key(console &c);

} // namespace kestrino
