// What the POSIX files of the platform share among themselves.
#pragma once

#include "text/cp852.hpp"

namespace kestrino::platform {

// The encoding the terminal shows, from the locale (posix_locale.cpp). It also sets
// LC_CTYPE to a UTF-8 locale where it can, for the widths of characters.
text_encoding console_encoding();

} // namespace kestrino::platform
