#include "vocabulary/matching.hpp"

#include "recording_console.hpp"

#include "text/cp852.hpp"
#include "text/shown.hpp"

#include "reference_vocabulary.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kestrino {
namespace {

vocabulary parse_file(const std::string &bytes) {
    vocabulary v;
    EXPECT_EQ(parse_vocabulary(bytes, v), load_status::loaded);
    return v;
}

std::string listing(const vocabulary &v, int which, int ask) {
    test::recording r; // on a terminal or in a pipe, where words go through the display filter
    r.kind = platform::stream_kind::plain;
    console c = test::recording_console(r);
    print_accepted(c, v, which, ask);
    return r.record;
}

TEST(Matching, SynonymsAndReversedPairs) {
    const vocabulary v = parse_file("dom,house\ndom,home\nchata,house\nhouse,dom");
    struct row {
        int which, ask;
        std::vector<std::string> accepted;
        std::string listed;
    };
    const row rows[] = {
        {0, 0, {"house", "home"}, " - house\n - home\n - house\n"},
        {1, 0, {"dom", "chata"}, " - dom\n - chata\n - dom\n"},
        {0, 3, {"dom", "chata"}, " - dom\n - dom\n - chata\n"},
        {1, 3, {"house", "home"}, " - house\n - house\n - home\n"},
    };
    const std::vector<std::string> candidates = {"house", "home",   "dom",    "chata",    "",
                                                 "House", " house", "house ", "dom,house"};
    for (const row &r : rows) {
        for (const std::string &answer : candidates) {
            bool expected =
                std::find(r.accepted.begin(), r.accepted.end(), answer) != r.accepted.end();
            EXPECT_EQ(is_accepted(v, r.which, r.ask, answer), expected)
                << "which " << r.which << " ask " << r.ask << " answer '" << answer << "'";
        }
        EXPECT_EQ(listing(v, r.which, r.ask), r.listed) << "which " << r.which << " ask " << r.ask;
    }
}

TEST(Matching, EdgeEntries) {
    struct row {
        const char *what;
        std::string file;
        int which, ask;
        std::string accepted, rejected, listed;
    };
    const row rows[] = {
        {"line without a comma", "kot", 0, 0, "kot", "", " - kot\n - kot\n"},
        {"line without a comma, other way", "kot", 1, 0, "kot", "ko", " - kot\n - kot\n"},
        {"empty right side", "x,", 0, 0, "", "x", " - \n"},
        {"empty entry from a final line break", "a,b\n", 0, 1, "", "a", " - \n - \n"},
        {"repeated line", "a,b\na,b", 0, 0, "b", "a", " - b\n - b\n"},
        {"word on the other side of another line", "kot,cat\nkocur,kot", 0, 0, "kocur", "kot",
         " - cat\n - kocur\n"},
        {"case and blanks count", "Dom,House", 0, 0, "House", "house", " - House\n"},
    };
    for (const row &r : rows) {
        const vocabulary v = parse_file(r.file);
        EXPECT_TRUE(is_accepted(v, r.which, r.ask, r.accepted)) << r.what;
        EXPECT_FALSE(is_accepted(v, r.which, r.ask, r.rejected)) << r.what;
        EXPECT_EQ(listing(v, r.which, r.ask), r.listed) << r.what;
    }
}

TEST(Matching, ListedWordsAreShownWithControlsVisible) {
    const vocabulary v = parse_file("kot,\x1b[2Jcat");
    EXPECT_EQ(listing(v, 0, 0), " - ^[[2Jcat\n");
    EXPECT_TRUE(is_accepted(v, 0, 0, "\x1b[2Jcat")); // matching uses the real bytes
}

// What a question accepts and lists, by the rule written out on the file read the
// straightforward way (each line converted, then split).
std::string reference_listing(const std::vector<test::reference_entry> &entries, int which,
                              std::size_t ask) {
    const std::string &w = which == 0 ? entries[ask].half1 : entries[ask].half2;
    std::string out;
    for (int pass = 0; pass < 2; ++pass)
        for (const test::reference_entry &e : entries) {
            const bool w_in_half1 = (which == 0) == (pass == 0);
            if ((w_in_half1 ? e.half1 : e.half2) == w) {
                out += " - "; // shown through the display filter, tested on its own
                append_visible(out, w_in_half1 ? e.half2 : e.half1, text_encoding::utf8);
                out += "\n";
            }
        }
    return out;
}

void expect_twins_alike(text_encoding encoding, const std::vector<std::string> &lines) {
    std::string cp852_file, utf8_file; // the file in the code page, and its twin
    for (const std::string &l : lines) {
        cp852_file += l + "\r\n";
        utf8_file += test::as_utf8(l, encoding) + "\r\n";
    }
    // Lines the same in both files: UTF-8 with a character code page 852 lacks, and ASCII.
    const std::string common = "\xc5\xbc\xc3\xb3\xc5\x82w,\xe2\x82\xac\r\nboat,\xc5\x82\xc3\xb3"
                               "d\xc5\xba\r\nturtle,kot";
    const std::string files[] = {cp852_file + common, utf8_file + common};
    const vocabulary cp = parse_file(files[0]), utf = parse_file(files[1]);
    const bool cp1250 = encoding == text_encoding::cp1250;
    const std::vector<test::reference_entry> reference[] = {
        test::reference_entries(files[0], cp1250), test::reference_entries(files[1], cp1250)};
    ASSERT_EQ(line_encoding(cp, 0), encoding);
    ASSERT_EQ(line_encoding(utf, 0), text_encoding::utf8);
    const std::int32_t long_line = 6;

    std::string z99999;
    for (int i = 0; i < 99999; ++i)
        z99999 += "ż";
    // The last, angle€, has no code page 852 form.
    std::vector<std::string> candidates = {
        "",     "x",          "łódz",          "\xe2\x82\xac",     "\xff", "\xbe", "\xc5",
        z99999, z99999 + "ż", "\xbe\xa2\x88w", "angle\xe2\x82\xac"};
    for (const vocabulary *v : {&cp, &utf})
        for (std::int32_t z = 0; z < v->numoflines; ++z) {
            candidates.emplace_back(half1(*v, z));
            candidates.emplace_back(half2(*v, z));
        }
    for (int which = 0; which < 2; ++which) {
        for (std::int32_t ask = 0; ask < cp.numoflines; ++ask) {
            for (const std::string &answer : candidates) {
                if (answer.size() > 1000 && ask != long_line)
                    continue; // only the long line has words that long
                std::ostringstream what;
                what << which << " " << ask << " " << testing::PrintToString(answer.substr(0, 20));
                if (ask != long_line) {
                    EXPECT_EQ(is_accepted(cp, which, ask, answer),
                              is_accepted(utf, which, ask, answer))
                        << what.str();
                }
                for (int f = 0; f < 2; ++f)
                    EXPECT_EQ(is_accepted(f == 0 ? cp : utf, which, ask, answer),
                              test::reference_accepts(reference[f], which,
                                                      static_cast<std::size_t>(ask), answer))
                        << what.str() << " in file " << f;
            }
            if (ask != long_line) {
                EXPECT_TRUE(listing(cp, which, ask) == listing(utf, which, ask)) << which << ask;
            }
            for (int f = 0; f < 2; ++f)
                EXPECT_TRUE(listing(f == 0 ? cp : utf, which, ask) ==
                            reference_listing(reference[f], which, static_cast<std::size_t>(ask)))
                    << which << " " << ask << " in file " << f;
        }
    }
    // The long right side in the code page: its 99 999 letters are the answer.
    EXPECT_TRUE(is_accepted(cp, 0, long_line, z99999));
    EXPECT_FALSE(is_accepted(cp, 0, long_line, z99999 + "ż"));
}

// A line in a single-byte code page (852, or 1250 where the file is read so) accepts
// and lists exactly what its UTF-8 twin does: the same file in the code page and
// converted to UTF-8 give the same answers to every question, for answers with
// characters the code page lacks and bytes that are not UTF-8 too. Both files mix the
// encodings and ASCII lines, so that entries in one encoding list and accept words of
// lines in the other. A right side cut at 99 999 bytes of the file is cut after as many
// letters in the code page, in the middle of a letter in UTF-8: there the twins differ,
// and each is as the rule says.
TEST(Matching, SingleByteLinesAcceptWhatTheirUtf8TwinsAccept) {
    // żółw,turtle / łódź,boat / żółw,tortoise / boat,łódka / ŁÓDŹ,BOAT / kot / a long
    // right side of 'ż' / kąt,angle?; in 1250 also €uro,euro (the euro sign, which 852 lacks).
    struct code_page {
        text_encoding encoding;
        std::vector<std::string> lines;
    };
    const code_page code_pages[] = {
        {text_encoding::cp852,
         {"\xbe\xa2\x88w,turtle",
          "\x88\xa2"
          "d\xab,boat",
          "\xbe\xa2\x88w,tortoise",
          "boat,\x88\xa2"
          "dka",
          "\x9d\xe0"
          "D\x8d,BOAT",
          "kot", "long," + std::string(100000, '\xbe'), "k\xa5t,angle?"}},
        {text_encoding::cp1250,
         {"\xbf\xf3\xb3w,turtle",
          "\xb3\xf3"
          "d\x9f,boat",
          "\xbf\xf3\xb3w,tortoise",
          "boat,\xb3\xf3"
          "dka",
          "\xa3\xd3"
          "D\x8f,BOAT",
          "kot", "long," + std::string(100000, '\xbf'), "\x80uro,euro", "k\xb9t,angle?"}},
    };
    for (const code_page &page : code_pages) {
        SCOPED_TRACE(page.encoding == text_encoding::cp852 ? "code page 852" : "code page 1250");
        expect_twins_alike(page.encoding, page.lines);
    }
}

// A learner's file, line by line in the encoding each line was saved in; every word
// shown as written, and the opposite side, typed, accepted.
struct saved_line {
    std::string utf8;
    text_encoding encoding;
};

// UTF-8 text in a code page, by the published table: every character must be in it.
std::string saved_in(std::string_view utf8, text_encoding encoding) {
    if (encoding == text_encoding::utf8)
        return std::string(utf8);
    const auto &high =
        encoding == text_encoding::cp852 ? test::reference_cp852_high : test::reference_cp1250_high;
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        std::size_t b = 0;
        while (b < 128 && (high[b].empty() || utf8.substr(i, high[b].size()) != high[b]))
            ++b;
        EXPECT_LT(b, 128u) << "not in the code page: " << utf8;
        if (b == 128)
            return out;
        out += static_cast<char>(0x80 + b);
        i += high[b].size();
    }
    return out;
}

