// The vocabulary reader on arbitrary bytes: the entries rebuild the file's lines and
// keep the split rules; the one pass with vector instructions and the one byte by byte
// give the same table; and what is shown and what is accepted are what a straightforward
// reading gives (a UTF-16 file decoded, each line converted first, in the code page it
// is read in, when it is not read as UTF-8, then split). A line leaves UTF-8 only when its
// UTF-8 reading is not text and the code page's reading is words (the file's code page
// unless only the other one reads as words), and a line that is not UTF-8 leaves the
// file's code page only where only the other one holds no character out of place. A
// file without lines that are not UTF-8 is never said to be in code page 1250.
#include "check.hpp"
#include "reference_vocabulary.hpp"
#include "text/cp852.hpp"
#include "text/single_byte.hpp"
#include "vocabulary/matching.hpp"
#include "vocabulary/vocabulary.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kestrino;
using kestrino::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    // Every form of the one pass gives the same table.
    vocabulary v;
    check(parse_vocabulary(bytes, v, INT32_MAX, scan_form::portable) == load_status::loaded);
    for (scan_form form : {scan_form::vector, scan_form::wide}) {
        vocabulary w;
        check(parse_vocabulary(bytes, w, INT32_MAX, form) == load_status::loaded);
        check(v.numoflines == w.numoflines);
        for (std::int32_t z = 0; z < v.numoflines; ++z) {
            const entry &a = entry_at(v, z), &b = entry_at(w, z);
            check(a.start == b.start && a.comma == b.comma && a.half2 == b.half2);
        }
    }

    // The content: a file with a UTF-16 mark decoded first; up to the first 0x1A, a
    // leading UTF-8 byte-order mark left out, with each CR LF read as LF.
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    const std::string decoded =
        utf16 ? test::reference_utf16_to_utf8(bytes.substr(2), bytes[0] == '\xFE') : "";
    std::string_view content = utf16 ? std::string_view(decoded) : bytes;
    content = content.substr(0, content.find('\x1a'));
    if (!utf16 && content.starts_with("\xEF\xBB\xBF"))
        content.remove_prefix(3);
    std::string folded;
    for (std::size_t i = 0; i < content.size(); ++i)
        if (!(content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n'))
            folded += content[i];

    std::string rebuilt;
    std::size_t lf = 0;
    for (char ch : folded)
        lf += ch == '\n';
    check(v.numoflines == static_cast<std::int32_t>(lf + 1));
    const std::vector<test::reference_entry> reference =
        test::reference_entries(bytes, [&](std::string_view l, bool valid_utf8) {
            return line_reading(l, valid_utf8, v.single_byte);
        });
    check(reference.size() == static_cast<std::size_t>(v.numoflines));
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
        // Shown as the straightforward reading shows it.
        const test::reference_entry &want = reference[static_cast<std::size_t>(z)];
        const text_encoding encoding = line_encoding(v, z);
        check((encoding != text_encoding::utf8) == want.single_byte);
        const bool valid_utf8 = !is_single_byte(entry_at(v, z));
        if (valid_utf8 && encoding != text_encoding::utf8)
            check((!reads_as_text(l) || encoding == text_encoding::cp1250) &&
                  reads_as_words(l, encoding));
        if (!valid_utf8)
            check(encoding != text_encoding::utf8);
        if (encoding != text_encoding::utf8 && encoding != v.single_byte)
            check(valid_utf8 ? reads_as_words(l, encoding) && !reads_as_words(l, v.single_byte)
                             : holds_only_word_characters(l, encoding) &&
                                   !holds_only_text_signs(l, v.single_byte));
        check(fuzz::as_utf8(h1, encoding) == want.half1);
        check(fuzz::as_utf8(h2, encoding) == want.half2);
    }
    check(rebuilt == folded);
    bool any_single_byte = false;
    for (const test::reference_entry &e : reference)
        any_single_byte = any_single_byte || e.single_byte;
    check(any_single_byte || v.single_byte == text_encoding::cp852);

    // Accepted as the rule says, for the first questions: each side shown, each side of
    // the first lines as the answer.
    const std::size_t asked = std::min<std::size_t>(reference.size(), 4);
    for (std::size_t ask = 0; ask < asked; ++ask)
        for (int which = 0; which < 2; ++which)
            for (std::size_t k = 0; k < asked; ++k)
                for (const std::string *answer : {&reference[k].half1, &reference[k].half2})
                    check(is_accepted(v, which, static_cast<std::int32_t>(ask), *answer) ==
                          test::reference_accepts(reference, which, ask, *answer));
    return 0;
}
