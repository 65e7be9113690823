#include "vocabulary/vocabulary.hpp"

#include "platform/platform.hpp"
#include "text/single_byte.hpp"
#include "text/utf16.hpp"
#include "vocabulary/line_marks.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace kestrino {

namespace {

// The end of a line whose LF stands at `lf`: a CR right before it belongs to the line end.
std::size_t before_line_end(const char *text, std::size_t begin, std::size_t lf) {
    return lf > begin && text[lf - 1] == '\r' ? lf - 1 : lf;
}

const char *find(const char *from, const char *to, char c) {
    return static_cast<const char *>(std::memchr(from, c, static_cast<std::size_t>(to - from)));
}

constexpr std::uint32_t none = UINT32_MAX; // no comma, no such byte

// A line whose encoding is decided by decoding it, after the stretch of text it ends in:
// its entry, and where it ends.
struct line_to_decode {
    std::uint32_t z, end;
};

// The state of the one pass over the text between two blocks: where the next entry
// goes, and what is known of the line being read, which may go on in the next block.
struct scan_state {
    entry *next;
    std::uint32_t begin = 0, comma = none;
    // The line's errors before its first other byte from 0x80, and such bytes, seen in
    // the blocks before.
    std::uint64_t errors_seen = 0, others_seen = 0;
    // The last block's last byte, as bit 0: a CR, the first byte of a two-byte character.
    std::uint64_t cr_before = 0, lead_before = 0;
    std::uint32_t single_byte = 0; // entry_single_byte once a line has been marked so
};

// The marks of an entry with its half2 from `half2` to `end`.
[[gnu::always_inline]] inline std::uint32_t half2_marks(std::uint32_t half2, std::uint32_t end,
                                                        bool has_comma) {
    return std::min<std::uint32_t>(end - half2, half2_limit) | (has_comma ? entry_has_comma : 0);
}

// The lines that the 64 bytes at `block` (at offset `base` of the text `p`, `size` long)
// end, as entries; and what of the line going on is carried to the next block.
//
// A line is valid UTF-8 when its bytes from 0x80 are only continuation bytes, each
// right after the first byte of a two-byte character, and such first bytes, each right
// before a continuation byte: every byte where one of the two does not hold is an error,
// and one error makes the line single-byte. That is all of UTF-8 for Polish and every
// other alphabet of two-byte characters. A line that holds any other byte from 0x80 (the
// first byte of a longer character, or one that is never UTF-8) is single-byte when
// an error stands before that byte, when no continuation byte follows such a byte, or
// when no UTF-8 character starts at its first one; otherwise it is listed, and decoded
// whole after the stretch of text it ends in. A block without errors and without such
// bytes, as nearly every block of a UTF-8 file is, takes a shorter way.
//
// Nothing here calls a function, so that the loops keep their values in registers.
template <line_marks (*mark)(const unsigned char *)>
[[gnu::always_inline]] inline void scan_block(const unsigned char *block, std::uint32_t base,
                                              const char *p, std::uint32_t size, scan_state &s,
                                              line_to_decode *&listed, const entry *first) {
    const line_marks m = mark(block);
    // A CR right before a LF, as a mask: bit k set when byte k - 1 is a CR.
    const std::uint64_t cr_ahead = m.cr << 1 | s.cr_before;
    s.cr_before = m.cr >> 63;
    // Where UTF-8 breaks: a continuation byte without a first byte before it, or a first
    // byte without a continuation byte after it (the error then stands on the byte after,
    // the line's LF or the padding past the text's end included).
    const std::uint64_t errors = m.cont ^ (m.lead2 << 1 | s.lead_before);
    const std::uint64_t others = m.high & ~(m.cont | m.lead2);
    s.lead_before = m.lead2 >> 63;

    entry *e = s.next;
    std::uint32_t begin = s.begin, comma = s.comma;
    std::uint64_t commas = m.comma, lfs = m.lf;
    // The line that ends at the lowest bit of `lfs`, `upto` the bits up to it: its first
    // comma, one seen before or the first in this block where the bits of earlier lines
    // have been cleared (the block's end when there is none, which is past the line's
    // end); its end, a CR right before the LF left out; and its entry, with `marks`.
    auto line_end = [&](std::uint64_t upto) {
        const std::uint64_t c = commas & upto;
        commas ^= c;
        comma = std::min(
            comma, base + static_cast<std::uint32_t>(std::countr_zero(c | std::uint64_t{1} << 63)));
        const auto bit = static_cast<std::uint32_t>(std::countr_zero(lfs));
        return base + bit - static_cast<std::uint32_t>((cr_ahead >> bit) & 1);
    };
    auto add_entry = [&](std::uint32_t end, std::uint32_t marks) {
        const bool has = comma < end;
        *e++ =
            entry{begin, has ? comma : end, half2_marks(has ? comma + 1 : begin, end, has) | marks};
        begin = base + static_cast<std::uint32_t>(std::countr_zero(lfs)) + 1;
        comma = none;
    };
    if ((errors | others | s.errors_seen | s.others_seen) == 0) {
        for (; lfs != 0; lfs &= lfs - 1)
            add_entry(line_end(lfs ^ (lfs - 1)), 0);
    } else {
        // Which line each byte belongs to, for all lines of the block at once: a bit
        // added to the mask of the bytes that are no line feed carries up to the next
        // line feed and sets it (or past the block's end, where none follows).
        const std::uint64_t not_lf = ~m.lf;
        // The other bytes, and the block's start when the line going on had one: what
        // follows such a byte up to its line's end holds no sure error.
        const std::uint64_t from_other = others | (s.others_seen != 0 ? 1 : 0);
        const std::uint64_t reached = not_lf + from_other;
        // An other byte begins a character of more bytes or none: without a continuation
        // byte after it (in this block) it is an error wherever it stands, as in nearly
        // every line of code page 1250 (ć ę ń ó are E6 EA F1 F3).
        const std::uint64_t lone_other = others & ~(m.cont >> 1) & (~std::uint64_t{0} >> 1);
        const std::uint64_t sure = (errors & ~(reached ^ not_lf)) | lone_other;
        // The line feeds of lines with a sure error (one on the line feed itself is its
        // line's), and of lines with other bytes.
        std::uint64_t with_error = ((not_lf + (sure & not_lf)) | sure) & m.lf;
        if (s.errors_seen != 0)
            with_error |= m.lf & (~m.lf + 1); // the line going on had one: its line feed
        const std::uint64_t with_other = reached & m.lf;
        const bool carried_other = s.others_seen != 0;
        std::uint64_t done = 0; // the bits of the lines ended so far
        for (; lfs != 0; lfs &= lfs - 1) {
            const std::uint64_t upto = lfs ^ (lfs - 1);
            const std::uint32_t end = line_end(upto);
            const auto bit = static_cast<unsigned>(std::countr_zero(lfs));
            std::uint32_t marks = 0;
            if ((with_error >> bit) & 1) {
                marks = entry_single_byte;
            } else if ((with_other >> bit) & 1) {
                // No UTF-8 character at the line's first other byte (a single-byte
                // letter there, nearly always) settles it; otherwise the line is
                // decoded whole, after this stretch of text.
                const std::uint64_t o = others & upto & ~done;
                const std::uint32_t at =
                    base + static_cast<std::uint32_t>(std::countr_zero(o | std::uint64_t{1} << 63));
                if (!(done == 0 && carried_other) && utf8_sequence_length({p + at, size - at}) == 0)
                    marks = entry_single_byte;
                else
                    *listed++ = {static_cast<std::uint32_t>(e - first), end};
            }
            add_entry(end, marks);
            s.single_byte |= marks;
            done = upto;
        }
        // The rest of the block belongs to the line that goes on.
        if (done != 0)
            s.errors_seen = s.others_seen = 0;
        s.errors_seen |= sure & ~done;
        s.others_seen |= others & ~done;
    }
    if (commas != 0)
        comma = std::min(comma, base + static_cast<std::uint32_t>(std::countr_zero(commas)));
    s.next = e;
    s.begin = begin;
    s.comma = comma;
}

// How much text is read between two checks that the table has room: as many lines as
// it can end, at most one a byte.
constexpr std::uint32_t stretch_bytes = 8 * 1024;

// The entries, written one after another while the text is read; their number is known
// only at the end of the one pass over it, so the table grows when it may be too small.
struct entry_table {
    large_array<entry> block;
    std::size_t capacity = 0;
    std::size_t most = 0; // no text has more lines than this
};

// Room for `needed` entries in all (never more than the most there may be), the
// `count` written kept: twice as many as there is room for, or more when that is too
// few, up to that most.
void make_room(entry_table &t, std::size_t count, std::size_t needed) {
    if (t.capacity >= needed)
        return;
    const std::size_t capacity = std::min(t.most, std::max(2 * t.capacity, needed));
    large_array<entry> larger = make_large_array<entry>(capacity);
    if (count > 0)
        std::memcpy(larger.get(), t.block.get(), count * sizeof(entry));
    t.block = std::move(larger);
    t.capacity = capacity;
}

// Whether the rest of a line from its first byte from 0x80 that is neither a
// continuation byte nor the first byte of a two-byte character is valid UTF-8, given
// that what stands before that byte holds no error.
bool rest_is_utf8(std::string_view line) {
    std::size_t other = 0;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
    while (other < line.size() &&
           (byte(other) <= 0xBF || (byte(other) >= 0xC2 && byte(other) <= 0xDF)))
        ++other;
    // A first byte right before it has no continuation byte.
    if (other > 0 && byte(other - 1) >= 0xC2 && byte(other - 1) <= 0xDF)
        return false;
    return is_valid_utf8(line.substr(other));
}

// How many lines, spread evenly over the file, decide its single-byte code page: every
// line of a file of no more lines, a sample of a longer one.
constexpr std::size_t lines_weighed = 1024;

// The code page of the lines that are not UTF-8, from their evidence (each weighed up
// to its cap, so that most of the lines win): code page 852 unless 1250 wins clearly.
text_encoding decide_single_byte(const vocabulary &v) {
    const entry *const entries = v.entries.get();
    const auto n = static_cast<std::size_t>(v.numoflines);
    // Each sample is the first line of its stretch that is not UTF-8.
    const std::size_t samples = std::min(n, lines_weighed);
    std::int64_t evidence = 0;
    for (std::size_t k = 0; k < samples; ++k) {
        const std::size_t end = (k + 1) * n / samples;
        std::size_t z = k * n / samples;
        while (z < end && !is_single_byte(entries[z]))
            ++z;
        if (z < end) {
            evidence += cp1250_evidence(line(v, static_cast<std::int32_t>(z)));
        }
    }
    return evidence > cp1250_margin ? text_encoding::cp1250 : text_encoding::cp852;
}

// Cuts the text into entries in one pass over its bytes: one a line, split at the
// line's first comma, each told UTF-8 or single-byte. The text is taken 64 bytes at a
// time as bit masks (see line_marks.hpp); each line feed in a block's mask ends an
// entry, and what is known of the line going on is carried to the next block.
//
// Inlined into a function for each form of the marks, so that each is built for the
// instructions its form may use.
template <line_marks (*mark)(const unsigned char *)>
[[gnu::always_inline]] inline load_status scan(vocabulary &v, std::uint64_t max_lines) {
    const char *const p = text(v);
    const auto *const u = reinterpret_cast<const unsigned char *>(p);
    const auto size = static_cast<std::uint32_t>(v.text_size);

    // A text has at most one line more than it has bytes.
    entry_table table;
    table.most = std::size_t{size} + 1;
    // Lines of 16 bytes on average fit at the first try, as most vocabularies do.
    make_room(table, 0, std::min(table.most, std::size_t{size / 16 + 64}));
    scan_state s;
    s.next = table.block.get();
    // Room to list every line of a stretch; its pages are touched only where lines are listed.
    const auto lines_listed = std::make_unique_for_overwrite<line_to_decode[]>(stretch_bytes + 1);
    line_to_decode *const to_decode = lines_listed.get();
    // Decodes the lines listed since `to_decode`'s start: UTF-8 when they are valid
    // UTF-8, single-byte otherwise.
    auto decode_listed = [&](line_to_decode *listed_end) {
        for (const line_to_decode *l = to_decode; l != listed_end; ++l) {
            entry &listed = table.block[l->z];
            if (!rest_is_utf8({p + listed.start, l->end - listed.start})) {
                listed.half2 |= entry_single_byte;
                s.single_byte = entry_single_byte;
            }
        }
    };

    const std::uint32_t whole_blocks = size / 64 * 64;
    for (std::uint32_t from = 0; from < whole_blocks; from += stretch_bytes) {
        const std::uint32_t to = std::min(whole_blocks, from + stretch_bytes);
        const auto written = static_cast<std::size_t>(s.next - table.block.get());
        make_room(table, written, written + (to - from));
        const entry *const first = table.block.get();
        s.next = table.block.get() + written;
        line_to_decode *listed = to_decode;
        for (std::uint32_t base = from; base < to; base += 64)
            scan_block<mark>(u + base, base, p, size, s, listed, first);
        decode_listed(listed);
    }
    // The last bytes, padded with bytes that mark nothing (a whole block of them when
    // the text ends at a block's end, so that a character cut by the end shows).
    unsigned char last[64] = {};
    std::memcpy(last, u + whole_blocks, size - whole_blocks);
    const auto written = static_cast<std::size_t>(s.next - table.block.get());
    make_room(table, written, written + (size - whole_blocks) + 1);
    s.next = table.block.get() + written;
    line_to_decode *listed = to_decode;
    scan_block<mark>(last, whole_blocks, p, size, s, listed, table.block.get());
    // The last line, which no LF ends: what was carried tells its encoding.
    const bool has = s.comma < size;
    std::uint32_t marks = half2_marks(has ? s.comma + 1 : s.begin, size, has);
    if (s.errors_seen != 0) {
        marks |= entry_single_byte;
        s.single_byte = entry_single_byte;
    } else if (s.others_seen != 0)
        *listed++ = {static_cast<std::uint32_t>(s.next - table.block.get()), size};
    *s.next++ = entry{s.begin, has ? s.comma : size, marks};
    decode_listed(listed);

    const auto lines = static_cast<std::uint64_t>(s.next - table.block.get());
    if (lines > max_lines || lines > INT32_MAX)
        return load_status::too_large;
    v.entries = std::move(table.block);
    v.numoflines = static_cast<std::int32_t>(lines);
    // Only a file with lines that are not UTF-8 has their code page to decide.
    v.single_byte = s.single_byte != 0 ? decide_single_byte(v) : text_encoding::cp852;
    return load_status::loaded;
}

load_status scan_portable(vocabulary &v, std::uint64_t max_lines) {
    return scan<mark_block_portable>(v, max_lines);
}

load_status scan_vector(vocabulary &v, std::uint64_t max_lines) {
    return scan<mark_block>(v, max_lines);
}

#if defined(KESTRINO_MARKS_AVX2)
// With AVX2, and the bit instructions of BMI1 and BMI2 that come with it; every call
// inlined, so that the marks are too, built for AVX2 here.
[[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] load_status scan_wide(vocabulary &v,
                                                                     std::uint64_t max_lines) {
    return scan<mark_block_avx2>(v, max_lines);
}

bool has_wide() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
}

[[gnu::target("avx2")]] line_marks wide_marks(const unsigned char *p) {
    return mark_block_avx2(p);
}
#else
line_marks wide_marks(const unsigned char *p) {
    return mark_block(p);
}

load_status scan_wide(vocabulary &v, std::uint64_t max_lines) {
    return scan_vector(v, max_lines);
}

bool has_wide() {
    return false;
}
#endif

// A file that starts with a UTF-16 byte-order mark, as UTF-8 in `v.memory`: the mark
// left out.
void utf16_to_utf8(vocabulary &v) {
    const std::string_view utf16(text(v) + 2, v.text_size - 2);
    const bool big_endian = text(v)[0] == '\xFE';
    large_array<char> utf8 = make_large_array<char>(utf16_as_utf8_most(utf16.size()));
    const char *end = write_utf16_as_utf8(utf8.get(), utf16, big_endian);
    v.text_size = static_cast<std::size_t>(end - utf8.get());
    v.memory = std::move(utf8);
    v.text_offset = 0;
}

// Makes the table of the text in `v.memory`.
load_status build(vocabulary &v, std::uint64_t max_lines, scan_form form) {
    const std::string_view bytes(text(v), v.text_size);
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    if (utf16)
        utf16_to_utf8(v);
    // A 0x1A ends the text, as in Windows text mode.
    if (const char *eof = find(text(v), text(v) + v.text_size, '\x1a'))
        v.text_size = static_cast<std::size_t>(eof - text(v));
    // A UTF-8 byte-order mark at the very start tells the encoding; it is not part of
    // the first word.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (!utf16 && std::string_view(text(v), v.text_size).starts_with(bom)) {
        v.text_offset += bom.size();
        v.text_size -= bom.size();
    }
    if (v.text_size >= UINT32_MAX) // offsets are 32-bit
        return load_status::too_large;
    // The wide form only where the processor has its instructions.
    if (form == scan_form::best || (form == scan_form::wide && !has_wide()))
        form = has_wide() ? scan_form::wide : scan_form::vector;
    return form == scan_form::portable ? scan_portable(v, max_lines)
           : form == scan_form::wide   ? scan_wide(v, max_lines)
                                       : scan_vector(v, max_lines);
}

} // namespace

