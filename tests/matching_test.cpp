#include "vocabulary/matching.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrino {
namespace {

vocabulary parse(std::string bytes) {
    vocabulary v;
    EXPECT_EQ(parse_vocabulary(std::move(bytes), v), load_status::loaded);
    return v;
}

std::string listing(const vocabulary &v, int which, int ask) {
    console c = make_recording_console("");
    print_accepted(c, v, which, ask);
    return c.record;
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

} // namespace
} // namespace kestrino
