#include "vocabulary/vocabulary.hpp"

#include "text/single_byte.hpp"
#include "vocabulary/line_marks.hpp"
#include "vocabulary/matching.hpp"

#include "reference_vocabulary.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestrino {
namespace {

using sides = std::vector<std::pair<std::string, std::string>>;

// The sides as the file has them.
sides entries(const vocabulary &v) {
    sides out;
    for (std::int32_t z = 0; z < v.numoflines; ++z)
        out.emplace_back(half1(v, z), half2(v, z));
    return out;
}

// The sides as they are shown: a line in code page 852 or 1250 converted (by the
// published table).
sides shown(const vocabulary &v) {
    sides out;
    for (std::int32_t z = 0; z < v.numoflines; ++z) {
        const text_encoding encoding = line_encoding(v, z);
        out.emplace_back(test::as_utf8(half1(v, z), encoding),
                         test::as_utf8(half2(v, z), encoding));
    }
    return out;
}

// The file parsed every way this processor has, which must agree entry for entry: the
// wider vector instructions, those every processor of its kind has, and eight bytes at
// a time in ordinary registers.
vocabulary parse(const std::string &bytes) {
    vocabulary v;
    EXPECT_EQ(parse_vocabulary(bytes, v, INT32_MAX, scan_form::portable), load_status::loaded);
    for (scan_form form : {scan_form::vector, scan_form::wide}) {
        if (form == scan_form::wide && !wide_scan_available())
            continue;
        vocabulary w;
        EXPECT_EQ(parse_vocabulary(bytes, w, INT32_MAX, form), load_status::loaded);
        EXPECT_EQ(w.numoflines, v.numoflines);
        for (std::int32_t z = 0; z < std::min(v.numoflines, w.numoflines); ++z) {
            const entry &a = entry_at(v, z), &b = entry_at(w, z);
            EXPECT_TRUE(a.start == b.start && a.comma == b.comma && a.half2 == b.half2)
                << "line " << z << " of form " << static_cast<int>(form);
        }
    }
    return v;
}

// Every entry's sides as shown, and its encoding, against the straightforward reading,
// each line in the encoding the rule weighs for it from its bytes alone.
void expect_as_the_reference_reads(const std::string &file, const std::string &what) {
    const vocabulary v = parse(file);
    const std::vector<test::reference_entry> want =
        test::reference_entries(file, [&](std::string_view line, bool valid_utf8) {
            return line_reading(line, valid_utf8, v.single_byte);
        });
    ASSERT_EQ(v.numoflines, static_cast<std::int32_t>(want.size())) << what;
    const sides got = shown(v);
    for (std::int32_t z = 0; z < v.numoflines; ++z) {
        const auto i = static_cast<std::size_t>(z);
        EXPECT_EQ(got[i], std::make_pair(want[i].half1, want[i].half2)) << what << ", line " << z;
        EXPECT_EQ(line_encoding(v, z) != text_encoding::utf8, want[i].single_byte)
            << what << ", line " << z;
    }
}

TEST(VocabularyLines, FileContentToEntries) {
    struct row {
        const char *what;
        std::string content;
        sides expected;
    };
    const std::string big(100000, 'x');
    const row rows[] = {
        {"empty file", "", {{"", ""}}},
        {"no final line break", "dom,house", {{"dom", "house"}}},
        {"final CR LF adds an empty entry", "dom,house\r\n", {{"dom", "house"}, {"", ""}}},
        {"two lines", "dom,house\r\nkot,cat", {{"dom", "house"}, {"kot", "cat"}}},
        {"a single LF", "\n", {{"", ""}, {"", ""}}},
        {"later commas belong to half2", "dom,house,home", {{"dom", "house,home"}}},
        {"empty half1", ",x", {{"", "x"}}},
        {"empty half2", "x,", {{"x", ""}}},
        {"no comma: both sides", "kot", {{"kot", "kot"}}},
        {"blanks kept", "dom , house", {{"dom ", " house"}}},
        {"CR at the very end", "kot,cat\r", {{"kot", "cat\r"}}},
        {"lone CRs are data", "kot,cat\rpies,dog\r", {{"kot", "cat\rpies,dog\r"}}},
        {"CR CR LF", "kot,cat\r\r\n", {{"kot", "cat\r"}, {"", ""}}},
        {"0x1A ends the content", "kot,cat\n\x1apies,dog\n", {{"kot", "cat"}, {"", ""}}},
        {"0x1A first", "\x1akot,cat", {{"", ""}}},
        {"NUL is data", std::string("a\0,b", 4), {{std::string("a\0", 2), "b"}}},
        {"LF LF in the middle", "a,b\n\nc,d", {{"a", "b"}, {"", ""}, {"c", "d"}}},
    };
    for (const row &r : rows)
        EXPECT_EQ(entries(parse(r.content)), r.expected) << r.what;
}

TEST(VocabularyLines, Half2IsCutAt99999Bytes) {
    std::string file(100001, 'x');
    file[0] = ',';
    vocabulary v = parse(file);
    EXPECT_EQ(half1(v, 0), "");
    EXPECT_EQ(half2(v, 0), std::string(99999, 'x'));
    EXPECT_EQ(line(v, 0).size(), 100001u);

    vocabulary no_comma = parse(std::string(100000, 'y') + "\nz");
    EXPECT_EQ(half1(no_comma, 0).size(), 100000u);
    EXPECT_EQ(half2(no_comma, 0), std::string(99999, 'y'));
    EXPECT_EQ(half1(no_comma, 1), "z");
}

TEST(VocabularyLines, LinesLeaveOutTheirLineEnds) {
    vocabulary v = parse("a,b\r\nc\r\r\n\r\n\rd\nlast\r");
    std::vector<std::string> lines;
    for (std::int32_t z = 0; z < v.numoflines; ++z)
        lines.emplace_back(line(v, z));
    EXPECT_EQ(lines, (std::vector<std::string>{"a,b", "c\r", "", "\rd", "last\r"}));
}

// Long sides on both sides of the 99999-byte cut read back and match exactly.
TEST(VocabularyLines, LongSidesAroundTheCut) {
    for (std::size_t size : {32766u, 32767u, 32768u, 65534u, 65535u, 65536u, 99999u, 100000u}) {
        const std::string left(size, 'l'), right(size, 'r');
        vocabulary v = parse("x,y\n" + left + "," + right + "\n" + left + "\n" + left + "x,y");
        const std::string cut = right.substr(0, 99999);
        EXPECT_EQ(half1(v, 1), left) << size;
        EXPECT_EQ(half2(v, 1), cut) << size;
        EXPECT_EQ(half1(v, 2), left) << size;
        EXPECT_EQ(half2(v, 2), left.substr(0, 99999)) << size;
        EXPECT_EQ(half1(v, 3), left + "x") << size;
        EXPECT_EQ(half2(v, 0), "y") << size;
        EXPECT_EQ(half2(v, 3), "y") << size;
        EXPECT_TRUE(is_accepted(v, 0, 1, cut)) << size;
        EXPECT_TRUE(is_accepted(v, 1, 1, left)) << size;
        EXPECT_FALSE(is_accepted(v, 0, 1, cut + "r")) << size;
        std::string same_length = cut;
        same_length[0] = 'q';
        EXPECT_FALSE(is_accepted(v, 0, 1, same_length)) << size;
    }
}

// Every byte value right after a line break and right after a comma: only LF, the
// comma itself and 0x1A change how the lines are cut.
TEST(VocabularyLines, EveryByteAfterALineBreakAndAComma) {
    for (int b = 0; b < 256; ++b) {
        const std::string x(1, static_cast<char>(b));
        sides expected = {{"p", "q"}, {x, "s"}, {"t", x + "u"}};
        if (b == '\n')
            expected = {{"p", "q"}, {"", ""}, {"", "s"}, {"t", ""}, {"u", "u"}};
        else if (b == ',')
            expected = {{"p", "q"}, {"", ",s"}, {"t", ",u"}};
        else if (b == 0x1a)
            expected = {{"p", "q"}, {"", ""}};
        EXPECT_EQ(entries(parse("p,q\n" + x + ",s\nt," + x + "u")), expected) << "byte " << b;
    }
}

// The same bytes inside a file long enough for the vector loops: each byte under test
// at every position of a 16- and a 64-byte block (a byte from 0x80, alone among ASCII,
// makes its line single-byte, shown converted in the code page the file is read in).
TEST(VocabularyLines, EveryByteInsideALongFile) {
    for (int b = 0; b < 256; ++b)
        for (std::size_t shift = 0; shift < 64; ++shift) {
            const std::string x(1, static_cast<char>(b));
            vocabulary alone;
            ASSERT_EQ(parse_vocabulary("t," + x + "s", alone), load_status::loaded);
            const std::string as_shown = test::as_utf8(x, line_encoding(alone, 0));
            std::string file;
            sides expected;
            for (int k = 0; k < 12; ++k) { // 96 bytes and more before the byte
                file += "ab,cdef\n";
                expected.emplace_back("ab", "cdef");
            }
            file += std::string(shift, 'q') + "," + x + "s\nt";
            if (b == '\n') {
                expected.emplace_back(std::string(shift, 'q'), "");
                expected.emplace_back("s", "s");
            } else if (b == 0x1a) {
                expected.emplace_back(std::string(shift, 'q'), "");
                file += std::string(200, 'z'); // never read
                EXPECT_EQ(shown(parse(file)), expected) << b << " " << shift;
                continue;
            } else {
                expected.emplace_back(std::string(shift, 'q'), as_shown + "s");
            }
            expected.emplace_back("t", "t");
            file += std::string(100, 'u'); // after the byte, more than a block
            expected.back() = {"t" + std::string(100, 'u'), "t" + std::string(100, 'u')};
            ASSERT_EQ(shown(parse(file)), expected) << b << " " << shift;
        }
}

// The masks of a block, in both forms, against a byte-by-byte reading: blocks of
// every mix of the marked bytes, their neighbours and the bytes that begin and continue
// UTF-8 characters, and each of the 256 byte values at each of the 64 places.
TEST(VocabularyLines, BlockMarksMatchTheBytes) {
    auto expected = [](const unsigned char *p) {
        line_marks m{0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 64; ++k) {
            m.lf |= std::uint64_t{p[k] == '\n'} << k;
            m.comma |= std::uint64_t{p[k] == ','} << k;
            m.cr |= std::uint64_t{p[k] == '\r'} << k;
            m.high |= std::uint64_t{p[k] >= 0x80} << k;
            m.cont |= std::uint64_t{p[k] >= 0x80 && p[k] <= 0xBF} << k;
            m.lead2 |= std::uint64_t{p[k] >= 0xC2 && p[k] <= 0xDF} << k;
        }
        return m;
    };
    auto check = [&](const unsigned char *block, const std::string &what) {
        const line_marks want = expected(block);
        std::vector<line_marks> forms = {mark_block(block), mark_block_portable(block)};
        if (wide_scan_available())
            forms.push_back(mark_block_wide(block));
        for (const line_marks &got : forms) {
            ASSERT_EQ(got.lf, want.lf) << what;
            ASSERT_EQ(got.comma, want.comma) << what;
            ASSERT_EQ(got.cr, want.cr) << what;
            ASSERT_EQ(got.high, want.high) << what;
            ASSERT_EQ(got.cont, want.cont) << what;
            ASSERT_EQ(got.lead2, want.lead2) << what;
        }
    };
    const unsigned char pool[] = {'\n', ',',         '\r', '\t', '\v', '+',  '-',  'a',
                                  0x00, 0x0A | 0x80, 0x8A, 0xFF, 0x7F, 0x01, 0x80, 0xBF,
                                  0xC0, 0xC1,        0xC2, 0xDF, 0xE0, 0xF4, 0xC5, 0xB0};
    std::uint32_t seed = 1;
    unsigned char block[64];
    for (int round = 0; round < 2000; ++round) {
        for (unsigned char &b : block) {
            seed = seed * 1103515245u + 12345u;
            b = pool[(seed >> 16) % sizeof pool];
        }
        check(block, "mix " + std::to_string(round));
    }
    for (int value = 0; value < 256; ++value)
        for (int at = 0; at < 64; ++at) {
            std::fill(std::begin(block), std::end(block), 'x');
            block[at] = static_cast<unsigned char>(value);
            check(block, std::to_string(value) + " at " + std::to_string(at));
        }
}

// What decides a line's encoding, and what cuts the text, at every place around the
// edges of the blocks of 16, 32 and 64 bytes and at the end of the text: characters of
// two, three and four bytes (and ones broken off by the line feed, by a CR before it or
// by the end), forms that are not UTF-8 (overlong, surrogates, past U+10FFFF, C0 and C1),
// a CR before LF, a comma, a 0x1A and a byte-order mark. Each file is read as the
// straightforward reading reads it.
TEST(VocabularyLines, EncodingAndCutsAtBlockEdges) {
    struct row {
        const char *what;
        std::string bytes;
    };
    const row rows[] = {
        {"two bytes", "\xc5\x82"},
        {"three bytes", "\xe2\x82\xac"},
        {"four bytes", "\xf0\x9f\x98\x80"},
        {"two bytes cut", "\xc5"},
        {"three bytes cut", "\xe2\x82"},
        {"four bytes cut", "\xf0\x9f\x98"},
        {"a continuation alone", "\xa5"},
        {"two continuations after a first byte", "\xc5\x82\x82"},
        {"overlong", "\xc0\xaf"},
        {"overlong of three", "\xe0\x80\xaf"},
        {"surrogate", "\xed\xa0\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80"},
        {"never in UTF-8", "\xff"},
        {"code page 852 that is UTF-8 too", "\xe4\xa5\x86"},
        {"code page 852 ń then ą", "\xe4\xa5"},
        // Těšíčko in code page 852: Ř and a first byte of two, then the first byte of a
        // longer character, which that first byte must not be read as starting.
        {"a first byte just before a longer one", "T\xd8\xe7\xa1\x9fko"},
        {"CR LF", "\r\n"},
        {"a first byte before CR LF", "\xc5\r\n"},
        {"comma", ","},
        {"0x1A", "\x1a"},
        {"byte-order mark", "\xef\xbb\xbf"},
    };
    for (const row &r : rows)
        for (std::size_t block : {16, 32, 64})
            for (std::size_t at = block - 5; at <= block + 1; ++at) {
                // The bytes at `at`, between ASCII or at the very end; in a line before
                // or after a UTF-8 line and a code page 852 line.
                const std::string pad(at, 'a');
                for (const std::string &after : {std::string("b,c"), std::string()}) {
                    std::string file = pad + r.bytes + after;
                    expect_as_the_reference_reads(file, std::string(r.what) + " at " +
                                                            std::to_string(at) + "+" + after);
                    file = "\xc5\xbc,\xc3\xb3\n" + pad.substr(9) + r.bytes + after + "\n\x88,x";
                    expect_as_the_reference_reads(file, std::string(r.what) + " mixed at " +
                                                            std::to_string(at) + "+" + after);
                }
            }
    // A mark at the very start only is one; 0x1A before it leaves nothing.
    expect_as_the_reference_reads("\xef\xbb\xbf\xef\xbb\xbf,x", "two marks");
    expect_as_the_reference_reads("\x1a\xef\xbb\xbf", "0x1A first");
}

// Lines of every length from 0 to 150 bytes, with no comma or a first comma at every
// place, ending in LF, CR LF, CR CR LF or LF LF, one after another so that every line
// end and comma falls at every place of a 64-byte block, and on both sides of a
// block's edge (a CR its last byte, the LF the next block's first): the sides equal a
// plain split of the file, line by line.
TEST(VocabularyLines, LinesAcrossBlockEdges) {
    auto plain_split = [](const std::string &file) {
        sides out;
        std::size_t begin = 0;
        for (;;) {
            const std::size_t lf = file.find('\n', begin);
            std::string line = file.substr(begin, lf == std::string::npos ? lf : lf - begin);
            if (lf != std::string::npos && !line.empty() && line.back() == '\r')
                line.pop_back();
            const std::size_t comma = line.find(',');
            out.emplace_back(line.substr(0, comma),
                             comma == std::string::npos ? line : line.substr(comma + 1));
            if (lf == std::string::npos)
                return out;
            begin = lf + 1;
        }
    };
    const char *const ends[] = {"\n", "\r\n", "\r\r\n", "\n\n"};
    std::string file;
    int n = 0;
    for (std::size_t length = 0; length <= 150; ++length)
        for (std::size_t comma = 0; comma <= length; comma += 1 + length / 9, ++n) {
            std::string text(length, static_cast<char>('a' + n % 26));
            if (comma < length) // none when it stands at the line's end
                text[comma] = ',';
            if (comma + 2 < length)
                text[comma + 2] = ','; // a later comma is part of half2
            file += text + ends[n % 4];
        }
    file += "last,line";
    for (std::size_t shift = 0; shift < 64; shift += 7) {
        const std::string shifted = std::string(shift, 's') + file;
        ASSERT_EQ(entries(parse(shifted)), plain_split(shifted)) << shift;
    }
}

// Thousands of distinct pairs of varied lengths: every entry, the first and the last
// included, accepts its own answer in both directions and nothing one byte off.
TEST(VocabularyLines, EveryEntryOfALargeFileAcceptsItsOwnAnswer) {
    constexpr int count = 5000;
    auto left = [](int z) {
        std::string word(1 + static_cast<std::size_t>(z % 5), 'a');
        word[0] = 'l';
        return word + std::to_string(z);
    };
    auto right = [](int z) {
        return std::to_string(z) + std::string(static_cast<std::size_t>(z % 3), 'b') + 'r';
    };
    std::string file;
    for (int z = 0; z < count; ++z)
        file += left(z) + "," + right(z) + (z + 1 < count ? "\r\n" : "");
    const vocabulary v = parse(file);
    ASSERT_EQ(v.numoflines, count);
    for (int z = 0; z < count; ++z) {
        ASSERT_TRUE(is_accepted(v, 0, z, right(z))) << z;
        ASSERT_TRUE(is_accepted(v, 1, z, left(z))) << z;
        ASSERT_FALSE(is_accepted(v, 0, z, right(z) + "x")) << z;
        std::string near = left(z);
        near[0] = 'x';
        ASSERT_FALSE(is_accepted(v, 1, z, near)) << z;
    }
}

TEST(VocabularyLines, LineCountGuard) {
    vocabulary v;
    EXPECT_EQ(parse_vocabulary("a\nb\nc", v, 3), load_status::loaded);
    EXPECT_EQ(parse_vocabulary("a\nb\nc\n", v, 3), load_status::too_large);
    // Many short lines: the table grows while the text is read.
    std::string many;
    for (int z = 0; z < 5000; ++z)
        many += "a\n";
    EXPECT_EQ(parse_vocabulary(many, v), load_status::loaded);
    EXPECT_EQ(v.numoflines, 5001);
    EXPECT_EQ(parse_vocabulary(many, v, 5000), load_status::too_large);
}

class VocabularyFile : public test::in_temp_dir {};

TEST_F(VocabularyFile, ReadsDaneTxtFromTheWorkingDirectory) {
    write_file("dane.txt", "kot,cat\r\npies,dog");
    vocabulary v;
    ASSERT_EQ(load_vocabulary(v), load_status::loaded);
    EXPECT_EQ(entries(v), (sides{{"kot", "cat"}, {"pies", "dog"}}));
}

TEST_F(VocabularyFile, NeverChangesTheFile) {
    const std::string content = "kot,cat\r\n\x1a tail";
    write_file("dane.txt", content);
    auto stamp = std::filesystem::last_write_time("dane.txt");
    vocabulary v;
    ASSERT_EQ(load_vocabulary(v), load_status::loaded);
    EXPECT_EQ(read_file("dane.txt"), content);
    EXPECT_EQ(std::filesystem::last_write_time("dane.txt"), stamp);
}

TEST_F(VocabularyFile, MissingFileCannotBeOpened) {
    vocabulary v;
    EXPECT_EQ(load_vocabulary(v), load_status::cannot_open);
    EXPECT_FALSE(std::filesystem::exists("dane.txt")); // not created
}

TEST_F(VocabularyFile, DirectoryCannotBeOpened) {
    std::filesystem::create_directory("dane.txt");
    vocabulary v;
    EXPECT_EQ(load_vocabulary(v), load_status::cannot_open);
}

TEST_F(VocabularyFile, OtherFoldersAreNotSearched) {
    std::filesystem::create_directory("sub");
    write_file("sub/dane.txt", "kot,cat");
    vocabulary v;
    EXPECT_EQ(load_vocabulary(v), load_status::cannot_open);
}

TEST(VocabularyEncoding, Cp852FileIsShownConvertedSideBySide) {
    // żółw,turtle / kot (no comma) / łódź,boat,łódka
    vocabulary v = parse("\xbe\xa2\x88w,turtle\r\nkot\r\n\x88\xa2"
                         "d\xab,boat,\x88\xa2"
                         "dka");
    EXPECT_EQ(shown(v), (sides{{"żółw", "turtle"}, {"kot", "kot"}, {"łódź", "boat,łódka"}}));
}

// The text is the file's bytes: nothing is converted when it is read, in either encoding.
TEST(VocabularyEncoding, TheFileBytesAreKept) {
    for (const std::string file : {"żółw,turtle", "\xbe\xa2\x88w,turtle\nkot"}) {
        vocabulary v = parse(file);
        EXPECT_EQ(std::string_view(text(v), v.text_size), file);
    }
}

// Loading and parsing give the same table, long lines of code page 852 included.
TEST_F(VocabularyFile, LoadedAsParsed) {
    const std::string zs(100000, '\xbe'); // 'ż' in code page 852
    const std::string content =
        "kot,cat\r\n\xbe\xa2\x88w,turtle\r\nab\r\na," + zs + "\n" + zs + "\nx,y";
    write_file("dane.txt", content);
    vocabulary loaded;
    ASSERT_EQ(load_vocabulary(loaded), load_status::loaded);
    vocabulary parsed = parse(content);
    EXPECT_EQ(shown(loaded), shown(parsed));
    std::vector<std::string> lines;
    for (std::int32_t z = 0; z < loaded.numoflines; ++z)
        lines.emplace_back(line(loaded, z));
    EXPECT_EQ(lines, (std::vector<std::string>{"kot,cat", "\xbe\xa2\x88w,turtle", "ab", "a," + zs,
                                               zs, "x,y"}));
    EXPECT_EQ(read_file("dane.txt"), content);
}

// Each line on its own: a UTF-8 line stays, a code page 852 line (or one with a stray
// Latin-1 byte, which reads as a word in 852 too) is read as code page 852; a file that
// mixes them shows every line right.
TEST(VocabularyEncoding, EachLineIsReadInItsOwnEncoding) {
    const std::string file = "żółw,turtle\r\n" // UTF-8
                             "\x88\xa2"
                             "d\xab,boat\r\n"        // łódź in code page 852
                             "caf\xe9,kawiarnia\r\n" // Latin-1 é: not UTF-8, so Ú
                             "kot,\xc5\x82\xc3\xb3"
                             "d\xc5\xba"; // łódź in UTF-8 again
    const vocabulary v = parse(file);
    EXPECT_EQ(
        shown(v),
        (sides{{"żółw", "turtle"}, {"łódź", "boat"}, {"cafÚ", "kawiarnia"}, {"kot", "łódź"}}));
    std::vector<text_encoding> encodings;
    for (std::int32_t z = 0; z < v.numoflines; ++z)
        encodings.push_back(line_encoding(v, z));
    EXPECT_EQ(encodings, (std::vector<text_encoding>{text_encoding::utf8, text_encoding::cp852,
                                                     text_encoding::cp852, text_encoding::utf8}));
    EXPECT_EQ(entries(v)[1], (std::pair<std::string, std::string>{"\x88\xa2"
                                                                  "d\xab",
                                                                  "boat"}));
}

// The lines that are not UTF-8 are read in the code page decided for the file: code
// page 1250 where they clearly read as words in it, code page 852 otherwise, however
// short; a file mixing the two in the one most of its lines are in, but for a line that
// holds in it a character no word holds and none in the other. UTF-8 lines stay.
TEST(VocabularyEncoding, SingleByteCodePageOfTheFile) {
    struct row {
        const char *what;
        std::string file;
        text_encoding single_byte;
        sides expected;
    };
    // łódź,boat / żółw,turtle / żaba,frog in code page 852, and in 1250.
    const std::string lodz852 = "\x88\xa2"
                                "d\xab,boat",
                      zolw852 = "\xbe\xa2\x88w,turtle",
                      zaba852 = "\xbe"
                                "aba,frog";
    const std::string lodz1250 = "\xb3\xf3"
                                 "d\x9f,boat",
                      zolw1250 = "\xbf\xf3\xb3w,turtle",
                      zaba1250 = "\xbf"
                                 "aba,frog";
    const sides polish = {{"łódź", "boat"}, {"żółw", "turtle"}};
    // A long line of code page 852 letters: more evidence than the short lines of 1250
    // together, but one line against three; and read in 852 itself, since 1250 leaves
    // its ł undefined.
    std::string long852 = "x,";
    for (int k = 0; k < 8; ++k)
        long852 += "\xbe\xa2\x88w \x88\xa2"
                   "d\xab ";
    const row rows[] = {
        {"Notepad's ANSI", lodz1250 + "\r\n" + zolw1250, text_encoding::cp1250, polish},
        // ż ó ł of 1250 are ┐ ˛ │ in 852, what no word holds: one line decides.
        {"Notepad's ANSI, one line alone", zolw1250, text_encoding::cp1250, {{"żółw", "turtle"}}},
        {"code page 852", lodz852 + "\r\n" + zolw852, text_encoding::cp852, polish},
        {"code page 852, one letter", "\xbe", text_encoding::cp852, {{"ż", "ż"}}},
        {"code page 852, Czech",
         "p\xfd\xa1tel,friend",
         text_encoding::cp852,
         {{"přítel", "friend"}}},
        {"code page 1250, Czech",
         "p\xf8\xedtel,friend\r\nm\xecsto,town\r\n\xe8\xedslo,number",
         text_encoding::cp1250,
         {{"přítel", "friend"}, {"město", "town"}, {"číslo", "number"}}},
        {"bytes 1250 leaves undefined", "\x88\x98,x", text_encoding::cp852, {{"łś", "x"}}},
        // ┐aba in 852: box drawing inside a word.
        {"the 852 example with a line added in 1250: 852 the most",
         lodz852 + "\r\n" + zolw852 + "\r\n" + zaba1250,
         text_encoding::cp852,
         {{"łódź", "boat"}, {"żółw", "turtle"}, {"żaba", "frog"}}},
        // ľaba reads as a word too: the file's code page.
        {"1250 the most",
         lodz1250 + "\r\n" + zolw1250 + "\r\n" + zaba852,
         text_encoding::cp1250,
         {{"łódź", "boat"}, {"żółw", "turtle"}, {"ľaba", "frog"}}},
        {"most of the lines, not the longest",
         lodz1250 + "\r\n" + zolw1250 + "\r\n" + zaba1250 + "\r\n" + long852,
         text_encoding::cp1250,
         {{"łódź", "boat"},
          {"żółw", "turtle"},
          {"żaba", "frog"},
          {"x", test::as_utf8(long852.substr(2), text_encoding::cp852)}}},
        // What reads as 1250 too: ß (E1, á in 1250) after a vowel, as German has it;
        // a capital ending an abbreviation (ObÚ, Obé in 1250); ° before C (řC).
        {"code page 852, German ß",
         "Au\xe1"
         "en,outside\r\nStra\xe1"
         "e,street\r\nhei\xe1,hot",
         text_encoding::cp852,
         {{"Außen", "outside"}, {"Straße", "street"}, {"heiß", "hot"}}},
        {"code page 852, one line alone: an abbreviation",
         "Ob\xe9,municipal office",
         text_encoding::cp852,
         {{"ObÚ", "municipal office"}}},
        {"code page 852, one line alone: degrees",
         "\xf8"
         "C,Celsius",
         text_encoding::cp852,
         {{"°C", "Celsius"}}},
        {"UTF-8 lines stay UTF-8",
         "żółw,turtle\r\n" + lodz1250 + "\r\n" + zaba1250,
         text_encoding::cp1250,
         {{"żółw", "turtle"}, {"łódź", "boat"}, {"żaba", "frog"}}},
        {"no line that is not UTF-8", "żółw,turtle", text_encoding::cp852, {{"żółw", "turtle"}}},
    };
    for (const row &r : rows) {
        const vocabulary v = parse(r.file);
        EXPECT_EQ(v.single_byte, r.single_byte) << r.what;
        EXPECT_EQ(shown(v), r.expected) << r.what;
    }
}

// A file with a UTF-16 byte-order mark (Notepad's "Unicode", little-endian, and
// "Unicode big endian") is read as its UTF-8 form, by the rules of any file; without
// the mark it is not guessed. A surrogate without its other half and an odd last byte
// are U+FFFD.
TEST(VocabularyEncoding, Utf16WithAMarkIsReadAsUtf8) {
    auto utf16 = [](std::u16string_view text, bool big_endian) {
        std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : text) {
            const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
            out += big_endian ? high : low;
            out += big_endian ? low : high;
        }
        return out;
    };
    struct row {
        const char *what;
        std::u16string text;
        sides expected;
        std::string tail = {}; // bytes after the text
    };
    const std::u16string ls(50000, u'ł');
    std::string ls_utf8;
    for (int i = 0; i < 50000; ++i)
        ls_utf8 += "ł";
    const row rows[] = {
        {"two lines, CR LF", u"łódź,boat\r\nżółw,turtle", {{"łódź", "boat"}, {"żółw", "turtle"}}},
        {"a final line break", u"kot,cat\r\n", {{"kot", "cat"}, {"", ""}}},
        {"0x1A ends the text", u"kot,cat\x1a,dog", {{"kot", "cat"}}},
        {"a pair of surrogates", u"\U0001F600,smile", {{"\xf0\x9f\x98\x80", "smile"}}},
        {"half a pair", u"\xd83d,\xde00x", {{"\xef\xbf\xbd", "\xef\xbf\xbdx"}}},
        {"a high surrogate last", u"a,\xd83d", {{"a", "\xef\xbf\xbd"}}},
        {"an odd byte last", u"a,b", {{"a", "b\xef\xbf\xbd"}}, "x"},
        {"a second mark is data",
         u"\xfeff"
         u"a,b",
         {{"\xef\xbb\xbf"
           "a",
           "b"}}},
        {"99 999 bytes of the UTF-8 form", u"a," + ls, {{"a", ls_utf8.substr(0, 99999)}}},
    };
    for (const row &r : rows)
        for (bool big_endian : {false, true}) {
            const vocabulary v = parse(utf16(r.text, big_endian) + r.tail);
            EXPECT_EQ(shown(v), r.expected) << r.what << (big_endian ? ", big-endian" : "");
            for (std::int32_t z = 0; z < v.numoflines; ++z)
                EXPECT_EQ(line_encoding(v, z), text_encoding::utf8) << r.what;
        }
    // Without the mark: bytes, NULs among them.
    EXPECT_EQ(entries(parse(std::string("k\0,\0c\0", 6))),
              (sides{{std::string("k\0", 2), std::string("\0c\0", 3)}}));
}

