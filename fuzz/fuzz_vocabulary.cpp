// The vocabulary reader on arbitrary bytes: the entries rebuild the file's lines, and
// every entry keeps the split rules. For a UTF-8 console, a leading byte-order mark is
// dropped and every side is its file bytes, converted from code page 852 when its line
// is not valid UTF-8.
#include "check.hpp"
#include "text/cp852.hpp"
#include "vocabulary/vocabulary.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kestrino;
using kestrino::fuzz::check;
using kestrino::fuzz::cp852_to_utf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    vocabulary v;
    check(parse_vocabulary(bytes, v) == load_status::loaded);

    // The content: up to the first 0x1A, with each CR LF read as LF.
    std::string_view content = bytes.substr(0, bytes.find('\x1a'));
    std::string folded;
    for (std::size_t i = 0; i < content.size(); ++i)
        if (!(content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n'))
            folded += content[i];

    std::string rebuilt;
    std::size_t lf = 0;
    for (char ch : folded)
        lf += ch == '\n';
    check(v.numoflines == static_cast<std::int32_t>(lf + 1));
    for (std::int32_t z = 0; z < v.numoflines; ++z) {
        std::string_view l = line(v, z), h1 = half1(v, z), h2 = half2(v, z);
        check(l.find('\n') == std::string_view::npos);
        check(h1.find(',') == std::string_view::npos);
        check(h2.size() <= half2_limit);
        std::size_t comma = l.find(',');
        if (comma == std::string_view::npos) {
            check(h1 == l && h2 == l.substr(0, half2_limit));
        } else {
            check(h1 == l.substr(0, comma) && h2 == l.substr(comma + 1, half2_limit));
        }
        if (z > 0)
            rebuilt += '\n';
        rebuilt += l;
    }
    check(rebuilt == folded);

    vocabulary u;
    check(parse_vocabulary(bytes, u, text_encoding::utf8) == load_status::loaded);
    std::string_view unmarked = bytes;
    if (unmarked.starts_with("\xEF\xBB\xBF"))
        unmarked.remove_prefix(3);
    vocabulary w; // the same file, its bytes as they are, without the mark
    check(parse_vocabulary(unmarked, w) == load_status::loaded);
    check(u.numoflines == w.numoflines);
    for (std::int32_t z = 0; z < w.numoflines; ++z) {
        const bool converted = !is_valid_utf8(line(w, z));
        std::string h1(half1(w, z)), h2(half2(w, z));
        check(half1(u, z) == (converted ? cp852_to_utf8(h1) : h1));
        check(half2(u, z) == (converted ? cp852_to_utf8(h2) : h2));
    }
    return 0;
}
