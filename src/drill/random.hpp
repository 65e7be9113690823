// Random draws for the drill: one generator for the whole run, uniform draws.
#pragma once

#include <cstdint>
#include <random>

namespace kestrino {

using drill_random = std::mt19937;

// A uniform draw from 0 .. n-1 (n >= 1). Rejection sampling over the engine's 32-bit
// output, so the draws for a seed are the same with every standard library.
inline std::uint32_t draw_below(drill_random &rng, std::uint32_t n) {
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % n; // a multiple of n, or 0 for n = 1
    for (;;) {
        std::uint32_t x = static_cast<std::uint32_t>(rng());
        if (limit == 0 || x < limit)
            return x % n;
    }
}

} // namespace kestrino