// A UTF-8 byte-order mark at the very start marks the encoding and is dropped; anywhere
// else it is data.
TEST(VocabularyEncoding, ByteOrderMarkIsDroppedAtTheStart) {
    struct row {
        const char *what;
        std::string file;
        sides expected;
    };
    const std::string bom = "\xef\xbb\xbf";
    const row rows[] = {
        {"at the start", bom + "pies,dog\nkot,cat", {{"pies", "dog"}, {"kot", "cat"}}},
        {"before a code page 852 line",
         bom + "\x88\xa2"
               "d\xab,boat",
         {{"łódź", "boat"}}},
        {"a mark alone", bom, {{"", ""}}},
        {"not at the start",
         "kot,cat\n" + bom + "pies,dog",
         {{"kot", "cat"}, {bom + "pies", "dog"}}},
    };
    for (const row &r : rows)
        EXPECT_EQ(shown(parse(r.file)), r.expected) << r.what;
}

TEST(VocabularyEncoding, Half2LimitCountsFileBytes) {
    // 100000 bytes of 'ż' in code page 852 after a comma, and the same without a comma;
    // and 'ł' in UTF-8, whose cut falls in the middle of a letter.
    const std::string zs(100000, '\xbe');
    std::string ls;
    for (int i = 0; i < 50000; ++i)
        ls += "ł";
    vocabulary v = parse("a," + zs + "\n" + zs + "\nb," + ls);
    std::string z99999;
    for (int i = 0; i < 99999; ++i)
        z99999 += "ż";
    EXPECT_EQ(shown(v)[0], (std::pair<std::string, std::string>{"a", z99999}));
    EXPECT_EQ(shown(v)[1], (std::pair<std::string, std::string>{z99999 + "ż", z99999}));
    EXPECT_EQ(shown(v)[2], (std::pair<std::string, std::string>{"b", ls.substr(0, 99999)}));
}

