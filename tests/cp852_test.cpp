#include "text/cp852.hpp"

#include "test_support.hpp"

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

// Text for a redirected Windows output: UTF-8 back to code page 852 bytes, a '?' for
// what the code page lacks. Expectations written out by hand, not from the table.
TEST(Cp852, Utf8BackToCodePage852) {
    struct row {
        std::string_view utf8, cp852;
    };
    const row rows[] = {
        {"kot, dom\r\n", "kot, dom\r\n"},
        {"\xc5\xbc\xc3\xb3\xc5\x82w", "\xbe\xa2\x88w"},                   // żółw
        {"\xc4\x84\xc4\x98\xc5\x9a\xc5\xb9", "\xa4\xa8\x97\x8d"},         // ĄĘŚŹ
        {"\xe2\x96\x91\xe2\x96\xa0\xc2\xa0", "\xb0\xfe\xff"},             // ░■ and NBSP
        {"\xd0\xba\xd0\xbe\xd1\x82", "???"},                              // кот
        {"\xce\xb1-\xf0\x9f\x98\x80", "?-?"},                             // α, U+1F600
        {"\xff\xc5", "??"},                                               // malformed
        {std::string_view("a\0\x1a", 3), std::string_view("a\0\x1a", 3)}, // controls stay
    };
    for (const row &r : rows) {
        std::string out = "<", expected = "<";
        append_utf8_as_cp852(out, r.utf8); // appended after what is there
        expected += r.cp852;
        EXPECT_EQ(out, expected) << testing::PrintToString(std::string(r.utf8));
    }
    // Every byte of the code page comes back as itself.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string back;
    append_utf8_as_cp852(back, test::cp852_to_utf8(all));
    EXPECT_EQ(back, all);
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
