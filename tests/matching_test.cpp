#include "vocabulary/matching.hpp"

#include "recording_console.hpp"

#include "text/cp852.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrino {
namespace {

vocabulary parse(const std::string &bytes, text_encoding encoding = text_encoding::cp852) {
    vocabulary v;
    EXPECT_EQ(parse_vocabulary(bytes, v, encoding), load_status::loaded);
    return v;
}

std::string listing(const vocabulary &v, int which, int ask) {
    test::recording r; // on a terminal or in a pipe, where words go through the display filter
    console c = test::recording_console(r, text_encoding::utf8, console_form::plain);
    print_accepted(c, v, which, ask);
    return r.record;
}

TEST(Matching, SynonymsAndReversedPairs) {
    const vocabulary v = parse("dom,house\ndom,home\nchata,house\nhouse,dom");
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
        const vocabulary v = parse(r.file);
        EXPECT_TRUE(is_accepted(v, r.which, r.ask, r.accepted)) << r.what;
        EXPECT_FALSE(is_accepted(v, r.which, r.ask, r.rejected)) << r.what;
        EXPECT_EQ(listing(v, r.which, r.ask), r.listed) << r.what;
    }
}

TEST(Matching, ListedWordsAreShownWithControlsVisible) {
    const vocabulary v = parse("kot,\x1b[2Jcat");
    EXPECT_EQ(listing(v, 0, 0), " - ^[[2Jcat\n");
    EXPECT_TRUE(is_accepted(v, 0, 0, "\x1b[2Jcat")); // matching uses the real bytes
}

// Converting a code page 852 file for a UTF-8 console changes nothing about which
// answers count: every question accepts and lists the same words in both forms.
TEST(Matching, Cp852FileAcceptsTheSameAnswersOnAUtf8Console) {
    // żółw,turtle / łódź,boat / żółw,tortoise / boat,łódka / ŁÓDŹ,BOAT / kot
    const std::string file = "\xbe\xa2\x88w,turtle\r\n\x88\xa2"
                             "d\xab,boat\r\n\xbe\xa2\x88w,tortoise\r\n"
                             "boat,\x88\xa2"
                             "dka\r\n\x9d\xe0"
                             "D\x8d,BOAT\r\nkot";
    const vocabulary cp = parse(file);
    vocabulary utf = parse(file, text_encoding::utf8);

    std::vector<std::string> candidates = {"", "x",
                                           "\x88\xa2"
                                           "dz"};
    for (std::int32_t z = 0; z < cp.numoflines; ++z) {
        candidates.emplace_back(half1(cp, z));
        candidates.emplace_back(half2(cp, z));
    }
    for (int which = 0; which < 2; ++which) {
        for (std::int32_t ask = 0; ask < cp.numoflines; ++ask) {
            for (const std::string &answer : candidates)
                EXPECT_EQ(is_accepted(cp, which, ask, answer),
                          is_accepted(utf, which, ask, test::cp852_to_utf8(answer)))
                    << which << " " << ask << " " << answer;
            test::recording r;
            console on_cp852 =
                test::recording_console(r, text_encoding::cp852, console_form::plain);
            print_accepted(on_cp852, cp, which, ask);
            EXPECT_EQ(test::cp852_to_utf8(r.record), listing(utf, which, ask));
        }
    }
}

} // namespace
} // namespace kestrino
