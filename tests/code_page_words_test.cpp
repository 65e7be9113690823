// Every encoding Notepad saves, on real words, converted by glibc's converter. Files of a
// few lines drawn at random from Debian's word lists (what the model was made from) and
// from FreeDict's dictionaries (what it never saw), saved in code pages 852 and 1250 and
// in UTF-8: every 852 and UTF-8 file read right; the 1250 files as often as the gates
// below say (the figures are printed). And Debian's FreeDict Polish-English dictionary
// as pairs, saved whole in each encoding: every pair shown, accepted and listed as in
// UTF-8.
#include "vocabulary/matching.hpp"
#include "vocabulary/vocabulary.hpp"

#include "recording_console.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <iconv.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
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

// A code page as a table from each of its characters to its byte, made by glibc's
// converter once, so that a file of many lines is saved without opening it each time.
struct code_page_table {
    std::vector<std::pair<std::string, char>> high; // the UTF-8 form of each byte from 0x80

    explicit code_page_table(const char *name) {
        for (int b = 0x80; b < 0x100; ++b) {
            std::string utf8;
            const char byte = static_cast<char>(b);
            if (convert(std::string_view(&byte, 1), name, "UTF-8", utf8))
                high.emplace_back(utf8, byte);
        }
    }
    // `utf8` saved in the code page: false when it holds a character the code page lacks.
    bool save(std::string_view utf8, std::string &out) const {
        out.clear();
        for (std::size_t i = 0; i < utf8.size();) {
            if (static_cast<unsigned char>(utf8[i]) < 0x80) {
                out += utf8[i++];
                continue;
            }
            bool found = false;
            for (const auto &[form, byte] : high)
                if (utf8.substr(i, form.size()) == form) {
                    out += byte;
                    i += form.size();
                    found = true;
                    break;
                }
            if (!found)
                return false;
        }
        return true;
    }
};

// What a learner's line holds on its left: words of one language, in UTF-8, each with a
// letter outside ASCII (the others are UTF-8 in any file and decide nothing).
struct word_source {
    const char *language;
    std::vector<std::string> words;
};

// A word list's words: one a line, a hunspell dictionary's first line (its size) and
// the affix flags after a word left out.
word_source list_words(const char *language, const char *path, const char *encoding,
                       bool hunspell) {
    word_source out{language, {}};
    std::ifstream in(path, std::ios::binary);
    std::string line, utf8;
    for (bool first = true; std::getline(in, line); first = false) {
        if (hunspell && first)
            continue;
        const std::string word = line.substr(0, line.find_first_of("/\t \r"));
        if (std::any_of(word.begin(), word.end(), [](char c) { return (c & 0x80) != 0; }) &&
            convert(word, encoding, "UTF-8", utf8))
            out.words.push_back(utf8);
    }
    return out;
}

// A FreeDict dictionary's headwords, as they come (capitals, phrases, abbreviations).
word_source freedict_words(const char *language, const char *name) {
    word_source out{language, {}};
    std::ifstream index(std::string("/usr/share/dictd/freedict-") + name + ".index",
                        std::ios::binary);
    std::string line;
    while (std::getline(index, line)) {
        const std::string head = line.substr(0, line.find('\t'));
        if (!head.starts_with("00database") && head.find(',') == std::string::npos &&
            std::any_of(head.begin(), head.end(), [](char c) { return (c & 0x80) != 0; }))
            out.words.push_back(head);
    }
    return out;
}

// Files drawn at random (a fixed seed), as a learner saves them: a word or two (a
// capital at the line's start at times, or all capitals as an abbreviation), a comma
// and an English word; CR LF; no line break after the last line. Of each size, in
// each encoding; how many are read right, every line shown as written.
struct file_counts {
    static constexpr int sizes[] = {1, 3, 10, 30};
    int right[3][4] = {}; // by encoding (852, 1250, UTF-8) and size
};

