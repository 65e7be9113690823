// Every encoding Notepad saves, on real words nobody here wrote, converted by glibc's
// converter. Which single-byte code page a file is read in: Debian's word lists, files
// of a few words drawn at random (a fixed seed), saved in code page 852 and in code
// page 1250. A code page 852 file is always read as 852; a code page 1250 file of 3
// lines is read right at least 99 times in 100, of 10 lines or more every time (the
// figures are printed). And Debian's FreeDict Polish-English dictionary as pairs, saved
// whole in each encoding: every pair shown, accepted and listed as in UTF-8.
#include "vocabulary/matching.hpp"
#include "vocabulary/vocabulary.hpp"

#include "recording_console.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <iconv.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    bool gated; // the code page 1250 figures must hold; otherwise they are only printed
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
    // Of each size, in each code page; KESTRINO_CODE_PAGE_FILES asks for more, to measure
    // a change to the weights (20000 take some ten seconds).
    const char *const asked = std::getenv("KESTRINO_CODE_PAGE_FILES");
    const int files = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 1000;
    const int sizes[] = {1, 2, 3, 10, 30};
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
                // Code page 852 is the program's own format: whatever the language.
                EXPECT_EQ(v852.single_byte, text_encoding::cp852)
                    << list.language << ", read as 1250: " << testing::PrintToString(in852);
                if (list.gated && size >= 10) {
                    EXPECT_EQ(v1250.single_byte, text_encoding::cp1250)
                        << list.language << ", read as 852: " << testing::PrintToString(in1250);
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

// The pairs of Debian's FreeDict Polish-English dictionary, "polish,english": each
// headword of its index and the first line of its translations (a sense's number left
// out), where both are in code pages 852 and 1250 and the headword holds no comma.
std::vector<std::string> freedict_pairs() {
    const char *const base = "/usr/share/dictd/freedict-pol-eng";
    std::string dict;
    if (gzFile z = gzopen((std::string(base) + ".dict.dz").c_str(), "rb")) {
        char buffer[1 << 16];
        for (int n; (n = gzread(z, buffer, sizeof buffer)) > 0;)
            dict.append(buffer, static_cast<std::size_t>(n));
        gzclose(z);
    }
    std::ifstream index(std::string(base) + ".index", std::ios::binary);
    auto number = [](std::string_view digits) { // dictd's base 64
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::size_t n = 0;
        for (char c : digits)
            n = n * 64 + alphabet.find(c);
        return n;
    };
    std::vector<std::string> pairs;
    std::string line, converted;
    while (std::getline(index, line)) {
        const std::size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
        const std::string head = line.substr(0, tab);
        if (tab2 == std::string::npos || head.starts_with("00database") ||
            head.find(',') != std::string::npos)
            continue;
        const std::size_t at = number(line.substr(tab + 1, tab2 - tab - 1)),
                          size = number(line.substr(tab2 + 1));
        if (at + size > dict.size())
            continue;
        const std::string_view entry = std::string_view(dict).substr(at, size);
        const std::size_t first_end = entry.find('\n');
        if (first_end == std::string_view::npos)
            continue;
        std::string english(
            entry.substr(first_end + 1, entry.find('\n', first_end + 1) - first_end - 1));
        while (!english.empty() && (english.back() == '.' || english.back() == ' ' ||
                                    (english.back() >= '0' && english.back() <= '9')))
            english.pop_back();
        const std::string pair = head + "," + english;
        if (!english.empty() && convert(pair, "UTF-8", "CP852", converted) &&
            convert(pair, "UTF-8", "CP1250", converted))
            pairs.push_back(pair);
    }
    return pairs;
}

// What a question lists after a wrong answer.
std::string listed_answers(const vocabulary &v, int which, std::int32_t ask) {
    test::recording r;
    r.kind = platform::stream_kind::plain;
    console c = test::recording_console(r);
    print_accepted(c, v, which, ask);
    return r.record;
}

TEST(CodePageOfRealWords, FreeDictPairsInEveryEncodingNotepadSaves) {
    const std::vector<std::string> pairs = freedict_pairs();
    ASSERT_GT(pairs.size(), 30000u) << "dict-freedict-pol-eng (make deps installs it)";
    std::string utf8;
    for (const std::string &pair : pairs)
        utf8 += pair + "\r\n";
    struct form {
        const char *name, *iconv_name, *mark;
        text_encoding single_byte;
    };
    const form forms[] = {
        {"code page 1250 (ANSI)", "CP1250", "", text_encoding::cp1250},
        {"code page 852", "CP852", "", text_encoding::cp852},
        {"UTF-8 with a mark", "UTF-8", "\xEF\xBB\xBF", text_encoding::cp852},
        {"UTF-16 LE (Unicode)", "UTF-16LE", "\xFF\xFE", text_encoding::cp852},
        {"UTF-16 BE (Unicode big endian)", "UTF-16BE", "\xFE\xFF", text_encoding::cp852},
    };
    vocabulary plain;
    ASSERT_EQ(parse_vocabulary(utf8, plain), load_status::loaded);
    for (const form &f : forms) {
        std::string saved;
        ASSERT_TRUE(convert(utf8, "UTF-8", f.iconv_name, saved)) << f.name;
        vocabulary v;
        ASSERT_EQ(parse_vocabulary(f.mark + saved, v), load_status::loaded) << f.name;
        ASSERT_EQ(v.numoflines, plain.numoflines) << f.name;
        EXPECT_EQ(v.single_byte, f.single_byte) << f.name;
        for (std::int32_t z = 0; z < v.numoflines; ++z) {
            ASSERT_EQ(test::as_utf8(half1(v, z), line_encoding(v, z)), half1(plain, z))
                << f.name << ", line " << z;
            ASSERT_EQ(test::as_utf8(half2(v, z), line_encoding(v, z)), half2(plain, z))
                << f.name << ", line " << z;
        }
        // Every pair asked would scan the whole file for each: every 241st is asked.
        for (std::int32_t z = 0; z < v.numoflines; z += 241)
            for (int which = 0; which < 2; ++which) {
                const std::string answer(which == 0 ? half2(plain, z) : half1(plain, z));
                EXPECT_TRUE(is_accepted(v, which, z, answer)) << f.name << ", line " << z;
                EXPECT_FALSE(is_accepted(v, which, z, answer + "x")) << f.name << ", line " << z;
                EXPECT_EQ(listed_answers(v, which, z), listed_answers(plain, which, z))
                    << f.name << ", line " << z;
            }
    }
}

} // namespace
} // namespace kestrino
