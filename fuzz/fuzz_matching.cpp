// The matcher: an answer is accepted exactly when print_accepted lists it, in both
// directions, and the listing is never empty.
//
// Input: one byte for the entry asked, then the vocabulary, then 0xFF and the answer.
// Control bytes other than LF, and the UTF-8 C1 controls (C2 80..9F), are made letters
// first: every console shows a control character in caret form or by its code, which
// would make the listing differ from the words listed. Matching compares words as shown
// (a code page 852 line converted), whatever their bytes.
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

// The listed words: each line is " - word", the word as shown, in UTF-8 (it holds no
// control character).
static std::vector<std::string> listed(const vocabulary &v, int which, std::int32_t ask) {
    test::recording r;
    console c = test::recording_console(r);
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
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const bool c1 = b == 0xC2 && i + 1 < bytes.size() &&
                        static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(bytes[i + 1]) < 0xA0;
        if ((b < 0x20 && b != '\n') || b == 0x7f || c1)
            bytes[i] = static_cast<char>('a' + b % 26);
    }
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
        std::string opposite(which == 0 ? half2(v, ask) : half1(v, ask));
        if (line_encoding(v, ask) == text_encoding::cp852)
            opposite = cp852_to_utf8(opposite);
        check(is_accepted(v, which, ask, opposite));
        bool in_listing = false;
        for (const std::string &w : words) {
            check(is_accepted(v, which, ask, w));
            in_listing = in_listing || w == answer;
        }
        check(is_accepted(v, which, ask, answer) == in_listing);
    }
    return 0;
}
