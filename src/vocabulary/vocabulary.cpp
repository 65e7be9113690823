#include "vocabulary/vocabulary.hpp"

#include "platform/platform.hpp"
#include "text/byte_count.hpp"
#include "vocabulary/line_marks.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace kestrino {

namespace {

// The end of a line whose LF stands at `lf`: a CR right before it belongs to the line end.
std::size_t before_line_end(const char *text, std::size_t begin, std::size_t lf) {
    return lf > begin && text[lf - 1] == '\r' ? lf - 1 : lf;
}

const char *find(const char *from, const char *to, char c) {
    return static_cast<const char *>(std::memchr(from, c, static_cast<std::size_t>(to - from)));
}

// A stretch of the text, as offsets.
struct byte_range {
    std::size_t begin, end;
};

// Where half2, from `half2` to the line's end `end`, is cut: 99999 bytes of the file in.
// A line converted from code page 852 took one file byte for each character.
const char *cut_half2(const char *half2, const char *end, bool converted) {
    if (static_cast<std::size_t>(end - half2) <= half2_limit)
        return end;
    if (!converted)
        return half2 + half2_limit;
    const char *cut = half2;
    for (std::size_t n = 0; n < half2_limit && cut < end; ++n)
        cut += utf8_sequence_length({cut, static_cast<std::size_t>(end - cut)});
    return cut;
}

// Where the right side from `half2` to `end` ends, once it is longer than the cut:
// 99999 bytes of the file in. Rare, so it asks only then whether the line was
// converted; `converted`: the converted stretches, in order.
std::uint32_t long_half2_end(const char *p, std::uint32_t half2, std::uint32_t end,
                             const std::vector<byte_range> &converted) {
    auto after = std::upper_bound(converted.begin(), converted.end(), std::size_t{half2},
                                  [](std::size_t o, const byte_range &r) { return o < r.begin; });
    const bool is_converted = after != converted.begin() && half2 < std::prev(after)->end;
    return static_cast<std::uint32_t>(cut_half2(p + half2, p + end, is_converted) - p);
}

// Cuts the text into entries: one a line, split at the line's first comma. `converted`:
// the stretches of the text converted from code page 852, in order.
//
// The text is taken 64 bytes at a time as bit masks of its line feeds, commas and
// carriage returns (see line_marks.hpp); each line feed in a block's mask ends an
// entry. `comma` holds the first comma of the line being read once one is seen, in
// this block before the line feed or in an earlier block.
load_status index_text(vocabulary &v, std::uint64_t max_lines,
                       const std::vector<byte_range> &converted) {
    const char *const p = text(v);
    const std::uint64_t lines =
        std::uint64_t{1} + count_bytes(p, v.text_size, [](unsigned char b) { return b == '\n'; });
    // Offsets are 32-bit.
    if (lines > max_lines || lines > INT32_MAX || v.text_size >= UINT32_MAX)
        return load_status::too_large;
    v.entries = make_large_array<entry>(static_cast<std::size_t>(lines));
    v.numoflines = static_cast<std::int32_t>(lines);

    const auto *const u = reinterpret_cast<const unsigned char *>(p);
    const auto size = static_cast<std::uint32_t>(v.text_size);
    constexpr std::uint32_t none = UINT32_MAX; // no comma seen yet
    entry *e = v.entries.get();
    std::uint32_t begin = 0, comma = none;
    std::uint64_t cr_before = 0; // the last block's last byte was a CR, as bit 0
    // An entry from `begin` to the line end `end`.
    auto entry_to = [&](std::uint32_t end) {
        const std::uint32_t split = std::min(comma, end);
        const std::uint32_t half2 = split < end ? split + 1 : begin;
        const std::uint32_t half2_end =
            end - half2 <= half2_limit ? end : long_half2_end(p, half2, end, converted);
        return entry{begin, split, half2_end};
    };
    unsigned char last[64] = {}; // the last bytes, padded with bytes that mark nothing
    for (std::uint32_t base = 0;; base += 64) {
        const bool whole = size - base >= 64;
        if (!whole && size > base)
            std::memcpy(last, u + base, size - base);
        const line_marks m = mark_block(whole ? u + base : last);
        // A CR right before a LF, as a mask: bit k set when byte k - 1 is a CR.
        const std::uint64_t cr_ahead = m.cr << 1 | cr_before;
        cr_before = m.cr >> 63;
        std::uint64_t commas = m.comma;
        for (std::uint64_t lfs = m.lf; lfs != 0; lfs &= lfs - 1) {
            const std::uint64_t upto = lfs ^ (lfs - 1); // bits up to this line feed
            const auto bit = static_cast<std::uint32_t>(std::countr_zero(lfs));
            if (const std::uint64_t c = commas & upto; c != 0)
                comma = std::min(comma, base + static_cast<std::uint32_t>(std::countr_zero(c)));
            // A CR right before the LF is part of the line end.
            *e++ = entry_to(base + bit - static_cast<std::uint32_t>((cr_ahead >> bit) & 1));
            begin = base + bit + 1;
            comma = none;
            commas &= ~upto;
        }
        if (commas != 0)
            comma = std::min(comma, base + static_cast<std::uint32_t>(std::countr_zero(commas)));
        if (!whole)
            break;
    }
    *e = entry_to(size); // the last line, which no LF ends
    return load_status::loaded;
}

// Whether a whole UTF-8 sequence of two, three or four bytes ends at u[i]: a lead byte
// (C2..DF, E0..EF or F0..F4) followed by as many continuation bytes (80..BF) as it
// asks for, overlongs and surrogates aside. A line holding none is plain ASCII or not
// UTF-8 at all. Written without branches, for vector code; i is at least 3.
inline unsigned char sequence_ends_at(const unsigned char *u, std::size_t i) {
    auto in = [](unsigned char b, unsigned char lo, unsigned char hi) -> unsigned char {
        return static_cast<unsigned char>(b - lo) <= static_cast<unsigned char>(hi - lo);
    };
    const unsigned char c0 = in(u[i], 0x80, 0xBF), c1 = in(u[i - 1], 0x80, 0xBF),
                        c2 = in(u[i - 2], 0x80, 0xBF);
    return static_cast<unsigned char>((in(u[i - 1], 0xC2, 0xDF) & c0) |
                                      (in(u[i - 2], 0xE0, 0xEF) & c1 & c0) |
                                      (in(u[i - 3], 0xF0, 0xF4) & c2 & c1 & c0));
}

// The same for any i from 1: the first bytes of the text have fewer bytes before them.
bool sequence_ends_near(const unsigned char *u, std::size_t i) {
    if (i >= 3)
        return sequence_ends_at(u, i);
    const unsigned char padded[4] = {0, i == 2 ? u[0] : static_cast<unsigned char>(0), u[i - 1],
                                     u[i]};
    return sequence_ends_at(padded, 3);
}

// The stretches of an invalid UTF-8 text to read as code page 852: every line that is
// not valid UTF-8, with the lines of plain ASCII (which convert to themselves), so that
// only the valid UTF-8 lines that hold more than ASCII break them. Each line's encoding
// is decided once, and a line is decoded only when a UTF-8 sequence of several bytes
// ends in it; those are looked for 64 bytes at a time, in a loop the compiler turns
// into vector code. A code page 852 file has few of them.
std::vector<byte_range> lines_to_convert(const char *text, std::size_t size) {
    const auto *u = reinterpret_cast<const unsigned char *>(text);
    std::vector<byte_range> ranges;
    std::size_t from = 0; // where the stretch being gathered begins
    constexpr std::size_t block = 64;
    for (std::size_t i = 1; i < size;) { // i: the last byte of a possible sequence
        if (i >= 3 && size - i >= block) {
            // Each place's answer is kept, so that a block with a sequence in it
            // leads straight to the first one.
            unsigned char ends[block];
            unsigned char any = 0;
            for (std::size_t k = 0; k < block; ++k) {
                ends[k] = sequence_ends_at(u, i + k);
                any |= ends[k];
            }
            if (!any) {
                i += block;
                continue;
            }
            i += static_cast<std::size_t>(
                static_cast<const unsigned char *>(std::memchr(ends, 1, block)) - ends);
        } else { // the first bytes and the last block, place by place
            for (const std::size_t stop = std::min(size, i + block);
                 i < stop && !sequence_ends_near(u, i);)
                ++i;
            if (i == size || !sequence_ends_near(u, i))
                continue;
        }
        // The line holding the end of the sequence, decided whole.
        std::size_t begin = i;
        while (begin > 0 && text[begin - 1] != '\n')
            --begin;
        const char *lf = find(text + i, text + size, '\n');
        const std::size_t next = lf ? static_cast<std::size_t>(lf - text) + 1 : size;
        if (is_valid_utf8({text + begin, next - begin})) {
            if (begin > from)
                ranges.push_back({from, begin});
            from = next;
        }
        i = next + 1; // a sequence never takes in a LF
    }
    if (from < size)
        ranges.push_back({from, size});
    return ranges;
}

// Puts the text into UTF-8 for a UTF-8 console: each line that is valid UTF-8 stays as
// it is, each other line is read as code page 852 and converted, each stretch of them in
// one call. Returns the converted stretches, as offsets into the new text.
load_status convert_lines(vocabulary &v, std::vector<byte_range> &converted) {
    const char *const src = text(v);
    converted = lines_to_convert(src, v.text_size);
    std::size_t growth = 0, high = 0;
    for (const byte_range &r : converted) {
        const std::string_view stretch(src + r.begin, r.end - r.begin);
        growth += cp852_as_utf8_size(stretch) - stretch.size();
    }
    const std::size_t size = v.text_size + growth;
    if (size >= UINT32_MAX)
        return load_status::too_large;

    // The UTF-8 text ends where the code page 852 text ends, in the room before it when
    // there is enough: written front to back, it never overtakes what is still to be read.
    large_array<char> fresh;
    std::size_t out_offset = 0;
    if (growth <= v.text_offset)
        out_offset = v.text_offset - growth;
    else
        fresh = make_large_array<char>(size + 3); // 3: see write_cp852_as_utf8_spilling
    char *const out = fresh ? fresh.get() : v.memory.get() + out_offset;

    // In place, the output of a byte stands as many bytes before it as the conversion
    // has still to add from there on. The faster writer stores four bytes for each
    // byte, so it may run while that is at least three: up to and including the third
    // code page 852 letter from the end. The rest is written a byte at a time.
    std::size_t fast_until = fresh ? size : 0;
    for (auto r = converted.rbegin(); !fresh && r != converted.rend() && high < 3; ++r)
        for (std::size_t i = r->end; i-- > r->begin && high < 3;)
            if (static_cast<unsigned char>(src[i]) >= 0x80 && ++high == 3)
                fast_until = i + 1;

    // Source text before `done` has been written; for text after it, output offset =
    // source offset + `shift`.
    std::size_t done = 0, shift = 0;
    for (byte_range &r : converted) {
        std::memmove(out + done + shift, src + done, r.begin - done); // UTF-8 lines as they are
        const std::size_t fast = std::clamp(fast_until, r.begin, r.end);
        char *end =
            write_cp852_as_utf8_spilling(out + r.begin + shift, {src + r.begin, fast - r.begin});
        end = write_cp852_as_utf8(end, {src + fast, r.end - fast});
        r.begin += shift;
        shift = static_cast<std::size_t>(end - out) - r.end;
        r.end += shift;
        done = r.end - shift;
    }
    std::memmove(out + done + shift, src + done, v.text_size - done);

    if (fresh)
        v.memory = std::move(fresh);
    v.text_offset = out_offset;
    v.text_size = size;
    return load_status::loaded;
}

// Makes the table of the text in `v.memory` for a console showing `encoding`.
load_status build(vocabulary &v, text_encoding encoding, std::uint64_t max_lines) {
    // A 0x1A ends the text, as in Windows text mode.
    if (const char *eof = find(text(v), text(v) + v.text_size, '\x1a'))
        v.text_size = static_cast<std::size_t>(eof - text(v));
    std::vector<byte_range> converted;
    if (encoding == text_encoding::utf8) {
        // On a UTF-8 console a UTF-8 byte-order mark at the very start tells the
        // encoding; it is not part of the first word.
        constexpr std::string_view bom = "\xEF\xBB\xBF";
        if (std::string_view(text(v), v.text_size).starts_with(bom)) {
            v.text_offset += bom.size();
            v.text_size -= bom.size();
        }
        if (!is_valid_utf8({text(v), v.text_size}))
            if (load_status status = convert_lines(v, converted); status != load_status::loaded)
                return status;
    }
    return index_text(v, max_lines, converted);
}

} // namespace

