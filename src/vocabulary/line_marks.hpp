// Where the bytes that cut the text into entries stand in a block of 64 bytes, and which
// bytes may belong to UTF-8 characters, as bit masks: bit k is set when byte k of the
// block is that kind of byte. Through these masks the lines are found, split and told
// UTF-8 or single-byte with a few instructions a block and one short step a line, with
// no search started and stopped for each line's end, its comma or its characters.
//
// The vector forms (SSE2 on every x86-64, AVX2 where the processor has it, NEON on 64-bit
// ARM) and the portable one give the same masks; the portable form is compiled
// everywhere, so that tests compare them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KESTRINO_MARKS_SSE2 1
#define KESTRINO_MARKS_AVX2 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define KESTRINO_MARKS_NEON 1
#endif

namespace kestrino {

struct line_marks {
    std::uint64_t lf;    // '\n': ends a line
    std::uint64_t comma; // ',': the first one in a line splits it
    std::uint64_t cr;    // '\r': right before a LF, belongs to the line end
    std::uint64_t high;  // 0x80..0xFF: not ASCII
    // Set only where `high` is: 0x80..0xBF, a continuation byte; 0xC2..0xDF, the first
    // byte of a character of two bytes. Every other byte from 0x80 (C0, C1, E0..FF)
    // begins a longer character or none.
    std::uint64_t cont;
    std::uint64_t lead2;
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

// Bit 7 of each byte of w, as 8 bits, byte 0 in bit 0.
inline std::uint32_t top_bits(std::uint64_t w) {
    return static_cast<std::uint32_t>(
        (((w & 0x8080808080808080ull) >> 7) * 0x0102040810204080ull) >> 56);
}

// Every build is for a little-endian processor (x86-64, 64-bit ARM): byte 0 is the low byte.
inline std::uint64_t load_le64(const unsigned char *p) {
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

} // namespace detail

// The marks of the 64 bytes at p, eight bytes at a time in ordinary registers.
inline line_marks mark_block_portable(const unsigned char *p) {
    line_marks m{0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        const std::uint64_t w = detail::load_le64(p + 8 * k);
        const int at = 8 * k;
        m.lf |= std::uint64_t{detail::word_mask(w, '\n')} << at;
        m.comma |= std::uint64_t{detail::word_mask(w, ',')} << at;
        m.cr |= std::uint64_t{detail::word_mask(w, '\r')} << at;
        // Each bit of a byte moved up to bit 7 by a shift of the word: a byte's own bit,
        // whatever the byte below it holds.
        const std::uint64_t b6 = w << 1, b5 = w << 2;
        const std::uint64_t low_four = (w << 3) | (w << 4) | (w << 5) | (w << 6); // bits 4..1
        m.high |= std::uint64_t{detail::top_bits(w)} << at;
        m.cont |= std::uint64_t{detail::top_bits(w & ~b6)} << at;
        // 110xxxxx, but not 1100000x (C0, C1: never in UTF-8).
        m.lead2 |= std::uint64_t{detail::top_bits(w & b6 & ~b5 & low_four)} << at;
    }
    return m;
}

// The marks of the 64 bytes at p, with vector compares where the machine has them.
inline line_marks mark_block(const unsigned char *p) {
#if defined(KESTRINO_MARKS_SSE2)
    const __m128i lf = _mm_set1_epi8('\n'), comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r');
    line_marks m{0, 0, 0, 0, 0, 0};
    __m128i v[4];
    // The 16 bits of a compare, as an unsigned number: no sign to extend.
    auto bits = [](__m128i x, int k) {
        return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(x))} << (16 * k);
    };
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        m.lf |= bits(_mm_cmpeq_epi8(v[k], lf), k);
        m.comma |= bits(_mm_cmpeq_epi8(v[k], comma), k);
        m.cr |= bits(_mm_cmpeq_epi8(v[k], cr), k);
        m.high |= bits(v[k], k);
    }
    if (m.high == 0)
        return m; // plain ASCII: no character to look into
    // Signed compares: 0x80..0xBF are -128..-65, 0xC2..0xDF are -62..-33.
    const __m128i below_c0 = _mm_set1_epi8(-64), above_c1 = _mm_set1_epi8(-63),
                  below_e0 = _mm_set1_epi8(-32);
    for (int k = 0; k < 4; ++k) {
        m.cont |= bits(_mm_cmplt_epi8(v[k], below_c0), k);
        m.lead2 |=
            bits(_mm_and_si128(_mm_cmpgt_epi8(v[k], above_c1), _mm_cmplt_epi8(v[k], below_e0)), k);
    }
    return m;
