#include "text/cp1250.hpp"
#include "text/cp852.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace kestrino {
namespace {

// The UTF-8 form of one byte by iconv's converter `cd`: false when it refuses the byte.
bool iconv_byte(iconv_t cd, int b, std::string &utf8) {
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char *inp = in, *outp = out;
    size_t inleft = 1, outleft = sizeof out;
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1))
        return false;
    utf8.assign(out, outp);
    return true;
}

// glibc's own code page 852 converter is the reference for our table.
TEST(Cp852, EveryByteConvertsAsIconvDoes) {
    iconv_t cd = iconv_open("UTF-8", "CP852");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0; b < 256; ++b) {
        std::string utf8;
        ASSERT_TRUE(iconv_byte(cd, b, utf8)) << b;
        EXPECT_EQ(test::cp852_to_utf8(std::string(1, static_cast<char>(b))), utf8) << "byte " << b;
    }
    iconv_close(cd);
}

// And its code page 1250 converter for that table: the program's conversion of every
// byte as iconv's, and the reference as well. The five bytes 1250 leaves undefined,
// which iconv refuses, are their C1 controls.
TEST(Cp1250, EveryByteConvertsAsIconvDoes) {
    iconv_t cd = iconv_open("UTF-8", "CP1250");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        std::string expected;
        if (!iconv_byte(cd, b, expected))
            expected = {'\xc2', static_cast<char>(b)}; // U+0081 and the like
        std::string program;
        append_single_byte_as_utf8(program, byte, text_encoding::cp1250);
        EXPECT_EQ(program, expected) << "byte " << b;
        EXPECT_EQ(test::as_utf8(byte, text_encoding::cp1250), expected) << "byte " << b;
        std::string back;
        EXPECT_TRUE(utf8_as_single_byte_exactly(back, expected, text_encoding::cp1250)) << b;
        EXPECT_EQ(back, byte) << "byte " << b;
    }
    iconv_close(cd);
}

} // namespace
} // namespace kestrino
