// The locale as a POSIX terminal's program sees it: whatever it names, the widths of
// characters come from a UTF-8 locale, since the C and POSIX locales and the other
// single-byte codesets count as UTF-8 (a wide character still takes two cells on the
// terminal, a combining accent none).
#include "console/cells.hpp"
#include "platform/platform.hpp"
#include "platform/posix.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace kestrino {
namespace {

TEST(PosixLocale, EveryLocaleGivesTheWidthsOfUtf8) {
    struct row {
        const char *lc_all;
        text_encoding encoding;
    };
    const row rows[] = {
        {"C", text_encoding::utf8},
        {"POSIX", text_encoding::utf8},
        {"C.UTF-8", text_encoding::utf8},
        {"en_US.ISO-8859-1", text_encoding::utf8},
        {"pl_PL.CP852", text_encoding::cp852}, // the platform converts at its edge
    };
    const std::string three_han = "\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86"; // 漢字テ
    const char *before = std::getenv("LC_ALL");
    const std::string saved = before ? before : "";
    for (const row &r : rows) {
        ::setenv("LC_ALL", r.lc_all, 1);
        EXPECT_EQ(platform::console_encoding(), r.encoding) << r.lc_all;
        if (r.encoding != text_encoding::utf8)
            continue;
        EXPECT_EQ(platform::char_width(0x6F22), 2) << r.lc_all;
        EXPECT_EQ(platform::char_width(0x0301), 0) << r.lc_all;
        // After "k: " the three characters take six cells: the cursor at column 9.
        EXPECT_EQ(advance({0, 3}, three_han, 80, false).column, 9u) << r.lc_all;
    }
    if (before)
        ::setenv("LC_ALL", saved.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    std::setlocale(LC_CTYPE, "C");
}

} // namespace
} // namespace kestrino
