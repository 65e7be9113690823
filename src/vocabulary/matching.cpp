#include "vocabulary/matching.hpp"

#include <algorithm>

namespace kestrino {

namespace {

// Asks for the cache line at `p` to be fetched, where the compiler can say so.
inline void prefetch(const char *p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

std::size_t half1_size(const entry &e) {
    return e.comma - e.start;
}

std::size_t half2_size(const entry &e) {
    return e.end - (has_comma(e) ? e.comma + 1 : e.start);
}

} // namespace

bool is_accepted(const vocabulary &v, std::int32_t which, std::int32_t ask,
                 std::string_view answer) {
    const std::string_view w = shown_word(v, which, ask);
    // Entry z passes when (half1 = w and half2 = answer) or (half2 = w and half1 = answer).
    // The side lengths, taken from the entry alone, rule out almost every entry before
    // its text is read.
    // A chunk of entries is sifted first, its candidates listed without a branch; then
    // the text of all of them is fetched together, so that their cache misses overlap
    // instead of queueing, and only then compared.
    if (answer.size() > UINT32_MAX)
        return false; // no side is that long
    // Both lengths of an entry as one number, to be compared once for each direction.
    auto key = [](std::uint64_t h1, std::uint64_t h2) { return h1 | h2 << 32; };
    const std::uint64_t forward = key(w.size(), answer.size()),
                        backward = key(answer.size(), w.size());
    const entry *entries = v.entries.get();
    const auto n = static_cast<std::size_t>(v.numoflines);
    constexpr std::size_t chunk = 1024;
    std::uint32_t candidates[chunk];
    for (std::size_t base = 0; base < n; base += chunk) {
        const std::size_t count = std::min(chunk, n - base);
        std::size_t found = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const entry &e = entries[base + k];
            const std::uint64_t lengths = key(half1_size(e), half2_size(e));
            candidates[found] = static_cast<std::uint32_t>(base + k);
            found += (lengths == forward) | (lengths == backward);
        }
        for (std::size_t i = 0; i < found; ++i)
            prefetch(text(v) + entries[candidates[i]].start);
        for (std::size_t i = 0; i < found; ++i) {
            const auto z = static_cast<std::int32_t>(candidates[i]);
            if ((half1(v, z) == w && half2(v, z) == answer) ||
                (half2(v, z) == w && half1(v, z) == answer))
                return true;
        }
    }
    return false;
}

void print_accepted(console &c, const vocabulary &v, std::int32_t which, std::int32_t ask) {
    const std::string_view w = shown_word(v, which, ask);
    auto list = [&](std::string_view word) {
        write_text(c, " - ");
        write_word(c, word);
        end_line(c);
    };
    // Pass 1: the opposite side of every entry whose shown side is w; pass 2: the shown
    // side of every entry whose opposite side is w.
    for (int pass = 0; pass < 2; ++pass) {
        const bool w_in_half1 = (which == 0) == (pass == 0);
        for (std::int32_t z = 0; z < v.numoflines; ++z) {
            const entry &e = v.entries[static_cast<std::size_t>(z)];
            if (w_in_half1 ? half1_size(e) == w.size() && half1(v, z) == w
                           : half2_size(e) == w.size() && half2(v, z) == w)
                list(w_in_half1 ? half2(v, z) : half1(v, z));
        }
    }
}

} // namespace kestrino