// The seed the files are drawn with: KESTRINO_CODE_PAGE_SEED draws others.
unsigned seed() {
    const char *const asked = std::getenv("KESTRINO_CODE_PAGE_SEED");
    return asked != nullptr ? static_cast<unsigned>(std::strtoul(asked, nullptr, 10)) : 1250;
}

file_counts count_read_right(const word_source &source, int files, const char *data) {
    static const code_page_table cp852("CP852"), cp1250("CP1250");
    static const char *const english[] = {"hand",   "house", "cat",    "to go",     "big",
                                          "friend", "town",  "number", "the water", "slowly"};
    std::mt19937 rng(seed());
    // Only the words both code pages hold.
    std::vector<const std::string *> words;
    std::string a;
    for (const std::string &w : source.words)
        if (cp852.save(w, a) && cp1250.save(w, a))
            words.push_back(&w);
    file_counts counts;
    if (words.empty())
        return counts;
    auto capitals = [](std::string word, bool first_only) {
        // ASCII letters and the letters of Latin-1 and Latin Extended A, as UTF-8.
        for (std::size_t i = 0; i < word.size(); ++i) {
            auto b = static_cast<unsigned char>(word[i]);
            if (b >= 'a' && b <= 'z') {
                word[i] = static_cast<char>(b - 32);
            } else if (b == 0xC3 && i + 1 < word.size() &&
                       static_cast<unsigned char>(word[i + 1]) >= 0xA0 &&
                       static_cast<unsigned char>(word[i + 1]) != 0xB7) {
                word[i + 1] = static_cast<char>(word[i + 1] - 0x20);
                ++i;
            } else if ((b == 0xC4 || b == 0xC5) && i + 1 < word.size()) {
                // Latin Extended A: capital and small letter in pairs, the small one odd
                // but from Ĺ to ň and from Ź to ž; ı, ĸ and ŉ have none.
                const auto c = static_cast<unsigned char>(word[i + 1]);
                const unsigned code = (b & 0x1Fu) << 6 | (c & 0x3Fu);
                const bool shifted =
                    (code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E);
                if ((code % 2 == 0) == shifted && code != 0x131 && code != 0x138 && code != 0x149 &&
                    code != 0x17F)
                    word[i + 1] = static_cast<char>(c - 1);
                ++i;
            } else if (b >= 0x80) {
                i += b >= 0xE0 ? 2 : 1;
            }
            if (first_only && (b < 0x80 || b >= 0xC0))
                break;
        }
        return word;
    };
    for (int k = 0; k < 4; ++k) {
        const int size = file_counts::sizes[k];
        for (int f = 0; f < files; ++f) {
            std::vector<std::string> lines;
            for (int z = 0; z < size; ++z) {
                std::string left = *words[rng() % words.size()];
                const unsigned form = rng() % 16;
                if (form < 3)
                    left += " " + *words[rng() % words.size()]; // a phrase
                if (form == 3)
                    left = capitals(left, false); // an abbreviation
                else if (form < 8)
                    left = capitals(left, true); // at the line's start
                lines.push_back(left + "," + english[rng() % 10]);
            }
            for (int e = 0; e < 3; ++e) {
                std::string file, saved;
                for (const std::string &l : lines) {
                    if (e == 2)
                        saved = l;
                    else if (!(e == 0 ? cp852 : cp1250).save(l, saved))
                        ADD_FAILURE() << "not in the code page: " << l;
                    file += saved + (&l == &lines.back() ? "" : "\r\n");
                }
                vocabulary v;
                EXPECT_EQ(parse_vocabulary(file, v), load_status::loaded);
                bool right = v.numoflines == size;
                for (std::int32_t z = 0; right && z < v.numoflines; ++z)
                    right = test::as_utf8(line(v, z), line_encoding(v, z)) ==
                            lines[static_cast<std::size_t>(z)];
                counts.right[e][k] += right;
                if (!right && e == 1 && std::getenv("KESTRINO_CODE_PAGE_MISSES") != nullptr)
                    std::printf("    %s, 1250, read wrong: %s\n", source.language,
                                testing::PrintToString(file).c_str());
                // Code page 852 is the program's own format, and UTF-8 is UTF-8: whatever
                // the language, whatever the size, on either data.
                if (e != 1 && !right)
                    ADD_FAILURE() << source.language << " (" << data << "), "
                                  << (e == 0 ? "code page 852" : "UTF-8")
                                  << " file read wrong: " << testing::PrintToString(file);
            }
        }
    }
    return counts;
}