#elif defined(KESTRINO_MARKS_NEON)
    const uint8x16_t v[4] = {vld1q_u8(p), vld1q_u8(p + 16), vld1q_u8(p + 32), vld1q_u8(p + 48)};
    // Each compared lane keeps its own bit of a byte; three pairwise sums then pack
    // the 64 lanes, in order, into 64 bits.
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    auto pack = [&](uint8x16_t t0, uint8x16_t t1, uint8x16_t t2, uint8x16_t t3) {
        uint8x16_t sum = vpaddq_u8(vpaddq_u8(vandq_u8(t0, weights), vandq_u8(t1, weights)),
                                   vpaddq_u8(vandq_u8(t2, weights), vandq_u8(t3, weights)));
        sum = vpaddq_u8(sum, sum);
        return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
    };
    auto equal = [&](unsigned char c) {
        const uint8x16_t b = vdupq_n_u8(c);
        return pack(vceqq_u8(v[0], b), vceqq_u8(v[1], b), vceqq_u8(v[2], b), vceqq_u8(v[3], b));
    };
    // The bytes from `lo` to `lo + count - 1`, with one unsigned compare each.
    auto in_range = [&](unsigned char lo, unsigned char count) {
        const uint8x16_t l = vdupq_n_u8(lo), n = vdupq_n_u8(count);
        return pack(vcltq_u8(vsubq_u8(v[0], l), n), vcltq_u8(vsubq_u8(v[1], l), n),
                    vcltq_u8(vsubq_u8(v[2], l), n), vcltq_u8(vsubq_u8(v[3], l), n));
    };
    line_marks m{equal('\n'), equal(','), equal('\r'), in_range(0x80, 0x80), 0, 0};
    if (m.high != 0) {
        m.cont = in_range(0x80, 0x40);
        m.lead2 = in_range(0xC2, 0x1E);
    }
    return m;
#else
    return mark_block_portable(p);
#endif
}

#if defined(KESTRINO_MARKS_AVX2)
namespace detail {

// The 64 bits of two compares of 32 bytes. (Functions rather than lambdas: a lambda
// would not be built for AVX2.)
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t bits_avx2(__m256i x, __m256i y) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(x))} |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(y))} << 32;
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t equal_avx2(__m256i a, __m256i b,
                                                                            char c) {
    const __m256i x = _mm256_set1_epi8(c);
    return bits_avx2(_mm256_cmpeq_epi8(a, x), _mm256_cmpeq_epi8(b, x));
}

// 0xC2..0xDF, by signed compares (-62..-33).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i lead2_avx2(__m256i x) {
    return _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(-63)),
                            _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), x));
}

} // namespace detail

// The marks of the 64 bytes at p in two halves of 32, for processors with AVX2 (the
// caller checks): half the instructions of the SSE2 form. Inlined only into code built
// for AVX2 (which flattens its calls into itself).
[[gnu::target("avx2")]] inline line_marks mark_block_avx2(const unsigned char *p) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)),
                  b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
    line_marks m{detail::equal_avx2(a, b, '\n'),
                 detail::equal_avx2(a, b, ','),
                 detail::equal_avx2(a, b, '\r'),
                 detail::bits_avx2(a, b),
                 0,
                 0};
    if (m.high == 0)
        return m;
    // 0x80..0xBF: signed, below -64.
    const __m256i below_c0 = _mm256_set1_epi8(-64);
    m.cont = detail::bits_avx2(_mm256_cmpgt_epi8(below_c0, a), _mm256_cmpgt_epi8(below_c0, b));
    m.lead2 = detail::bits_avx2(detail::lead2_avx2(a), detail::lead2_avx2(b));
    return m;
}
#endif

// The marks of the 64 bytes at p in the `wide` form (AVX2; elsewhere as mark_block),
// for processors that have it (see wide_scan_available). A function of its own, built
// for those instructions, for the tests.
line_marks mark_block_wide(const unsigned char *p);

} // namespace kestrino
