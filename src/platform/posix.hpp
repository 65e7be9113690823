// What the POSIX files of the platform share among themselves.
#pragma once

#include "text/cp852.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrino::platform {

// The encoding the terminal shows, from the locale (posix_locale.cpp). It also sets
// LC_CTYPE to a UTF-8 locale where it can, for the widths of characters.
text_encoding console_encoding();

// Whether console_encoding found code page 852 (false before it is called).
bool speaks_cp852();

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
