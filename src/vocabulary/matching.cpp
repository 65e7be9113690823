#include "vocabulary/matching.hpp"

#include <algorithm>
#include <cstring>

namespace kestrino {

namespace {

bool same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

std::uint32_t pack(std::uint16_t h1, std::uint16_t h2) {
    return std::uint32_t{h1} | std::uint32_t{h2} << 16;
}

// The packed side lengths of entry z, without the no_comma mark.
std::uint32_t lengths_of(const side_codes &c) {
    return pack(c.half1, c.half2 & half2_escape);
}

} // namespace

bool is_accepted(const vocabulary &v, std::int32_t which, std::int32_t ask,
                 std::string_view answer) {
    std::string_view w = shown_word(v, which, ask);
    const auto n = static_cast<std::size_t>(v.numoflines);
    const side_codes *codes = v.codes.get();
    // Entry z passes when (half1 = w and half2 = answer) or (half2 = w and half1 = answer).
    // Its packed lengths rule out almost every entry without touching the text. A chunk
    // of entries is sifted by lengths first, then the text of the few candidates left
    // is fetched all at once, so their cache misses overlap instead of queueing.
    const std::uint32_t forward = pack(half1_code(w.size()), half2_code(answer.size()));
    const std::uint32_t backward = pack(half1_code(answer.size()), half2_code(w.size()));
    constexpr std::size_t block = 16, chunk = 2048;
    std::uint32_t candidates[chunk];
    for (std::size_t base = 0; base < n; base += chunk) {
        const std::size_t end = std::min(n, base + chunk);
        std::size_t found = 0;
        auto collect = [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                const std::uint32_t c = lengths_of(codes[k]);
                if (c == forward || c == backward)
                    candidates[found++] = static_cast<std::uint32_t>(k);
            }
        };
        std::size_t z = base;
        for (; z + block <= end; z += block) {
            bool hit = false;
            for (std::size_t k = 0; k < block; ++k) {
                const std::uint32_t c = lengths_of(codes[z + k]);
                hit |= (c == forward) | (c == backward);
            }
            if (hit)
                collect(z, z + block);
        }
        collect(z, end);
        for (std::size_t i = 0; i < found; ++i)
            __builtin_prefetch(v.text.get() + v.starts[candidates[i]]);
        for (std::size_t i = 0; i < found; ++i) {
            const auto e = static_cast<std::int32_t>(candidates[i]);
            if ((same(half1(v, e), w) && same(half2(v, e), answer)) ||
                (same(half2(v, e), w) && same(half1(v, e), answer)))
                return true;
        }
    }
    return false;
}

void print_accepted(console &c, const vocabulary &v, std::int32_t which, std::int32_t ask) {
    std::string_view w = shown_word(v, which, ask);
    const std::uint16_t w1 = half1_code(w.size()), w2 = half2_code(w.size());
    auto list = [&](std::string_view word) {
        write_text(c, " - ");
        write_word(c, word);
        end_line(c);
    };
    // Pass 1: the opposite side of every entry whose shown side is w; pass 2: the shown
    // side of every entry whose opposite side is w. The lengths are checked first.
    for (int pass = 0; pass < 2; ++pass) {
        const bool w_in_half1 = (which == 0) == (pass == 0);
        for (std::int32_t z = 0; z < v.numoflines; ++z) {
            const side_codes code = v.codes[static_cast<std::size_t>(z)];
            if (w_in_half1 ? code.half1 == w1 && same(half1(v, z), w)
                           : (code.half2 & half2_escape) == w2 && same(half2(v, z), w))
                list(w_in_half1 ? half2(v, z) : half1(v, z));
        }
    }
}

} // namespace kestrino
