#include "vocabulary/matching.hpp"

#include <string>

namespace kestrino {

namespace {

constexpr int utf8_form = 0, single_byte_form = 1;

int form_of(const entry &e) {
    return is_single_byte(e) ? single_byte_form : utf8_form;
}

// A text in the two encodings a line of the vocabulary can have: its UTF-8 form, as it
// is shown and typed, and its form in the file's single-byte code page, when it has one
// (every character in the code page).
struct both_forms {
    std::string_view form[2];
    bool exists[2] = {true, false};
    std::string storage;

    both_forms(std::string_view bytes, text_encoding encoding, text_encoding single_byte) {
        if (encoding != text_encoding::utf8) {
            append_single_byte_as_utf8(storage, bytes, encoding);
            form[utf8_form] = storage;
            form[single_byte_form] = bytes;
            exists[single_byte_form] = true;
        } else {
            form[utf8_form] = bytes;
            exists[single_byte_form] = utf8_as_single_byte_exactly(storage, bytes, single_byte);
            form[single_byte_form] = storage;
        }
    }
    both_forms(const both_forms &) = delete;
};

} // namespace

bool is_accepted(const vocabulary &v, std::int32_t which, std::int32_t ask,
                 std::string_view answer) {
    // Entry z passes when (half1 = w and half2 = answer) or (half2 = w and half1 = answer),
    // compared as shown: each entry in its own encoding, against the shown word and the
    // answer in that encoding. An entry in the file's single-byte code page is compared
    // with their forms in that code page, which the conversion, one to one, makes equal
    // exactly where the entry's UTF-8 form would be; without such a form it cannot pass.
    const both_forms w(shown_word(v, which, ask), line_encoding(v, ask), v.single_byte);
    const both_forms typed(answer, text_encoding::utf8, v.single_byte);
    if (answer.size() > UINT32_MAX)
        return false; // no side is that long
    // The side lengths, taken from the entry alone, rule out almost every entry before
    // its text is read. Both lengths of an entry as one number, to be compared once for
    // each direction; a form that does not exist has lengths no entry has.
    auto key = [](std::uint64_t h1, std::uint64_t h2) { return h1 | h2 << 32; };
    constexpr std::uint64_t never = ~std::uint64_t{0}; // half2 is never that long
    std::uint64_t forward[2], backward[2];
    for (int f : {utf8_form, single_byte_form}) {
        const bool exists = w.exists[f] && typed.exists[f];
        forward[f] = exists ? key(w.form[f].size(), typed.form[f].size()) : never;
        backward[f] = exists ? key(typed.form[f].size(), w.form[f].size()) : never;
    }
    for (std::int32_t z = 0; z < v.numoflines; ++z) {
        const entry &e = entry_at(v, z);
        const std::uint64_t lengths = key(half1_size(e), half2_size(e));
        const int f = form_of(e);
        if ((lengths == forward[f] && half1(v, z) == w.form[f] && half2(v, z) == typed.form[f]) ||
            (lengths == backward[f] && half2(v, z) == w.form[f] && half1(v, z) == typed.form[f]))
            return true;
    }
    return false;
}

void print_accepted(console &c, const vocabulary &v, std::int32_t which, std::int32_t ask) {
    const both_forms w(shown_word(v, which, ask), line_encoding(v, ask), v.single_byte);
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
            const int f = form_of(e);
            if (!w.exists[f])
                continue;
            const std::string_view word = w.form[f];
            if (w_in_half1 ? half1_size(e) == word.size() && half1(v, z) == word
                           : half2_size(e) == word.size() && half2(v, z) == word)
                list(w_in_half1 ? half2(v, z) : half1(v, z), line_encoding(v, z));
        }
    }
}

} // namespace kestrino