std::string_view line(const vocabulary &v, std::int32_t z) {
    const auto i = static_cast<std::size_t>(z);
    const entry &e = v.entries[i];
    std::size_t end = v.text_size;
    if (!has_comma(e))
        end = e.comma;
    else if (z + 1 < v.numoflines)
        end = before_line_end(text(v), e.start, v.entries[i + 1].start - 1);
    return {text(v) + e.start, end - e.start};
}

load_status parse_vocabulary(std::string_view bytes, vocabulary &out, text_encoding encoding,
                             std::uint64_t max_lines) {
    out = vocabulary{};
    out.memory = make_large_array<char>(bytes.size());
    std::memcpy(out.memory.get(), bytes.data(), bytes.size());
    out.text_size = bytes.size();
    return build(out, encoding, max_lines);
}

load_status load_vocabulary(vocabulary &out, text_encoding encoding) {
    // On a UTF-8 console a code page 852 file is converted in place, each byte into at
    // most three: the text is read into the end of a block three times its size. The
    // room before it is never touched unless it is needed, so it takes no memory.
    const std::size_t spare = encoding == text_encoding::utf8 ? 2 : 0;
    out = vocabulary{};
    auto room = [&](std::size_t capacity, std::size_t kept) {
        if (capacity > SIZE_MAX / (spare + 1))
            throw std::bad_alloc();
        large_array<char> old = std::move(out.memory);
        const char *read = old ? old.get() + out.text_offset : nullptr;
        out.memory = make_large_array<char>(capacity * (spare + 1));
        out.text_offset = capacity * spare;
        if (kept > 0)
            std::memcpy(out.memory.get() + out.text_offset, read, kept);
        return out.memory.get() + out.text_offset;
    };
    const std::optional<std::size_t> size = platform::read_file("dane.txt", room);
    if (!size)
        return load_status::cannot_open;
    out.text_size = *size;
    return build(out, encoding, INT32_MAX);
}

} // namespace kestrino
