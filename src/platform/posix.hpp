// What the POSIX files of the platform share among themselves.
#pragma once

#include "text/cp852.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrino::platform {

// The encoding the terminal shows, from the locale (posix_locale.cpp). It also sets
// LC_CTYPE to a UTF-8 locale where it can, for the widths of characters.
text_encoding console_encoding();

// Whether console_encoding found code page 852 (false before it is called).
bool speaks_cp852();

// A terminal in another codeset than UTF-8 and code page 852, converted by iconv at the
// edge (posix_codeset.cpp). console_encoding opens it; the console still sees UTF-8.
// Opens the converters to and from `codeset`; false, and none open, when iconv has none.
bool open_codeset(const char *codeset);
void close_codeset();
bool speaks_codeset();

// Appends the codeset's form of UTF-8 text: each character it lacks, and each malformed
// byte, as '?'.
void append_utf8_as_codeset(std::string &out, std::string_view utf8);

// Whether the codeset has the character (if not, it is written as '?').
bool codeset_holds(char32_t code_point);

// How many typed bytes to read at most so that their UTF-8 form fits in `room` bytes.
std::size_t codeset_read_size(std::size_t room);

// Writes the UTF-8 form of typed bytes at `out` and returns its end; `out` has room for
// codeset_read_size's bytes. A character the read cut off waits for the next call; a
// byte the codeset cannot hold comes as U+FFFD.
char *write_codeset_as_utf8(char *out, std::string_view bytes);

// At the end of the input: what waited, as U+FFFD for each byte (room for 40 bytes).
char *end_codeset_input(char *out);

// The sequences that enter and leave a terminal's alternate screen, from its terminfo
// entry (posix_terminfo.cpp); both empty when the terminal has none.
struct alternate_screen {
    std::string enter, leave;
};

// For the terminal named `term`: nothing when there is no entry for it, or none that
// can be read. Padding ($<5>) is left out: nothing here waits on a terminal.
std::optional<alternate_screen> terminfo_alternate_screen(const char *term);

// The two strings of a compiled entry's bytes, as they stand (padding included);
// nothing when the bytes are no entry.
std::optional<alternate_screen> parse_terminfo(std::string_view entry);

// A capability without its padding.
std::string without_padding(std::string_view capability);

} // namespace kestrino::platform