bool wide_scan_available() {
    return has_wide();
}

line_marks mark_block_wide(const unsigned char *p) {
    return wide_marks(p);
}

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

text_encoding line_encoding(const vocabulary &v, std::int32_t z) {
    return line_reading(line(v, z), !is_single_byte(entry_at(v, z)), v.single_byte);
}

load_status parse_vocabulary(std::string_view bytes, vocabulary &out, std::uint64_t max_lines,
                             scan_form form) {
    out = vocabulary{};
    out.memory = make_large_array<char>(bytes.size());
    std::memcpy(out.memory.get(), bytes.data(), bytes.size());
    out.text_size = bytes.size();
    return build(out, max_lines, form);
}

load_status load_vocabulary(vocabulary &out) {
    out = vocabulary{};
    auto room = [&](std::size_t capacity, std::size_t kept) {
        large_array<char> old = std::move(out.memory);
        out.memory = make_large_array<char>(capacity);
        if (kept > 0)
            std::memcpy(out.memory.get(), old.get(), kept);
        return out.memory.get();
    };
    const std::optional<std::size_t> size = platform::read_file("dane.txt", room);
    if (!size)
        return load_status::cannot_open;
    out.text_size = *size;
    return build(out, INT32_MAX, scan_form::best);
}

} // namespace kestrino
