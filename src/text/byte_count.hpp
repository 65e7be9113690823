// Sums a small weight over every byte of a text, fast: a flat loop over blocks of up
// to 32 767 bytes into a 16-bit sum, which compilers turn into vector code, where a
// sum into a 64-bit total would widen every byte and run at a fraction of the speed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kestrino {

// The sum of weight(b) over the bytes b of [p, p + n); each weight is 0, 1 or 2.
template <class Weight> std::size_t count_bytes(const char *p, std::size_t n, Weight weight) {
    constexpr std::size_t most = 32767; // 32 767 x 2 fits 16 bits
    std::size_t total = 0;
    while (n > 0) {
        const std::size_t block = std::min(n, most);
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < block; ++i)
            sum = static_cast<std::uint16_t>(sum + weight(static_cast<unsigned char>(p[i])));
        total += sum;
        p += block;
        n -= block;
    }
    return total;
}

} // namespace kestrino