// Files mixing UTF-8 lines, code page 852 lines and ASCII lines of every length, so that
// lines, sequences of two to four bytes and runs of each encoding fall on every position
// around the blocks of 64 bytes, the last line without a line end: loading and parsing
// both give the sides of a reference that converts each line on its own.
TEST_F(VocabularyFile, MixedFilesAreReadLineByLine) {
    const std::string_view utf8_words[] = {"\xc5\xbc\xc3\xb3\xc5\x82w", "\xe2\x82\xac",
                                           "\xf0\x9f\x98\x80", "\xc5\x84\xc3\xb3"};
    const std::string_view cp852_words[] = {"\xbe\xa2\x88w", "\xe4\xa5\x86", "\xb0\xfe",
                                            "\xe4\xa5"};
    std::uint32_t seed = 852;
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 300; ++round) {
        std::string file;
        sides expected;
        const std::uint32_t lines = 1 + next(12);
        for (std::uint32_t z = 0; z < lines; ++z) {
            // A line of padding and one word, in one encoding, or plain ASCII.
            const std::uint32_t kind = next(3);
            const std::string pad(next(70), 'a');
            std::string left, right;
            if (kind == 0) {
                left = std::string(utf8_words[next(4)]) + pad; // a word first, at times alone
                right = next(2) ? std::string(utf8_words[next(4)]) : "x";
            } else if (kind == 1) {
                left = pad + std::string(cp852_words[next(4)]);
                right = std::string(cp852_words[next(4)]);
            } else {
                left = pad;
                right = "x";
            }
            file += left + "," + right;
            if (z + 1 < lines)
                file += next(2) ? "\r\n" : "\n";
            // Decided by the line alone (the rule has its own tests): a code page 852
            // line that happens to be valid UTF-8 (ńąć is E4 A5 86, U+4946) is read as
            // 852 where the Chinese character stands beside a Latin letter.
            const std::string whole = left + "," + right;
            const bool convert = line_reading(whole, test::reference_valid_utf8(whole),
                                              text_encoding::cp852) != text_encoding::utf8;
            expected.emplace_back(convert ? test::cp852_to_utf8(left) : left,
                                  convert ? test::cp852_to_utf8(right) : right);
        }
        vocabulary parsed = parse(file);
        ASSERT_EQ(shown(parsed), expected) << testing::PrintToString(file);
        write_file("dane.txt", file);
        vocabulary loaded;
        ASSERT_EQ(load_vocabulary(loaded), load_status::loaded);
        ASSERT_EQ(shown(loaded), expected) << testing::PrintToString(file);
    }
}

} // namespace
} // namespace kestrino
