// Where the bytes that cut the text into entries stand in a block of 64 bytes, as bit
// masks: bit k is set when byte k of the block is that byte. Through these masks the
// lines are found with a few instructions a block and one short step a line, with no
// search started and stopped for each line's end and for its comma.
//
// The vector forms (SSE2 on x86-64, NEON on 64-bit ARM) and the portable one give the
// same masks; the portable form is compiled everywhere, so that tests compare them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KESTRINO_MARKS_SSE2 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define KESTRINO_MARKS_NEON 1
#endif

namespace kestrino {

struct line_marks {
    std::uint64_t lf;    // '\n': ends a line
    std::uint64_t comma; // ',': the first one in a line splits it
    std::uint64_t cr;    // '\r': right before a LF, belongs to the line end
};

namespace detail {

// The bytes of an 8-byte word equal to `c`, as 8 bits, byte 0 in bit 0. The sum
// below marks exactly the zero bytes of w ^ c (bit 7 of each); the multiplication
// gathers those eight bits into the top byte, none of its partial sums reaching it.
inline std::uint32_t word_mask(std::uint64_t w, unsigned char c) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t x = w ^ (0x0101010101010101ull * c);
    const std::uint64_t zero = ~(((x & low7) + low7) | x | low7);
    return static_cast<std::uint32_t>(((zero >> 7) * 0x0102040810204080ull) >> 56);
}

inline std::uint64_t load_le64(const unsigned char *p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int k = 0; k < 8; ++k)
            swapped |= ((w >> (8 * k)) & 0xFF) << (56 - 8 * k);
        w = swapped;
    }
    return w;
}

} // namespace detail

// The marks of the 64 bytes at p, eight bytes at a time in ordinary registers.
inline line_marks mark_block_portable(const unsigned char *p) {
    line_marks m{0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        const std::uint64_t w = detail::load_le64(p + 8 * k);
        m.lf |= std::uint64_t{detail::word_mask(w, '\n')} << (8 * k);
        m.comma |= std::uint64_t{detail::word_mask(w, ',')} << (8 * k);
        m.cr |= std::uint64_t{detail::word_mask(w, '\r')} << (8 * k);
    }
    return m;
}

// The marks of the 64 bytes at p, with vector compares where the machine has them.
inline line_marks mark_block(const unsigned char *p) {
#if defined(KESTRINO_MARKS_SSE2)
    const __m128i lf = _mm_set1_epi8('\n'), comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r');
    line_marks m{0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        auto bits = [&](__m128i c) {
            return std::uint64_t{
                       static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)))}
                   << (16 * k);
        };
        m.lf |= bits(lf);
        m.comma |= bits(comma);
        m.cr |= bits(cr);
    }
    return m;
#elif defined(KESTRINO_MARKS_NEON)
    const uint8x16_t v0 = vld1q_u8(p), v1 = vld1q_u8(p + 16), v2 = vld1q_u8(p + 32),
                     v3 = vld1q_u8(p + 48);
    // Each compared lane keeps its own bit of a byte; three pairwise sums then pack
    // the 64 lanes, in order, into 64 bits.
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    auto bits = [&](unsigned char c) {
        const uint8x16_t b = vdupq_n_u8(c);
        const uint8x16_t t0 = vandq_u8(vceqq_u8(v0, b), weights),
                         t1 = vandq_u8(vceqq_u8(v1, b), weights),
                         t2 = vandq_u8(vceqq_u8(v2, b), weights),
                         t3 = vandq_u8(vceqq_u8(v3, b), weights);
        uint8x16_t sum = vpaddq_u8(vpaddq_u8(t0, t1), vpaddq_u8(t2, t3));
        sum = vpaddq_u8(sum, sum);
        return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
    };
    return {bits('\n'), bits(','), bits('\r')};
#else
    return mark_block_portable(p);
#endif
}

} // namespace kestrino
