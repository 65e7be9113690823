// The counters of one drill, shared by the drill and its summary: the driver owns the
// one record, the target prompt sets q, the turns count, the summary reads it.
#pragma once

#include <cstdint>

namespace kestrino {

struct quiz_state {
    std::int32_t q = 0;     // target: answers in a row that must be right
    std::int32_t sc = 0;    // current run of right answers
    std::int32_t pop = 0;   // right answers in all
    std::int32_t bad = 0;   // wrong answers in all
    std::int64_t begin = 0; // steady clock, milliseconds, when the questions start
    std::int64_t end = 0;   // and when the last one has been answered
};

} // namespace kestrino
