/*
 * Checks how the target number is read, first by giving texts straight to parse_target, then by
 * running ask_target on a recording console whose scripted lines stand for typing.
 */
#include "drill/target.hpp"

#include "recording_console.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace kestrino {
namespace {

// White space and one sign may come first, then digits count up to the first other character; with
// no digits the value is 0, so "3.9" gives 3 and "+-5" gives 0.
TEST(Target, ReadsTheNumberAsAtoiDoes) {
    struct row {
        std::string text;
        std::int32_t value;
    };
    const row rows[] = {
        {"0", 0},
        {"-3", -3},
        {"abc", 0},
        {"12abc", 12},
        {" 7", 7},
        {"\t\v\f\r 7", 7},
        {"+5", 5},
        {"", 0},
        {"3.9", 3},
        {"007", 7},
        {"- 5", 0},
        {"+-5", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX}, // beyond 32 bits saturates
        {"99999999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999999", INT32_MIN},
        {"\xc2\xa0"
         "5",
         0}, // a no-break space is not white space
    };
    for (const row &r : rows)
        EXPECT_EQ(parse_target(r.text), r.value) << testing::PrintToString(r.text);
}

TEST(Target, RefusesUntilAtLeastOne) {
    test::recording r;
    r.script = "0\n-3\nabc\n\n12abc\n";
    console c = test::recording_console(r);
    quiz_state state;
    ASSERT_TRUE(ask_target(c, state));
    EXPECT_EQ(state.q, 12);
    // Printed once per refused line: 0, -3, abc and the empty line give four repeats before 12abc
    // passes as 12.
    const std::string again = "<cls><color 0c>\nMusisz wprowadzić liczbę naturalną dodatnią: ";
    EXPECT_EQ(r.record, "\nIle pytań z rzędu ma być poprawnie ?: {0}\n" + again + "{-3}\n" + again +
                            "{abc}\n" + again + "{}\n" + again + "{12abc}\n");
}

TEST(Target, EndOfInputIsReported) {
    // Input runs out at once, after one refusal and after two.
    for (const char *script : {"", "0\n", "-1\nx\n"}) {
        test::recording r;
        r.script = script;
        console c = test::recording_console(r);
        quiz_state state;
        EXPECT_FALSE(ask_target(c, state)) << script;
    }
}

} // namespace
} // namespace kestrino
