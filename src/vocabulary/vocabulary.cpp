#include "vocabulary/vocabulary.hpp"

#include "console/cp852.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace kestrino {

namespace {

// Folds every CR LF into LF, in place.
void fold_crlf(std::string &s) {
    char *data = s.data();
    std::size_t size = s.size();
    char *cr = static_cast<char *>(std::memchr(data, '\r', size));
    if (!cr)
        return;
    char *write = cr;
    const char *read = cr;
    const char *end = data + size;
    while (read < end) {
        const char *next = static_cast<const char *>(std::memchr(read + 1, '\r', end - read - 1));
        if (!next)
            next = end;
        // `read` is at a CR; drop it when a LF follows.
        if (read + 1 < end && read[1] == '\n')
            ++read;
        std::size_t run = static_cast<std::size_t>(next - read);
        std::memmove(write, read, run);
        write += run;
        read = next;
    }
    s.resize(static_cast<std::size_t>(write - data));
}

// Fills `starts` and `lengths` for content whose lines are already cut by LF.
void index_lines(vocabulary &v, std::size_t lines) {
    v.starts.resize(lines + 1);
    v.lengths.resize(lines);
    const char *data = v.content.data();
    const char *end = data + v.content.size();
    const char *at = data;
    for (std::size_t z = 0; z < lines; ++z) {
        const char *lf = static_cast<const char *>(std::memchr(at, '\n', end - at));
        if (!lf)
            lf = end;
        auto length = static_cast<std::size_t>(lf - at);
        const char *comma = static_cast<const char *>(std::memchr(at, ',', length));
        std::size_t h1 = comma ? static_cast<std::size_t>(comma - at) : length;
        std::size_t h2 = comma ? length - h1 - 1 : length;
        v.starts[z] = static_cast<std::uint32_t>(at - data);
        v.lengths[z] = {static_cast<std::uint32_t>(h1),
                        static_cast<std::uint32_t>(std::min(h2, half2_limit))};
        at = lf + 1;
    }
    v.starts[lines] = static_cast<std::uint32_t>(v.content.size() + 1);
}

} // namespace

load_status parse_vocabulary(std::string bytes, vocabulary &out, std::uint64_t max_lines) {
    if (auto eof = bytes.find('\x1a'); eof != std::string::npos)
        bytes.resize(eof);
    fold_crlf(bytes);
    std::uint64_t lines =
        static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    // Offsets are 32-bit: the content and its sentinel must fit below 2^32.
    if (lines > max_lines || bytes.size() >= UINT32_MAX)
        return load_status::too_large;
    out = vocabulary{};
    out.content = std::move(bytes);
    out.numoflines = static_cast<std::int32_t>(lines);
    index_lines(out, static_cast<std::size_t>(lines));
    return load_status::loaded;
}

load_status load_vocabulary(vocabulary &out) {
    const char *name = "dane.txt";
    // "r+": an existing file, opened for writing too, so that a file the user may not
    // write is refused. Nothing is ever written to it.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(name, "r+b"), &std::fclose);
    if (!file)
        return load_status::cannot_open;

    std::string bytes;
    std::error_code ec;
    auto expected = std::filesystem::file_size(name, ec);
    std::size_t chunk =
        ec || expected == 0 ? std::size_t{1} << 16 : static_cast<std::size_t>(expected);
    for (;;) {
        std::size_t have = bytes.size();
        bytes.resize(have + chunk);
        std::size_t got = std::fread(bytes.data() + have, 1, chunk, file.get());
        bytes.resize(have + got);
        if (got < chunk)
            break;
        chunk = std::size_t{1} << 16; // the file grew, or its size was unknown
    }
    if (std::ferror(file.get()))
        return load_status::cannot_open;
    return parse_vocabulary(std::move(bytes), out);
}

load_status use_encoding(vocabulary &v, text_encoding encoding) {
    if (encoding != text_encoding::utf8 || is_valid_utf8(v.content))
        return load_status::loaded;
    // Rebuild each line from its converted sides; the sides were cut on the file's own
    // bytes, so the 99999-byte limit keeps counting file bytes.
    vocabulary u;
    u.numoflines = v.numoflines;
    u.content.reserve(v.content.size() + v.content.size() / 4);
    std::vector<std::uint32_t> half2_lengths(static_cast<std::size_t>(v.numoflines));
    for (std::int32_t z = 0; z < v.numoflines; ++z) {
        std::string_view l = line(v, z), h1 = half1(v, z), h2 = half2(v, z);
        std::size_t before = u.content.size();
        if (h1.size() < l.size()) {
            append_cp852_as_utf8(u.content, h1);
            u.content += ',';
            std::size_t at = u.content.size();
            append_cp852_as_utf8(u.content, h2);
            half2_lengths[static_cast<std::size_t>(z)] =
                static_cast<std::uint32_t>(u.content.size() - at);
        } else {
            // No comma: half2 is the first bytes of the line.
            append_cp852_as_utf8(u.content, h2);
            half2_lengths[static_cast<std::size_t>(z)] =
                static_cast<std::uint32_t>(u.content.size() - before);
            append_cp852_as_utf8(u.content, l.substr(h2.size()));
        }
        u.content += '\n';
    }
    u.content.pop_back();
    if (u.content.size() >= UINT32_MAX)
        return load_status::too_large;
    // The converted lines hold no comma in half1 and no LF, so indexing them again gives
    // the same split; only half2 of long lines needs its converted length put back.
    index_lines(u, static_cast<std::size_t>(u.numoflines));
    for (std::size_t z = 0; z < half2_lengths.size(); ++z)
        u.lengths[z].half2 = half2_lengths[z];
    v = std::move(u);
    return load_status::loaded;
}

} // namespace kestrino
