#include "vocabulary/vocabulary.hpp"

#include "console/cp852.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kestrino {

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

// Eight bytes as one word, the first byte in the lowest bits.
std::uint64_t load_word(const char *p) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i, x >>= 8)
            r = (r << 8) | (x & 0xFF);
        x = r;
    }
    return x;
}

// The high bit of each byte of `x` that equals `b`, and no other bit.
std::uint64_t bytes_equal(std::uint64_t x, unsigned char b) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    std::uint64_t y = x ^ (0x0101010101010101 * b);
    return ~(((y & low7) + low7) | y | low7);
}

std::size_t count_lf(const char *p, std::size_t n) {
    std::size_t count = 0, i = 0;
    // Each matching byte gives a 1 in its own byte; the multiply adds the eight bytes
    // into the top one (no popcount instruction is needed).
    for (; i + 8 <= n; i += 8)
        count += static_cast<std::size_t>(
            ((bytes_equal(load_word(p + i), '\n') >> 7) * 0x0101010101010101) >> 56);
    for (; i < n; ++i)
        count += p[i] == '\n';
    return count;
}

// Room after the text, so that eight bytes may be loaded at any text position.
constexpr std::size_t slack = 8;

// Makes `bytes` the text of `v`, followed by `slack` zeroed bytes.
void set_text(vocabulary &v, std::string_view bytes) {
    v.text = std::make_unique_for_overwrite<char[]>(bytes.size() + slack);
    std::memcpy(v.text.get(), bytes.data(), bytes.size());
    std::memset(v.text.get() + bytes.size(), 0, slack);
    v.text_size = bytes.size();
}

// Sizes the tables for `lines` entries (none of them filled yet).
void allocate(vocabulary &v, std::size_t lines) {
    v.numoflines = static_cast<std::int32_t>(lines);
    v.starts = std::make_unique_for_overwrite<std::uint32_t[]>(lines + 1);
    v.codes = std::make_unique_for_overwrite<side_codes[]>(lines);
    v.long_entries.clear();
    v.starts[lines] = static_cast<std::uint32_t>(v.text_size + 1);
}

inline void set_entry(vocabulary &v, std::size_t z, std::size_t begin, std::size_t h1,
                      std::size_t h2, bool has_comma) {
    v.starts[z] = static_cast<std::uint32_t>(begin);
    std::uint16_t c1 = half1_code(h1), c2 = half2_code(h2);
    if (c1 == half1_escape || c2 == half2_escape) [[unlikely]]
        v.long_entries.push_back({static_cast<std::int32_t>(z), static_cast<std::uint32_t>(h1),
                                  static_cast<std::uint32_t>(h2)});
    v.codes[z] = {c1, static_cast<std::uint16_t>(c2 | (has_comma ? 0 : no_comma))};
}

// Where each line begins: after every LF. A word seldom holds more than one LF, so the
// first is stored without a branch (a word without one writes a spare that the next
// line overwrites).
void find_line_starts(vocabulary &v) {
    const char *p = v.text.get();
    const std::size_t n = v.text_size;
    std::uint32_t *starts = v.starts.get();
    std::size_t z = 1, i = 0;
    starts[0] = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t lf = bytes_equal(load_word(p + i), '\n');
        starts[z] =
            static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(lf) / 8) + 1);
        z += lf != 0;
        for (lf &= lf - 1; lf; lf &= lf - 1)
            starts[z++] = static_cast<std::uint32_t>(
                i + static_cast<std::size_t>(std::countr_zero(lf) / 8) + 1);
    }
    for (; i < n; ++i)
        if (p[i] == '\n')
            starts[z++] = static_cast<std::uint32_t>(i + 1);
}

// The position of the first comma in [begin, end), or `none`. Reads whole words, which
// may run past `end` into the slack.
std::size_t first_comma(const char *p, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; i += 8) {
        if (std::uint64_t comma = bytes_equal(load_word(p + i), ',')) {
            std::size_t at = i + static_cast<std::size_t>(std::countr_zero(comma) / 8);
            return at < end ? at : none;
        }
    }
    return none;
}

// Cuts v.text into lines and sides: the line starts first, then each line's first comma.
void index_lines(vocabulary &v) {
    find_line_starts(v);
    v.starts[static_cast<std::size_t>(v.numoflines)] = static_cast<std::uint32_t>(v.text_size + 1);
    const char *p = v.text.get();
    const std::size_t lines = static_cast<std::size_t>(v.numoflines);
    for (std::size_t z = 0; z < lines; ++z) {
        std::size_t begin = v.starts[z], end = v.starts[z + 1] - 1;
        if (z + 1 < lines && end > begin && p[end - 1] == '\r')
            --end; // CR LF: the CR belongs to the line end (a final CR stays)
        std::size_t comma = first_comma(p, begin, end);
        if (comma == none)
            set_entry(v, z, begin, end - begin, std::min(end - begin, half2_limit), false);
        else
            set_entry(v, z, begin, comma - begin, std::min(end - comma - 1, half2_limit), true);
    }
}

