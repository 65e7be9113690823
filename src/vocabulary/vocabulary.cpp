#include "vocabulary/vocabulary.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// How many LFs the text holds. Counted in 8-bit lanes over blocks of 255 bytes, which
// compilers turn into byte-wide vector compares; std::count widens every lane to 64
// bits and runs at a third of the speed.
std::size_t count_lf(const char *p, std::size_t n) {
    std::size_t total = 0;
    while (n > 0) {
        const std::size_t block = std::min<std::size_t>(n, 255 * 16);
        unsigned char lanes[16] = {};
        std::size_t i = 0;
        for (; i + 16 <= block; i += 16)
            for (std::size_t k = 0; k < 16; ++k)
                lanes[k] = static_cast<unsigned char>(lanes[k] + (p[i + k] == '\n'));
        for (unsigned char lane : lanes)
            total += lane;
        for (; i < block; ++i)
            total += p[i] == '\n';
        p += block;
        n -= block;
    }
    return total;
}

// Cuts the text into entries: one a line, split at the line's first comma.
load_status index_text(vocabulary &v, std::uint64_t max_lines) {
    const char *const p = v.memory.get() + v.text_offset;
    // A 0x1A ends the text, as in Windows text mode.
    if (const char *eof = find(p, p + v.text_size, '\x1a'))
        v.text_size = static_cast<std::size_t>(eof - p);
    const char *const text_end = p + v.text_size;
    const std::uint64_t lines = std::uint64_t{1} + count_lf(p, v.text_size);
    // Offsets are 32-bit.
    if (lines > max_lines || lines > INT32_MAX || v.text_size >= UINT32_MAX)
        return load_status::too_large;
    v.entries = make_large_array<entry>(static_cast<std::size_t>(lines));
    v.numoflines = static_cast<std::int32_t>(lines);

    const char *begin = p;
    for (entry *e = v.entries.get(), *last = e + lines; e != last; ++e) {
        const char *lf = find(begin, text_end, '\n');
        const char *end = lf ? p + before_line_end(p, static_cast<std::size_t>(begin - p),
                                                   static_cast<std::size_t>(lf - p))
                             : text_end;
        const char *comma = find(begin, end, ',');
        const char *half2 = comma ? comma + 1 : begin;
        const char *half2_end =
            half2 + std::min(static_cast<std::size_t>(end - half2), half2_limit);
        *e = {static_cast<std::uint32_t>(begin - p),
              static_cast<std::uint32_t>((comma ? comma : end) - p),
              static_cast<std::uint32_t>(half2_end - p)};
        begin = lf ? lf + 1 : text_end;
    }
    return load_status::loaded;
}

// Puts the text into UTF-8 for a UTF-8 console: each line that is valid UTF-8 stays as
// it is, each other line is read as code page 852 and converted. The sides keep the
// cuts made on the file's own bytes.
load_status convert_lines(vocabulary &v) {
    const char *const src = text(v);
    if (is_valid_utf8({src, v.text_size}))
        return load_status::loaded; // the common case, at once
    const auto n = static_cast<std::size_t>(v.numoflines);
    // Line z with its line end: from its start to the next line's.
    auto line_bytes = [&](std::size_t z) {
        const std::size_t next = z + 1 < n ? v.entries[z + 1].start : v.text_size;
        return std::string_view(src + v.entries[z].start, next - v.entries[z].start);
    };
    std::size_t size = v.text_size;
    for (std::size_t z = 0; z < n; ++z)
        if (std::string_view l = line_bytes(z); !is_valid_utf8(l))
            size += cp852_as_utf8_size(l) - l.size();
    if (size >= UINT32_MAX)
        return load_status::too_large;

    // The UTF-8 text ends where the code page 852 text ends, in the room before it when
    // there is enough: written front to back, it never overtakes what is still to be read.
    const std::size_t growth = size - v.text_size;
    large_array<char> fresh;
    std::size_t out_offset = 0;
    if (growth <= v.text_offset)
        out_offset = v.text_offset - growth;
    else
        fresh = make_large_array<char>(size + 3); // 3: see write_cp852_as_utf8_spilling
    char *const out = fresh ? fresh.get() : v.memory.get() + out_offset;

    // The text is taken line by line. Source text before `done` has been written;
    // for text after it, output offset = source offset + `shift`. Runs of UTF-8 lines are
    // moved in one piece; the other lines are converted piece by piece, each entry
    // offset moved to where its byte lands.
    std::size_t done = 0, shift = 0;
    auto keep = [&](std::size_t to) {
        std::memmove(out + done + shift, src + done, to - done);
        done = to;
    };
    auto convert = [&](std::size_t to) {
        // In place, the writing trails the reading by growth - shift bytes, less two for
        // each byte converted; where that stays at least 3, the faster form may write
        // three bytes past its output.
        const std::size_t n = to - done;
        const bool spill = fresh || growth - shift >= 2 * n + 3;
        char *end = (spill ? write_cp852_as_utf8_spilling : write_cp852_as_utf8)(out + done + shift,
                                                                                 {src + done, n});
        shift = static_cast<std::size_t>(end - out) - to;
        done = to;
        return static_cast<std::uint32_t>(to + shift);
    };
    for (std::size_t z = 0; z < n; ++z) {
        entry &e = v.entries[z];
        const std::size_t next = z + 1 < n ? v.entries[z + 1].start : v.text_size;
        if (is_valid_utf8(line_bytes(z))) {
            e = {static_cast<std::uint32_t>(e.start + shift),
                 static_cast<std::uint32_t>(e.comma + shift),
                 static_cast<std::uint32_t>(e.end + shift)};
            continue;
        }
        keep(e.start);
        const bool comma = has_comma(e);
        e.start = static_cast<std::uint32_t>(e.start + shift);
        if (comma) {
            e.comma = convert(e.comma);
            e.end = convert(e.end);
        } else { // half2 is the start of the line
            e.end = convert(e.end);
            e.comma = convert(e.comma);
        }
        convert(next);
    }
    keep(v.text_size);

    if (fresh)
        v.memory = std::move(fresh);
    v.text_offset = out_offset;
    v.text_size = size;
    return load_status::loaded;
}

