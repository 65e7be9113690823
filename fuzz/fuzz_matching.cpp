// The matcher: an answer is accepted exactly when print_accepted lists it, in both
// directions, and the listing is never empty.
//
// Input: one byte for the entry asked, then the vocabulary, then 0xFF and the answer.
// Control bytes other than LF, and the UTF-8 C1 controls (C2 80..9F), are made letters
// first: every console shows a control character in caret form or by its code, which
// would make the listing differ from the words listed. Matching compares words as shown
// (a line in code page 852 or 1250, as the file is read, converted), whatever their
// bytes; a file with a UTF-16 mark is decoded first.
#include "check.hpp"
#include "console/console.hpp"
#include "recording_console.hpp"
#include "vocabulary/matching.hpp"
#include "vocabulary/vocabulary.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace kestrino;
using kestrino::fuzz::check;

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
    std::string file(input.substr(0, split));
    std::string_view answer = split == std::string_view::npos ? "" : input.substr(split + 1);
    vocabulary v;
    check(parse_vocabulary(file, v) == load_status::loaded);
    // Read in code page 1250, the bytes it leaves undefined are its C1 controls: made
    // letters too, and the file read again (in whichever code pages its lines then are).
    bool in_cp1250 = false;
    for (std::int32_t z = 0; z < v.numoflines; ++z)
        in_cp1250 = in_cp1250 || line_encoding(v, z) == text_encoding::cp1250;
    if (in_cp1250 && file.find_first_of("\x81\x83\x88\x90\x98") != std::string::npos) {
        for (char &ch : file)
            if (std::string_view("\x81\x83\x88\x90\x98").find(ch) != std::string_view::npos)
                ch = 'q';
        check(parse_vocabulary(file, v) == load_status::loaded);
    }
    const std::int32_t ask = data[0] % v.numoflines;
    for (int which = 0; which < 2; ++which) {
        std::vector<std::string> words = listed(v, which, ask);
        check(!words.empty());
        const std::string opposite =
            fuzz::as_utf8(which == 0 ? half2(v, ask) : half1(v, ask), line_encoding(v, ask));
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
