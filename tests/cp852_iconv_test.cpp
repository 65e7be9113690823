/*
 * Puts each of the 256 byte values on its own through iconv and through test::cp852_to_utf8, and
 * expects the same UTF-8 from both.
 */
#include "text/cp852.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace kestrino {
namespace {

// glibc's own code page 852 converter is the reference for our table.
TEST(Cp852, EveryByteConvertsAsIconvDoes) {
    iconv_t cd = iconv_open("UTF-8", "CP852");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0; b < 256; ++b) {
        char in[1] = {static_cast<char>(b)};
        char out[8];
        // iconv moves outp past the last byte it wrote, so out to outp is the result.
        char *inp = in, *outp = out;
        size_t inleft = 1, outleft = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<size_t>(-1)) << b;
        EXPECT_EQ(test::cp852_to_utf8(std::string(1, in[0])), std::string(out, outp))
            << "byte " << b;
    }
    iconv_close(cd);
}

} // namespace
} // namespace kestrino
