// The matcher: an answer is accepted exactly when print_accepted lists it, in both
// directions, and the listing is never empty.
//
// Input: one byte for the entry asked, then the vocabulary, then 0xFF and the answer.
// Control bytes other than LF are made letters first: every console shows a control
// character in caret form, which would make the listing differ from the words listed.
// Matching compares bytes, whatever they are.
#include "../tests/recording_console.hpp"
#include "check.hpp"
#include "console/console.hpp"
#include "vocabulary/matching.hpp"
#include "vocabulary/vocabulary.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace kestrino;
using kestrino::fuzz::check;
using kestrino::fuzz::cp852_to_utf8;

// The listed words: each line is " - word", the word as it stands (it holds no control
// character).
static std::vector<std::string> listed(const vocabulary &v, int which, std::int32_t ask) {
    test::recording r;
    console c = test::recording_console(r, text_encoding::cp852);
    print_accepted(c, v, which, ask);
    std::vector<std::string> words;
    std::string_view rest = r.record;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        check(end != std::string_view::npos && rest.substr(0, 3) == " - ");
        words.emplace_back(rest.substr(3, end - 3));
        rest.remove_prefix(end + 1);
    }
    return words;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    std::string bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    for (char &ch : bytes)
        if ((static_cast<unsigned char>(ch) < 0x20 && ch != '\n') || ch == '\x7f')
            ch = static_cast<char>('a' + static_cast<unsigned char>(ch) % 26);
    std::string_view input(bytes);
    std::size_t split = input.find('\xff');
    std::string_view file = input.substr(0, split);
    std::string_view answer = split == std::string_view::npos ? "" : input.substr(split + 1);
    vocabulary v;
    check(parse_vocabulary(file, v) == load_status::loaded);
    const std::int32_t ask = data[0] % v.numoflines;
    for (int which = 0; which < 2; ++which) {
        std::vector<std::string> words = listed(v, which, ask);
        check(!words.empty());
        check(is_accepted(v, which, ask, which == 0 ? half2(v, ask) : half1(v, ask)));
        bool in_listing = false;
        for (const std::string &w : words) {
            check(is_accepted(v, which, ask, w));
            in_listing = in_listing || w == answer;
        }
        check(is_accepted(v, which, ask, answer) == in_listing);
    }
    return 0;
}