// Takes v.text (text_size bytes) as file content and builds the tables.
load_status index_text(vocabulary &v, std::uint64_t max_lines) {
    if (const void *eof = std::memchr(v.text.get(), '\x1a', v.text_size))
        v.text_size = static_cast<std::size_t>(static_cast<const char *>(eof) - v.text.get());
    std::uint64_t lines = std::uint64_t{count_lf(v.text.get(), v.text_size)} + 1;
    // Offsets are 32-bit: the text and the end mark after it must fit below 2^32.
    if (lines > max_lines || lines > INT32_MAX || v.text_size >= UINT32_MAX)
        return load_status::too_large;
    allocate(v, static_cast<std::size_t>(lines));
    index_lines(v);
    return load_status::loaded;
}

} // namespace

const long_sides &long_entry(const vocabulary &v, std::int32_t z) {
    return *std::lower_bound(v.long_entries.begin(), v.long_entries.end(), z,
                             [](const long_sides &e, std::int32_t key) { return e.z < key; });
}

load_status parse_vocabulary(std::string_view bytes, vocabulary &out, std::uint64_t max_lines) {
    out = vocabulary{};
    set_text(out, bytes);
    return index_text(out, max_lines);
}

load_status load_vocabulary(vocabulary &out) {
    const char *name = "dane.txt";
    // "r+": an existing file, opened for writing too, so that a file the user may not
    // write is refused. Nothing is ever written to it.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(name, "r+b"), &std::fclose);
    if (!file)
        return load_status::cannot_open;

    // Read into a buffer of the file's size, grown only if the file is longer than
    // it said (or its size is unknown); the bytes are not zeroed first.
    std::error_code ec;
    std::uintmax_t expected = std::filesystem::file_size(name, ec);
    std::size_t capacity = ec ? std::size_t{1} << 16 : static_cast<std::size_t>(expected) + 1;
    // `slack` zeroed bytes follow the text, for loads that run past its end.
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity + slack);
    std::size_t size = 0;
    for (;;) {
        size += std::fread(buffer.get() + size, 1, capacity - size, file.get());
        if (size < capacity)
            break;
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity * 2 + slack);
        std::memcpy(bigger.get(), buffer.get(), size);
        buffer = std::move(bigger);
        capacity *= 2;
    }
    if (std::ferror(file.get()))
        return load_status::cannot_open;
    std::memset(buffer.get() + size, 0, slack);
    out = vocabulary{};
    out.text = std::move(buffer);
    out.text_size = size;
    return index_text(out, INT32_MAX);
}

load_status use_encoding(vocabulary &v, text_encoding encoding) {
    if (encoding != text_encoding::utf8 || is_valid_utf8({v.text.get(), v.text_size}))
        return load_status::loaded;
    // Convert each side; the sides were cut on the file's own bytes, so the 99999-byte
    // limit keeps counting file bytes. Each line is written anew as its converted
    // half1, a comma and its converted half2 (or, without a comma, the converted line).
    std::string text;
    text.reserve(v.text_size + v.text_size / 4);
    struct sizes {
        std::size_t begin, h1, h2;
    };
    std::vector<sizes> entries(static_cast<std::size_t>(v.numoflines));
    for (std::int32_t z = 0; z < v.numoflines; ++z) {
        std::string_view l = line(v, z), h1 = half1(v, z), h2 = half2(v, z);
        sizes &e = entries[static_cast<std::size_t>(z)];
        e.begin = text.size();
        bool has_comma = !(v.codes[static_cast<std::size_t>(z)].half2 & no_comma);
        if (has_comma) {
            append_cp852_as_utf8(text, h1);
            e.h1 = text.size() - e.begin;
            text += ',';
            append_cp852_as_utf8(text, h2);
            e.h2 = text.size() - e.begin - e.h1 - 1;
        } else {
            append_cp852_as_utf8(text, h2); // half2 is the start of the line
            e.h2 = text.size() - e.begin;
            append_cp852_as_utf8(text, l.substr(h2.size()));
            e.h1 = text.size() - e.begin;
        }
        text += '\n';
    }
    text.pop_back();
    if (text.size() >= UINT32_MAX)
        return load_status::too_large;

    vocabulary u;
    set_text(u, text);
    allocate(u, entries.size());
    for (std::size_t z = 0; z < entries.size(); ++z)
        set_entry(u, z, entries[z].begin, entries[z].h1, entries[z].h2,
                  !(v.codes[z].half2 & no_comma));
    v = std::move(u);
    return load_status::loaded;
}

} // namespace kestrino
