// Which typed answers a question accepts: every entry that has the shown word on one
// side and the answer on the other, in either direction, counts. Both operations scan
// every entry on every call; there is no index.
#pragma once

#include "console/console.hpp"
#include "vocabulary/vocabulary.hpp"

#include <cstdint>
#include <string_view>

namespace kestrino {

// The word shown for entry `ask`: half1 when `which` is 0, half2 when it is 1, as the
// file has it (in the encoding of line `ask`).
inline std::string_view shown_word(const vocabulary &v, std::int32_t which, std::int32_t ask) {
    return which == 0 ? half1(v, ask) : half2(v, ask);
}

// True when some entry links the shown word with `answer` (UTF-8, as typed): the same
// bytes once each word is in UTF-8.
bool is_accepted(const vocabulary &v, std::int32_t which, std::int32_t ask,
                 std::string_view answer);

// Lists every accepted answer as a line " - word": first the opposite side of each
// entry whose shown side is the word, then the shown side of each entry whose opposite
// side is the word. Nothing is sorted or merged.
void print_accepted(console &c, const vocabulary &v, std::int32_t which, std::int32_t ask);

} // namespace kestrino
