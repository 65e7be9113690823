/*
 * Runs elapsed_words on a recording console and compares the Polish text it prints, line break
 * included, for spans given as a begin and an end in milliseconds. The cases pin down the noun
 * forms, the change to minutes at 60 seconds and the rounding down.
 */
#include "results/elapsed.hpp"

#include "recording_console.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrino {
namespace {

// The recording is new on each call, so the result holds the text of this one span.
std::string words(std::int64_t begin, std::int64_t end) {
    test::recording r;
    console c = test::recording_console(r);
    elapsed_words(c, begin, end);
    return r.record;
}

TEST(Elapsed, PolishWordsForEveryRangeAndForm) {
    struct row {
        std::int64_t secs;
        const char *text;
    };
    // The singular is for exactly 1. A last digit of 2 to 4 takes "minuty" or "sekundy", unless
    // the number ends in 12 to 14, and the rest take "minut" or "sekund": 22 gives "sekundy", but
    // 21 gives "sekund" and 112 gives "minut". Minutes are not gathered into hours, so 7320
    // seconds read as 122 minutes.
    const row rows[] = {
        {0, "0 sekund"},
        {1, "1 sekunda"},
        {2, "2 sekundy"},
        {4, "4 sekundy"},
        {5, "5 sekund"},
        {12, "12 sekund"},
        {14, "14 sekund"},
        {21, "21 sekund"},
        {22, "22 sekundy"},
        {25, "25 sekund"},
        {42, "42 sekundy"},
        {52, "52 sekundy"},
        {53, "53 sekundy"},
        {54, "54 sekundy"},
        {55, "55 sekund"},
        {59, "59 sekund"},
        {60, "1 minuta 0 sekund"},
        {61, "1 minuta 1 sekunda"},
        {62, "1 minuta 2 sekundy"},
        {83, "1 minuta 23 sekundy"},
        {84, "1 minuta 24 sekundy"},
        {113, "1 minuta 53 sekundy"},
        {119, "1 minuta 59 sekund"},
        {120, "2 minuty 0 sekund"},
        {122, "2 minuty 2 sekundy"},
        {299, "4 minuty 59 sekund"},
        {300, "5 minut 0 sekund"},
        {301, "5 minut 1 sekunda"},
        {302, "5 minut 2 sekundy"},
        {354, "5 minut 54 sekundy"},
        {720, "12 minut 0 sekund"},
        {840, "14 minut 0 sekund"},
        {1261, "21 minut 1 sekunda"},
        {1344, "22 minuty 24 sekundy"},
        {6720, "112 minut 0 sekund"},
        {7320, "122 minuty 0 sekund"},
    };
    for (const row &r : rows)
        EXPECT_EQ(words(1000, 1000 + r.secs * 1000), std::string(r.text) + "\n") << r.secs;
}

TEST(Elapsed, MillisecondsAreDroppedAndNegativeIsZero) {
    // 59999 / 1000 is 59, so a span one millisecond short of a minute shows no minutes.
    EXPECT_EQ(words(0, 59999), "59 sekund\n");
    EXPECT_EQ(words(0, 60000), "1 minuta 0 sekund\n");
    EXPECT_EQ(words(0, 999), "0 sekund\n");
    EXPECT_EQ(words(5000, 1000), "0 sekund\n");
    // A drill longer than a 32-bit millisecond count still reads correctly.
    EXPECT_EQ(words(0, std::int64_t{3000000} * 1000), "50000 minut 0 sekund\n");
}

} // namespace
} // namespace kestrino
