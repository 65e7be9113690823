#include "vocabulary/matching.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

namespace kestrino {

namespace {

int form_of(text_encoding encoding) {
    return static_cast<int>(encoding);
}

constexpr int utf8_form = static_cast<int>(text_encoding::utf8);
constexpr text_encoding code_pages[] = {text_encoding::cp852, text_encoding::cp1250};

// A text in each encoding a line of the vocabulary can have: its UTF-8 form, as it is
// shown and typed, and its form in each single-byte code page, where it has one (every
// character in the code page).
struct all_forms {
    std::string_view form[3];
    bool exists[3] = {false, true, false};
    std::string storage[3];
    // The size of the single-byte forms, the same in both code pages (one byte a
    // character), or a size no text has.
    std::size_t single_byte_size = SIZE_MAX;

    all_forms(std::string_view bytes, text_encoding encoding) {
        if (encoding != text_encoding::utf8) {
            append_single_byte_as_utf8(storage[utf8_form], bytes, encoding);
            form[utf8_form] = storage[utf8_form];
            form[form_of(encoding)] = bytes;
            exists[form_of(encoding)] = true;
        } else {
            form[utf8_form] = bytes;
        }
        for (text_encoding code_page : code_pages) {
            const int f = form_of(code_page);
            if (code_page != encoding) {
                exists[f] = utf8_as_single_byte_exactly(storage[f], form[utf8_form], code_page);
                form[f] = storage[f];
            }
            if (exists[f])
                single_byte_size = form[f].size();
        }
    }
    all_forms(const all_forms &) = delete;
};

} // namespace

bool is_accepted(const vocabulary &v, std::int32_t which, std::int32_t ask,
                 std::string_view answer) {
    // Entry z passes when (half1 = w and half2 = answer) or (half2 = w and half1 = answer),
    // compared as shown: each entry in its own encoding, against the shown word and the
    // answer in that encoding. An entry in a single-byte code page is compared with their
    // forms in that code page, which the conversion, one to one, makes equal exactly
    // where the entry's UTF-8 form would be; without such a form it cannot pass.
    const all_forms w(shown_word(v, which, ask), line_encoding(v, ask));
    const all_forms typed(answer, text_encoding::utf8);
    if (answer.size() > UINT32_MAX)
        return false; // no side is that long
    // The side lengths, taken from the entry alone, rule out almost every entry before
    // its encoding is weighed and its text read. Both lengths of an entry as one number,
    // to be compared once for each direction; a form that does not exist has lengths no
    // entry has.
    auto key = [](std::uint64_t h1, std::uint64_t h2) { return h1 | h2 << 32; };
    constexpr std::uint64_t never = ~std::uint64_t{0}; // half2 is never that long
    std::uint64_t forward[3], backward[3];
    for (int f = 0; f < 3; ++f) {
        const bool exists = w.exists[f] && typed.exists[f];
        forward[f] = exists ? key(w.form[f].size(), typed.form[f].size()) : never;
        backward[f] = exists ? key(typed.form[f].size(), w.form[f].size()) : never;
    }
    // Either code page's lengths, where both words have a form in one.
    const std::uint64_t forward_single = std::min(forward[0], forward[2]);
    const std::uint64_t backward_single = std::min(backward[0], backward[2]);
    for (std::int32_t z = 0; z < v.numoflines; ++z) {
        const entry &e = entry_at(v, z);
        const std::uint64_t lengths = key(half1_size(e), half2_size(e));
        if (lengths != forward[utf8_form] && lengths != backward[utf8_form] &&
            lengths != forward_single && lengths != backward_single)
            continue;
        // The entry's bytes against each form whose lengths it has; its encoding is
        // weighed only where they match, as they nearly never do in another form.
        for (int f = 0; f < 3; ++f)
            if (((lengths == forward[f] && half1(v, z) == w.form[f] &&
                  half2(v, z) == typed.form[f]) ||
                 (lengths == backward[f] && half2(v, z) == w.form[f] &&
                  half1(v, z) == typed.form[f])) &&
                form_of(line_encoding(v, z)) == f)
                return true;
    }
    return false;
}

void print_accepted(console &c, const vocabulary &v, std::int32_t which, std::int32_t ask) {
    const all_forms w(shown_word(v, which, ask), line_encoding(v, ask));
    auto list = [&](std::string_view word, text_encoding encoding) {
        write_text(c, " - ");
        write_word(c, word, encoding);
        end_line(c);
    };
    // Pass 1: the opposite side of every entry whose shown side is w; pass 2: the shown
    // side of every entry whose opposite side is w. Each entry is compared in its own
    // encoding.
    for (int pass = 0; pass < 2; ++pass) {
        const bool w_in_half1 = (which == 0) == (pass == 0);
        for (std::int32_t z = 0; z < v.numoflines; ++z) {
            const entry &e = entry_at(v, z);
            const std::size_t size = w_in_half1 ? half1_size(e) : half2_size(e);
            if (size != w.form[utf8_form].size() && size != w.single_byte_size)
                continue;
            const std::string_view side = w_in_half1 ? half1(v, z) : half2(v, z);
            bool same = false; // the side is the word in some form
            for (int f = 0; f < 3; ++f)
                same = same || (w.exists[f] && side == w.form[f]);
            if (!same)
                continue;
            const text_encoding encoding = line_encoding(v, z);
            const int f = form_of(encoding);
            if (w.exists[f] && side == w.form[f])
                list(w_in_half1 ? half2(v, z) : half1(v, z), encoding);
        }
    }
}

} // namespace kestrino
