// The drill's time in Polish words: "42 sekundy", "1 minuta 23 sekundy", "22 minuty 5 sekund".
#pragma once

#include "console/console.hpp"

#include <cstdint>

namespace kestrino {

// Writes the time between two readings of the steady clock (milliseconds), whole
// seconds alone below one minute, then ends the line. A negative time counts as 0.
void elapsed_words(console &c, std::int64_t begin, std::int64_t end);

} // namespace kestrino
