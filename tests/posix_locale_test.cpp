// The locale as a POSIX terminal's program sees it. The C and POSIX locales count as
// UTF-8, and a codeset iconv does not know too; a terminal in another codeset than
// UTF-8 and code page 852 is written in it through iconv, and a character it lacks,
// written as '?', takes one cell whatever it would take in UTF-8.
#include "console/cells.hpp"
#include "platform/platform.hpp"
#include "platform/posix.hpp"
#include "recording_console.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace kestrino {
namespace {

const std::string three_han = "\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86"; // 漢字テ

// Whether this system's iconv converts `codeset`: the emulated arm64 system has none of
// the C library's converters.
bool iconv_converts(const char *codeset) {
    iconv_t cd = ::iconv_open(codeset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    ::iconv_close(cd);
    return true;
}

// Each case sets LC_ALL as it needs; afterwards LC_ALL is as it was, and so is what the
// platform decided from it: no codeset is left for the next test.
class PosixLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        const char *before = std::getenv("LC_ALL");
        saved_ = before ? std::optional<std::string>(before) : std::nullopt;
    }
    void TearDown() override {
        if (saved_)
            ::setenv("LC_ALL", saved_->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        platform::console_encoding();
        platform::close_codeset();
        std::setlocale(LC_CTYPE, "C");
    }

  private:
    std::optional<std::string> saved_;
};

TEST_F(PosixLocale, EachLocaleGivesItsEncodingAndWidths) {
    struct row {
        const char *lc_all;
        text_encoding encoding;
        const char *own_codeset; // written in it through iconv, where iconv converts it
    };
    // None of these but C, POSIX and C.UTF-8 is installed here: the name decides.
    const row rows[] = {
        {"C", text_encoding::utf8, nullptr},
        {"POSIX", text_encoding::utf8, nullptr},
        {"C.UTF-8", text_encoding::utf8, nullptr},
        {"pl_PL.utf8", text_encoding::utf8, nullptr},
        {"xx_XX.NO-SUCH-CODESET", text_encoding::utf8, nullptr}, // iconv has none: UTF-8
        {"en_US.ISO-8859-1", text_encoding::utf8, "ISO-8859-1"},
        {"pl_PL.ISO-8859-2@euro", text_encoding::utf8, "ISO-8859-2"},
        {"pl_PL.CP852", text_encoding::cp852, nullptr}, // the platform's own conversion
    };
    for (const row &r : rows) {
        ::setenv("LC_ALL", r.lc_all, 1);
        const bool own_codeset = r.own_codeset && iconv_converts(r.own_codeset);
        EXPECT_EQ(platform::console_encoding(), r.encoding) << r.lc_all;
        EXPECT_EQ(platform::speaks_codeset(), own_codeset) << r.lc_all;
        if (r.encoding != text_encoding::utf8)
            continue;
        // 漢 and a combining accent: as in UTF-8, or '?' in a codeset without them.
        EXPECT_EQ(platform::char_width(0x6F22, true), own_codeset ? 1 : 2) << r.lc_all;
        EXPECT_EQ(platform::char_width(0x0301, true), own_codeset ? 1 : 0) << r.lc_all;
        EXPECT_EQ(platform::char_width(0x00E9, true), 1) << r.lc_all; // é, in every one of them
        // After "k: " the three characters: the cursor at column 9, or 6 as '???'.
        EXPECT_EQ(advance({0, 3}, three_han, 80, true).column, own_codeset ? 6u : 9u) << r.lc_all;
    }
}

// The converters at the terminal's edge, opened by the codeset's name as the locale
// gives it.
class PosixCodeset : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *codeset : {"ISO-8859-1", "ISO-8859-2", "CP1250", "EUC-JP"})
            if (!iconv_converts(codeset))
                GTEST_SKIP() << "this system's iconv does not convert " << codeset;
    }
    void open(const char *codeset) { ASSERT_TRUE(platform::open_codeset(codeset)) << codeset; }
    void TearDown() override { platform::close_codeset(); }

    static std::string out(std::string_view utf8) {
        std::string bytes;
        platform::append_utf8_as_codeset(bytes, utf8);
        return bytes;
    }
    static std::string typed(std::string_view bytes) {
        std::string utf8(4 * (bytes.size() + 8), '\0'); // with what waited
        utf8.resize(platform::write_codeset_as_utf8(utf8.data(), bytes) - utf8.data());
        return utf8;
    }
};

