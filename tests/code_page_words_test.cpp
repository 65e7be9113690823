// Which single-byte code page a file is read in, measured on real words nobody here
// wrote: Debian's word lists, files of a few words drawn at random (a fixed seed),
// saved in code page 852 and in code page 1250 by glibc's converter. A code page 852
// file is always read as 852; a code page 1250 file of 3 lines is read right at least
// 99 times in 100, of 10 lines or more every time. The figures are printed.
#include "vocabulary/vocabulary.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kestrino {
namespace {

// `text` from one encoding to another as iconv names them: false when a character is
// not in the second.
bool convert(std::string_view text, const char *from, const char *to, std::string &out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.assign(text.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(text.data()), *at = out.data();
    std::size_t in_left = text.size(), out_left = out.size();
    const bool whole = iconv(cd, &in, &in_left, &at, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return whole;
}

// A word list: one word a line; a hunspell dictionary's first line (its size) and the
// affix flags after a word left out.
struct word_list {
    const char *language, *path, *encoding;
    bool hunspell;
    bool gated; // the figures must hold; otherwise they are only printed
};

// The list's words that hold a letter outside ASCII (the others are UTF-8 in any file
// and decide nothing), as places in its text.
struct list_words {
    std::string text;
    std::vector<std::string_view> of;
};

bool read_words(const word_list &list, list_words &out) {
    std::ifstream in(list.path, std::ios::binary);
    if (!in)
        return false;
    out.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::string_view rest = out.text;
    for (bool first = true; !rest.empty(); first = false) {
        const std::size_t lf = rest.find('\n');
        std::string_view word = rest.substr(0, lf);
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        word = word.substr(0, word.find_first_of("/\t \r"));
        if (list.hunspell && first)
            continue;
        for (unsigned char b : word)
            if (b >= 0x80) {
                out.of.push_back(word);
                break;
            }
    }
    return !out.of.empty();
}

TEST(CodePageOfRealWords, Cp852AlwaysAndCp1250FromThreeLines) {
    const word_list lists[] = {
        {"Polish (wpolish)", "/usr/share/dict/polish", "UTF-8", false, true},
        {"Czech (hunspell-cs)", "/usr/share/hunspell/cs_CZ.dic", "UTF-8", true, true},
        {"Slovak (hunspell-sk)", "/usr/share/hunspell/sk_SK.dic", "UTF-8", true, false},
        {"Hungarian (hunspell-hu)", "/usr/share/hunspell/hu_HU.dic", "UTF-8", true, false},
        {"Slovene (hunspell-sl)", "/usr/share/hunspell/sl_SI.dic", "ISO-8859-2", true, false},
        {"Croatian (hunspell-hr)", "/usr/share/hunspell/hr_HR.dic", "UTF-8", true, false},
        {"German (hunspell-de-de)", "/usr/share/hunspell/de_DE.dic", "UTF-8", true, false},
    };
    constexpr int files = 1000; // of each size, in each code page
    const int sizes[] = {1, 3, 10, 30};
    std::printf("files of each size read right, of %d (a code page 852 file read as 852;\n"
                "a code page 1250 file read as 1250):\n",
                files);
    for (const word_list &list : lists) {
        list_words w;
        if (!read_words(list, w)) {
            ADD_FAILURE() << list.language << ": no words in " << list.path
                          << " (make deps installs it)";
            continue;
        }
        std::printf("  %-24s", list.language);
        std::mt19937 rng(1250);
        for (const int size : sizes) {
            int right[2] = {0, 0}; // code page 852, 1250
            for (int f = 0; f < files; ++f) {
                // The same words in both code pages: ones each of them holds.
                std::string in852, in1250, utf8, a, b;
                for (int z = 0; z < size;) {
                    const std::string_view word = w.of[rng() % w.of.size()];
                    if (!convert(word, list.encoding, "UTF-8", utf8) ||
                        !convert(utf8, "UTF-8", "CP852", a) || !convert(utf8, "UTF-8", "CP1250", b))
                        continue;
                    const char *end = ++z < size ? "\r\n" : "";
                    in852 += a + end;
                    in1250 += b + end;
                }
                vocabulary v852, v1250;
                ASSERT_EQ(parse_vocabulary(in852, v852), load_status::loaded);
                ASSERT_EQ(parse_vocabulary(in1250, v1250), load_status::loaded);
                right[0] += v852.single_byte == text_encoding::cp852;
                right[1] += v1250.single_byte == text_encoding::cp1250;
                if (list.gated) {
                    EXPECT_EQ(v852.single_byte, text_encoding::cp852)
                        << list.language << ", read as 1250: " << testing::PrintToString(in852);
                    if (size >= 10) {
                        EXPECT_EQ(v1250.single_byte, text_encoding::cp1250)
                            << list.language << ", read as 852: " << testing::PrintToString(in1250);
                    }
                }
            }
            std::printf(" %2d lines: 852 %4d, 1250 %4d;", size, right[0], right[1]);
            if (list.gated && size == 3) {
                EXPECT_GE(right[1], files * 99 / 100) << list.language;
            }
        }
        std::printf("\n");
    }
}

} // namespace
} // namespace kestrino
