#include "text/cp852.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrino {
namespace {

TEST(Cp852, MessagesAreStoredAsCodePage852Bytes) {
    struct row {
        std::string_view literal, bytes;
    };
    static constexpr cp852_literal blad{u8"BŁĄD: Nie znaleziono dane.txt"};
    static constexpr cp852_literal zle{u8"Źle! Prawidłowe odpowiedzi:"};
    static constexpr cp852_literal zolw{u8"żółw źdźbło łódź"};
    const row rows[] = {
        {blad, "B\x9d\xa4"
               "D: Nie znaleziono dane.txt"},
        {zle, "\x8dle! Prawid\x88owe odpowiedzi:"},
        {zolw, "\xbe\xa2\x88w \xab"
               "d\xab"
               "b\x88o \x88\xa2"
               "d\xab"},
    };
    for (const row &r : rows)
        EXPECT_EQ(r.literal, r.bytes);
}

TEST(Cp852, Utf8Validity) {
    struct row {
        std::string_view bytes;
        bool valid;
    };
    const row rows[] = {
        {"", true},
        {"dom", true},
        {"\xc5\xbc\xc3\xb3\xc5\x82w", true}, // żółw
        {"\xe2\x96\x91", true},              // U+2591
        {"\xf0\x9f\x98\x80", true},          // U+1F600
        {"\xbe\xa2\x88w", false},            // żółw in code page 852
        {"\xc5", false},                     // cut short
        {"\xc0\xaf", false},                 // overlong
        {"\xe0\x80\xaf", false},             // overlong
        {"\xed\xa0\x80", false},             // surrogate
        {"\xf4\x90\x80\x80", false},         // past U+10FFFF
        {"\x80", false},                     // lone continuation byte
    };
    for (const row &r : rows)
        EXPECT_EQ(is_valid_utf8(r.bytes), r.valid) << testing::PrintToString(std::string(r.bytes));
}

} // namespace
} // namespace kestrino