TEST_F(PosixCodeset, TextOutInTheCodesetAndWhatItLacksAsAQuestionMark) {
    struct row {
        const char *codeset, *utf8, *bytes;
    };
    const row rows[] = {
        {"ISO-8859-2", "Ile pytań z rzędu żółw",
         "Ile pyta\xf1 z rz\xea"
         "du \xbf\xf3\xb3w"},
        {"ISO-8859-2", "кот 漢, e\xcc\x81", "??? ?, e?"}, // Cyrillic, Han, a combining accent
        {"ISO-8859-2", "a\xff\xc5z", "a??z"},             // malformed bytes
        {"CP1250", "„dom” – …ść",
         "\x84"
         "dom\x94 \x96 \x85\x9c\xe6"},
        {"ISO-8859-1", "żółw", "?\xf3?w"},
        {"EUC-JP", "漢ą?", "\xb4\xc1\x8f\xab\xa8?"},
    };
    for (const row &r : rows) {
        open(r.codeset);
        EXPECT_EQ(out(r.utf8), r.bytes) << r.codeset << " " << r.utf8;
    }
}

TEST_F(PosixCodeset, TypedBytesComeBackAsUtf8) {
    open("ISO-8859-2");
    EXPECT_EQ(typed("\xbf\xf3\xb3w"), "żółw");
    EXPECT_EQ(typed("\x98"), "\xc2\x98"); // a C1 control: the editor shows its code
    open("CP1250");
    // 0x98 is no character of code page 1250.
    EXPECT_EQ(typed("\xbf\xf3\xb3w \x98!"), "żółw \xef\xbf\xbd!");
}

TEST_F(PosixCodeset, ACharacterCutOffByAReadWaitsForTheRest) {
    open("EUC-JP");
    // ą is three bytes in EUC-JP, 漢 two: reads that split them.
    EXPECT_EQ(typed("a\x8f"), "a");
    EXPECT_EQ(typed("\xab"), "");
    EXPECT_EQ(typed("\xa8\xb4"), "ą");
    EXPECT_EQ(typed("\xc1"), "漢");
    // At the end of the input, what waited stands as U+FFFD, a byte each.
    EXPECT_EQ(typed("\x8f\xab"), "");
    std::string rest(40, '\0');
    rest.resize(platform::end_codeset_input(rest.data()) - rest.data());
    EXPECT_EQ(rest, "\xef\xbf\xbd\xef\xbf\xbd");
}

// On a terminal that speaks a codeset of its own, the line editor counts each character
// as it is shown there: a prompt of four 漢 on a row of ten is "????: " in code page
// 852, and the answer follows on its row; counted as in UTF-8 the prompt would fill the
// row, and the answer would start on the next.
TEST_F(PosixLocale, TheLineEditorCountsCellsAsTheTerminalsCodesetShowsThem) {
    ::setenv("LC_ALL", "pl_PL.CP852", 1);
    ASSERT_EQ(platform::console_encoding(), text_encoding::cp852);
    for (bool own_codeset : {true, false}) {
        test::recording r;
        r.kind = platform::stream_kind::terminal;
        r.line_editor = true;
        r.own_codeset = own_codeset;
        r.columns = 10;
        r.environment = {{"TERM", "xterm-256color"}};
        r.script = "ab\n";
        console c = test::recording_console(r);
        write_word(c, "\xe6\xbc\xa2\xe6\xbc\xa2\xe6\xbc\xa2\xe6\xbc\xa2: ", text_encoding::utf8);
        EXPECT_EQ(read_line(c), "ab");
        const std::string after = r.record.substr(r.record.find(": ") + 2);
        EXPECT_EQ(after.starts_with("\r\n"), !own_codeset) << testing::PrintToString(after);
    }
}

TEST_F(PosixLocale, ACodesetIconvDoesNotKnowOpensNothing) {
    EXPECT_FALSE(platform::open_codeset("NO-SUCH-CODESET"));
    EXPECT_FALSE(platform::speaks_codeset());
}

} // namespace
} // namespace kestrino
