// The target prompt: how many answers in a row must be right.
#pragma once

#include "console/console.hpp"
#include "shared/quiz_state.hpp"

#include <cstdint>
#include <string_view>

namespace kestrino {

// The number at the start of a typed line, as the C runtime's atoi reads it: leading
// white space, one optional sign, digits up to the first non-digit; 0 without digits.
// Values beyond 32 bits saturate to INT32_MAX or INT32_MIN.
std::int32_t parse_target(std::string_view text);

// Asks until a value of at least 1 is typed and stores it in `state.q`.
// Returns false when the input ends first.
bool ask_target(console &c, quiz_state &state);

} // namespace kestrino
