#include "vocabulary/matching.hpp"

#include <cstring>

namespace kestrino {

namespace {

bool same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

bool is_accepted(const vocabulary &v, std::int32_t which, std::int32_t ask,
                 std::string_view answer) {
    std::string_view w = shown_word(v, which, ask);
    const auto w_size = w.size(), a_size = answer.size();
    const side_lengths *lengths = v.lengths.data();
    // Entry z passes when (half1 = w and half2 = answer) or (half2 = w and half1 = answer);
    // the lengths decide most entries without touching their bytes.
    for (std::int32_t z = 0; z < v.numoflines; ++z) {
        const side_lengths l = lengths[z];
        if (l.half1 == w_size && l.half2 == a_size && same(half1(v, z), w) &&
            same(half2(v, z), answer))
            return true;
        if (l.half2 == w_size && l.half1 == a_size && same(half2(v, z), w) &&
            same(half1(v, z), answer))
            return true;
    }
    return false;
}

void print_accepted(console &c, const vocabulary &v, std::int32_t which, std::int32_t ask) {
    std::string_view w = shown_word(v, which, ask);
    auto shown = which == 0 ? half1 : half2;
    auto opposite = which == 0 ? half2 : half1;
    auto list = [&](std::string_view word) {
        write_text(c, " - ");
        write_word(c, word);
        end_line(c);
    };
    for (std::int32_t z = 0; z < v.numoflines; ++z)
        if (same(shown(v, z), w))
            list(opposite(v, z));
    for (std::int32_t z = 0; z < v.numoflines; ++z)
        if (same(opposite(v, z), w))
            list(shown(v, z));
}

} // namespace kestrino