void expect_read_as_written(const std::vector<saved_line> &lines, const std::string &what) {
    std::string file;
    for (const saved_line &l : lines)
        file += (file.empty() ? "" : "\r\n") + saved_in(l.utf8, l.encoding);
    const vocabulary v = parse_file(file);
    ASSERT_EQ(v.numoflines, static_cast<std::int32_t>(lines.size())) << what;
    for (std::int32_t z = 0; z < v.numoflines; ++z) {
        const std::string &want = lines[static_cast<std::size_t>(z)].utf8;
        const text_encoding encoding = line_encoding(v, z);
        EXPECT_EQ(test::as_utf8(line(v, z), encoding), want) << what << ", line " << z;
        const std::size_t comma = want.find(',');
        const std::string left = want.substr(0, comma),
                          right = comma == std::string::npos ? want : want.substr(comma + 1);
        EXPECT_TRUE(is_accepted(v, 0, z, right)) << what << ": " << want;
        EXPECT_TRUE(is_accepted(v, 1, z, left)) << what << ": " << want;
    }
}

// Each kind of line that an older rule read wrong, alone and beside the words of its
// file: small Notepad files; words valid as UTF-8 by chance in either code page; rules,
// frames and signs of old code page 852 files; Notepad's quotes and dashes; a word
// added in Notepad to an 852 file, and a UTF-8 line added to either.
TEST(Matching, EachLineReadAsWrittenAndItsAnswerAccepted) {
    constexpr text_encoding cp852 = text_encoding::cp852, cp1250 = text_encoding::cp1250,
                            utf8 = text_encoding::utf8;
    struct row {
        const char *what;
        std::vector<saved_line> lines;
    };
    // The start of the example file, as it was once saved: in 852.
    std::vector<saved_line> example852;
    for (const char *l : {"dom,house", "dom,home", "kot,cat", "pies,dog", "żółw,turtle",
                          "źdźbło,blade of grass", "łódź,boat", "jabłko,apple", "ręka,hand",
                          "księżyc,moon", "słońce,sun", "koń,horse", "świnia,pig", "wieś,village"})
        example852.push_back({l, cp852});
    std::vector<saved_line> with_notepad_word = example852;
    with_notepad_word.push_back({"żaba,frog", cp1250});
    std::vector<saved_line> with_utf8_line = example852;
    with_utf8_line.push_back({"źdźbło,blade of grass", utf8});
    const row rows[] = {
        // A learner's first Notepad file: one line, or a few.
        {"ANSI, one line", {{"ręka,hand", cp1250}}},
        {"ANSI, one line", {{"kość,bone", cp1250}}},
        {"ANSI, one line", {{"wieś,village", cp1250}}},
        {"ANSI, one line", {{"gęś,goose", cp1250}}},
        {"ANSI, one line", {{"świnia,pig", cp1250}}},
        {"ANSI, one line", {{"szczęśliwy,happy", cp1250}}},
        {"ANSI, German for a Polish learner", {{"Bedürfnisse,potrzeby", cp1250}}},
        // Capitals before a Polish letter, the vowel among them.
        {"ANSI, an abbreviation", {{"BOŚ,Bank Ochrony Środowiska", cp1250}}},
        {"ANSI, an abbreviation and a word",
         {{"BOŚ,Bank Ochrony Środowiska", cp1250}, {"ZUS,Zakład Ubezpieczeń", cp1250}}},
        {"852, an abbreviation", {{"BOŚ,Bank Ochrony Środowiska", cp852}}},
        // A letter after a capital stands where it stands after its small letter.
        {"852, Czech capitals", {{"NŮŽ,knife", cp852}}},
        {"852, German capitals", {{"QUÄLEREI,torment", cp852}}},
        // Valid as UTF-8 by chance: Arabic, Tibetan, Cyrillic and phonetic letters.
        {"852, Czech ě", {{"věž,tower", cp852}}},
        {"852, Czech ě and ť", {{"paměť,memory", cp852}, {"těžba,mining", cp852}}},
        {"852, Czech ď", {{"ďábel,devil", cp852}}},
        {"852, capitals", {{"NAWRÓŻĘ,I will foretell", cp852}, {"WRÓŻĄ,they foretell", cp852}}},
        {"ANSI, capitals", {{"STÓŁ,table", cp1250}}},
        // Í í in 852 is a Hebrew accent alone, a mark that combines with no letter.
        {"852, a Slovak word of two letters", {{"Íí,long i", cp852}}},
        {"ANSI, capitals", {{"RÓŻA,rose", cp1250}, {"MĘŻCZYZNA,man", cp1250}}},
        // Of none of the Central European letters in UTF-8: ĆŻ is Ư, ćśś a Chinese
        // character; the file's other lines are 1250.
        {"ANSI, capitals of Latin Extended B",
         {{"żółw,turtle", cp1250}, {"DOLEĆŻE,fly there", cp1250}, {"ćśś,hush", cp1250}}},
        // Ś between two capitals is no word's in 1250, but a capital tells less than a
        // sign: in 852 the line is Uîl.
        {"ANSI, an abbreviation of the University of Silesia",
         {{"łódź,boat", cp1250}, {"gęś,goose", cp1250}, {"UŚl,University of Silesia", cp1250}}},
        // Old code page 852 files: rules and frames of box drawing, signs, quotes.
        {"852, a rule", {{"────────────", cp852}, {"żółw,turtle", cp852}}},
        {"852, a frame",
         {{"┌────────────┐", cp852}, {"│ kot │ cat │", cp852}, {"└────────────┘", cp852}}},
        {"852, a bar between words", {{"dom │ house,home", cp852}}},
        {"852, signs",
         {{"rock´n´roll,rock and roll", cp852},
          {"2×3=6,dwa razy trzy", cp852},
          {"6÷2=3,sześć przez dwa", cp852},
          {"¤,znak waluty", cp852},
          {"¨ i ˝,znaki akcentów", cp852}}},
        {"852, one sign", {{"rock´n´roll,rock and roll", cp852}}},
        // Ś and ľ in 852 are dashes in 1250, which stand beside no letter.
        {"852, an abbreviation after a dash", {{"Śdm,World Youth Day", cp852}}},
        {"852, Slovak ľ", {{"ľad,ice", cp852}}},
        // á in 852 is the no-break space of 1250, which binds only a word of one letter
        // to the next.
        {"852, a line of the Slovak list", {{"Zasyč jáw,yawn", cp852}}},
        // é and ö in 852 are quotes of 1250 on the wrong side of a word.
        {"852, German é at a word's end", {{"wettcafé,betting cafe", cp852}}},
        {"852, German ö at a word's start", {{"öamtc,Austrian automobile club", cp852}}},
        {"ANSI, a no-break space after a word of one letter", {{"w\u00A0domu,at home", cp1250}}},
        {"852, German", {{"Straße,»ulica«", cp852}, {"»Haus«,dom", cp852}}},
        {"852, a soft hyphen", {{"Donau\u00ADdampfschiff,parowiec", cp852}}},
        // Notepad's own marks beside Polish words.
        {"ANSI, quotes and dashes",
         {{"„dom”,house", cp1250},
          {"kot – pies,cat – dog", cp1250},
          {"i tak dalej…,and so on", cp1250},
          {"żółw,turtle", cp1250}}},
        // A word added in Notepad to the 852 example; a UTF-8 line added to either.
        {"the 852 example and a word added in Notepad", with_notepad_word},
        {"the 852 example and a UTF-8 line", with_utf8_line},
        {"ANSI and a UTF-8 line",
         {{"łódź,boat", cp1250}, {"żółw,turtle", cp1250}, {"źdźbło,blade of grass", utf8}}},
    };
    for (const row &r : rows)
        expect_read_as_written(r.lines, r.what);
}

} // namespace
} // namespace kestrino