void print_counts(const word_source &source, const file_counts &c, int files) {
    std::printf("  %-10s", source.language);
    for (int k = 0; k < 4; ++k)
        std::printf(" | %2d: %5d %5d %5d", file_counts::sizes[k], c.right[0][k], c.right[1][k],
                    c.right[2][k]);
    std::printf("   (of %d, %zu words)\n", files, source.words.size());
}

// How many files the tables count of each size and encoding: KESTRINO_CODE_PAGE_FILES
// asks for more, to measure a change to the model (20000 take about a minute), and
// KESTRINO_CODE_PAGE_MISSES=1 shows the code page 1250 files read wrong.
int files_of_each() {
    const char *const asked = std::getenv("KESTRINO_CODE_PAGE_FILES");
    return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 500;
}

// The gates of the code page 1250 files, by size: Polish 1 line 95 in 100, 3 lines 99,
// 10 every one; the other languages 3 lines 95, 10 lines 99.
void expect_cp1250_gates(const word_source &source, const file_counts &c, int files, bool polish) {
    const int at_least[4] = {polish ? files * 95 / 100 : 0, files * (polish ? 99 : 95) / 100,
                             polish ? files : files * 99 / 100, 0};
    for (int k = 0; k < 4; ++k)
        EXPECT_GE(c.right[1][k], at_least[k])
            << source.language << ", code page 1250, " << file_counts::sizes[k] << " lines";
}

// The table of one data's files, Polish first, and its gates.
void measure(const word_source (&sources)[5], const char *data) {
    const int files = files_of_each();
    std::printf("Files read right, of each size: code page 852, 1250, UTF-8 (%s):\n", data);
    for (const word_source &source : sources) {
        ASSERT_FALSE(source.words.empty()) << source.language << " (make deps installs it)";
        const file_counts c = count_read_right(source, files, data);
        print_counts(source, c, files);
        expect_cp1250_gates(source, c, files, &source == &sources[0]);
    }
}

// The words the letter weights were made from (tools/letter-weights): a figure on them
// shows what the model holds, not how it does on words it has not seen.
TEST(CodePageOfRealWords, FilesOfTheWordListsTheModelWasMadeFrom) {
    const word_source sources[] = {
        list_words("Polish", "/usr/share/dict/polish", "UTF-8", false),
        list_words("Czech", "/usr/share/hunspell/cs_CZ.dic", "UTF-8", true),
        list_words("Slovak", "/usr/share/hunspell/sk_SK.dic", "UTF-8", true),
        list_words("Hungarian", "/usr/share/hunspell/hu_HU.dic", "UTF-8", true),
        list_words("German", "/usr/share/hunspell/de_DE.dic", "UTF-8", true),
    };
    measure(sources, "word lists");
}

// Words nobody here wrote and the model never saw: FreeDict's headwords.
TEST(CodePageOfRealWords, FilesOfDictionariesTheModelNeverSaw) {
    const word_source sources[] = {
        freedict_words("Polish", "pol-eng"), freedict_words("Czech", "ces-eng"),
        freedict_words("Slovak", "slk-eng"), freedict_words("Hungarian", "hun-eng"),
        freedict_words("German", "deu-eng"),
    };
    measure(sources, "FreeDict");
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