// Makes the table of the text in `v.memory` for a console showing `encoding`.
load_status build(vocabulary &v, text_encoding encoding, std::uint64_t max_lines) {
    // On a UTF-8 console a UTF-8 byte-order mark at the very start tells the encoding;
    // it is not part of the first word.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (encoding == text_encoding::utf8 &&
        std::string_view(text(v), v.text_size).starts_with(bom)) {
        v.text_offset += bom.size();
        v.text_size -= bom.size();
    }
    const load_status status = index_text(v, max_lines);
    if (status != load_status::loaded || encoding != text_encoding::utf8)
        return status;
    return convert_lines(v);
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
    // A regular file (a link to one is fine): a FIFO or a device would never end, or
    // be read by opening it, and a folder holds no words. Nothing is read from them.
    std::error_code error;
    if (!std::filesystem::is_regular_file("dane.txt", error))
        return load_status::cannot_open;
    // "r+": an existing file, opened for writing too, so that a file the user may not
    // write is refused. Nothing is ever written to it.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen("dane.txt", "r+b"),
                                                          &std::fclose);
    if (!file)
        return load_status::cannot_open;
    std::FILE *f = file.get();

    // One byte more than the file's size, so that one read sees its end; 64 KiB to start
    // with when the size cannot be told.
    std::size_t capacity = std::size_t{1} << 16;
    if (std::fseek(f, 0, SEEK_END) == 0)
        if (long size = std::ftell(f); size >= 0)
            capacity = static_cast<std::size_t>(size) + 1;
    if (std::fseek(f, 0, SEEK_SET) != 0)
        std::clearerr(f); // not seekable: read from where it stands, the start

    // On a UTF-8 console a code page 852 file is converted in place, each byte into at
    // most three: the text is read into the end of a block three times its size. The
    // room before it is never touched unless it is needed, so it takes no memory.
    const std::size_t room = encoding == text_encoding::utf8 ? 2 : 0;
    auto reserve = [&](std::size_t bytes) {
        if (bytes > SIZE_MAX / (room + 1))
            throw std::bad_alloc();
        out.memory = make_large_array<char>(bytes * (room + 1));
        out.text_offset = bytes * room;
    };
    out = vocabulary{};
    reserve(capacity);
    std::size_t size = 0;
    for (;;) {
        size += std::fread(out.memory.get() + out.text_offset + size, 1, capacity - size, f);
        if (size < capacity)
            break;
        // The file is longer than it said (it grows while being read): read on into a
        // block twice as large.
        large_array<char> old = std::move(out.memory);
        const char *read = old.get() + out.text_offset;
        if (capacity > SIZE_MAX / 2)
            throw std::bad_alloc();
        capacity *= 2;
        reserve(capacity);
        std::memcpy(out.memory.get() + out.text_offset, read, size);
    }
    if (std::ferror(f))
        return load_status::cannot_open;
    out.text_size = size;
    return build(out, encoding, INT32_MAX);
}

} // namespace kestrino
