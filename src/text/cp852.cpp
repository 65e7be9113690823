#include "text/cp852.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kestrino {

namespace {

// The UTF-8 form of each byte 0x80..0xFF: its length, then up to three bytes.
struct utf8_form {
    unsigned char size;
    char bytes[3];
};

constexpr utf8_form utf8_of(char32_t cp) {
    if (cp < 0x800)
        return {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
    return {3,
            {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
             static_cast<char>(0x80 | (cp & 0x3F))}};
}

constexpr std::array<utf8_form, 128> high_forms = [] {
    std::array<utf8_form, 128> forms{};
    for (unsigned i = 0; i < 128; ++i)
        forms[i] = utf8_of(cp852_high[i]);
    return forms;
}();

// The UTF-8 form of every byte as four bytes to store at once, and its length.
struct utf8_spill {
    std::array<std::uint32_t, 256> bytes;
    std::array<unsigned char, 256> size;
};

constexpr utf8_spill spill_forms = [] {
    utf8_spill forms{};
    for (unsigned b = 0; b < 256; ++b) {
        const utf8_form f =
            b < 0x80 ? utf8_form{1, {static_cast<char>(b), 0, 0}} : high_forms[b - 0x80];
        std::uint32_t word = 0;
        for (unsigned k = 0; k < f.size; ++k) // first byte lowest, as memory holds it
            word |= std::uint32_t{static_cast<unsigned char>(f.bytes[k])} << (8 * k);
        forms.bytes[b] = word;
        forms.size[b] = f.size;
    }
    return forms;
}();

// 1 for each byte whose UTF-8 form takes three bytes.
constexpr std::array<unsigned char, 256> three_byte_forms = [] {
    std::array<unsigned char, 256> three{};
    for (unsigned i = 0; i < 128; ++i)
        three[0x80 + i] = high_forms[i].size == 3;
    return three;
}();

// Eight bytes of text at once, to skip runs of ASCII.
constexpr std::uint64_t high_bits = 0x8080808080808080;

std::uint64_t load8(const char *p) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

} // namespace

void append_cp852_as_utf8(std::string &out, std::string_view cp852) {
    const std::size_t start = out.size();
    out.resize(start + cp852_as_utf8_size(cp852));
    write_cp852_as_utf8(out.data() + start, cp852);
}

std::size_t cp852_as_utf8_size(std::string_view cp852) {
    // Each byte from 0x80 takes one byte more, and the table's few three-byte
    // characters one more still.
    std::size_t size = cp852.size();
    for (unsigned char b : cp852)
        size += (b >> 7) + three_byte_forms[b];
    return size;
}

char *write_cp852_as_utf8(char *out, std::string_view cp852) {
    // Byte by byte, each byte read before its output is written: the output may reach
    // the byte just read, never one still to be read.
    for (unsigned char b : cp852) {
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            continue;
        }
        const utf8_form &form = high_forms[b - 0x80];
        out[0] = form.bytes[0];
        out[1] = form.bytes[1];
        if (form.size == 3)
            out[2] = form.bytes[2];
        out += form.size;
    }
    return out;
}

char *write_cp852_as_utf8_spilling(char *out, std::string_view cp852) {
    for (unsigned char b : cp852) {
        std::uint32_t word = spill_forms.bytes[b];
        if constexpr (std::endian::native == std::endian::big)
            word = (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
        std::memcpy(out, &word, sizeof word);
        out += spill_forms.size[b];
    }
    return out;
}

std::size_t utf8_sequence_length(std::string_view s) {
    if (s.empty())
        return 0;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b = at(0);
    if (b < 0x80)
        return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            lo = 0xA0; // overlong
        if (b == 0xED)
            hi = 0x9F; // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90; // overlong
        if (b == 0xF4)
            hi = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < n || at(1) < lo || at(1) > hi)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((at(i) & 0xC0) != 0x80)
            return 0;
    return n;
}

namespace {

// The high bit of every byte of `x` that is zero.
std::uint64_t zero_bytes(std::uint64_t x) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    return ~(((x & low7) + low7) | x | low7);
}

} // namespace

bool is_valid_utf8(std::string_view s) {
    const char *p = s.data();
    const char *const end = p + s.size();
    // Eight bytes at a time while they hold only ASCII and two-byte characters (all of
    // Polish): then each lead byte 110xxxxx (not C0 or C1, which are overlong) must be
    // followed by exactly the continuation bytes 10xxxxxx there are. Marks are the high
    // bit of each byte; `pending` marks a lead byte ending the previous eight.
    std::uint64_t pending = 0;
    while (end - p >= 8) {
        std::uint64_t w = load8(p);
        if constexpr (std::endian::native == std::endian::big) {
            std::uint64_t r = 0;
            for (int i = 0; i < 8; ++i, w >>= 8)
                r = (r << 8) | (w & 0xFF);
            w = r;
        }
        const std::uint64_t high = w & high_bits, bit6 = (w << 1) & high_bits,
                            bit5 = (w << 2) & high_bits;
        const std::uint64_t lead2 = high & bit6 & ~bit5, continuation = high & ~bit6;
        const std::uint64_t longer = high & bit6 & bit5; // leads of three or four bytes
        const std::uint64_t overlong = lead2 & zero_bytes(w & 0x1E1E1E1E1E1E1E1E);
        if ((longer | overlong) == 0) {
            if (continuation != ((lead2 << 8) | pending))
                return false;
            pending = lead2 >> 56;
            p += 8;
            continue;
        }
        // A longer character (or a fault) among these eight: decode them one by one,
        // starting at the lead byte left pending, if any.
        if (pending)
            --p;
        pending = 0;
        for (const char *stop = p + 8; p < stop && p < end;) {
            std::size_t n = utf8_sequence_length({p, static_cast<std::size_t>(end - p)});
            if (n == 0)
                return false;
            p += n;
        }
    }
    if (pending)
        --p;
    while (p < end) {
        std::size_t n = utf8_sequence_length({p, static_cast<std::size_t>(end - p)});
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

} // namespace kestrino
