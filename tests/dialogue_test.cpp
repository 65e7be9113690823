// Whole runs of the drill on the recording console: scripted input, a seeded generator
// and no real sleeping; each run is compared with its full transcript.
#include "drill/driver.hpp"

#include "recording_console.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrino {
namespace {

// Each call of run builds a new recording, console and generator, so runs share nothing but the
// files in the current directory. A test therefore puts dane.txt in place first, or leaves it out
// on purpose, and then calls run. Input the drill reads appears in the transcript in braces, with
// EOF in braces once the script is used up.
class Dialogue : public test::in_temp_dir {
  protected:
    // Runs the drill on `script` and returns its transcript; the status goes to `status`.
    std::string run(std::string script, int &status, std::uint32_t seed = 7,
                    std::uint32_t typing_ms = 1500) {
        test::recording r;
        r.script = std::move(script);
        r.typing_ms = typing_ms;
        console c = test::recording_console(r);
        // The same seed gives the same questions in the same order, which the full transcripts
        // depend on.
        drill_random rng(seed);
        status = run_drill(c, rng);
        return r.record;
    }
};

// The 5 never shows up in braces: the vocabulary is loaded before the target is asked for, so the
// script stays unread.
TEST_F(Dialogue, MissingVocabularyFile) {
    int status = -1;
    EXPECT_EQ(run("5\n", status), "<title Kestrino 1.4 by Ravelbock><color 0a><color 0c>\n"
                                  "BŁĄD: Nie znaleziono dane.txt\n"
                                  "Sprawdź, czy plik i program znajdują się w tym samym folderze\n"
                                  "\n"
                                  "<pause>");
    EXPECT_EQ(status, exit_no_vocabulary);
}

// A wrong answer sets the run back to zero but keeps the totals: right, wrong, right, right ends
// with a run of 2, 3 right and 1 wrong. The time leaves out the three target entries: four answers
// at 1500 ms, four sleeps of 100 and one of 2839 make 9239 ms, shown as 9 seconds.
TEST_F(Dialogue, RefusedTargetsThenARunOfTwoWithAWrongAnswer) {
    // The question "dom" that is answered with X comes from the third line, asked right to left.
    // That line's own "house" is listed first, then "house" and "home" from the lines with "dom"
    // on the left, and the repeat is kept.
    write_file("dane.txt", "dom,house\r\ndom,home\r\nhouse,dom\r\nkot,cat");
    int status = -1;
    EXPECT_EQ(run("0\nabc\n2\ndom\nX\nkot\ndom\n", status),
              "<title Kestrino 1.4 by Ravelbock><color 0a>\n"
              "Ile pytań z rzędu ma być poprawnie ?: {0}\n"
              "<cls><color 0c>\n"
              "Musisz wprowadzić liczbę naturalną dodatnią: {abc}\n"
              "<cls><color 0c>\n"
              "Musisz wprowadzić liczbę naturalną dodatnią: {2}\n"
              "<cls><color 0a><color 0a><sleep 100>\n"
              "house: {dom}\n"
              "<cls><color 0a>\n"
              "Dobrze!\n"
              "<color 0a><sleep 100>\n"
              "dom: {X}\n"
              "<color 0c>\n"
              "Źle! Prawidłowe odpowiedzi:\n"
              " - house\n"
              " - house\n"
              " - home\n"
              "<sleep 2839><cls><color 0a><color 0a><sleep 100>\n"
              "cat: {kot}\n"
              "<cls><color 0a>\n"
              "Dobrze!\n"
              "<color 0a><sleep 100>\n"
              "house: {dom}\n"
              "<cls><color 0a>\n"
              "Dobrze!\n"
              "<cls><color 0e>\n"
              "Odpowiedziałeś poprawnie na 2 pytań z rzędu\n"
              "Prawidłowych odpowiedzi: 3\n"
              "Błędnych odpowiedzi: 1\n"
              "Czas: 9 sekund\n"
              "\n"
              "<pause>");
    EXPECT_EQ(status, exit_done);
}

TEST_F(Dialogue, TargetOfOneEndsAtTheFirstRightAnswer) {
    // A line without a comma shows "kot" in both directions; wrong answers come first,
    // and slow typing takes the drill past a minute.
    write_file("dane.txt", "kot");
    int status = -1;
    // Four answers at 20000 ms take 80 seconds and the sleeps bring the total to 89. The second
    // "kot" is left over, so a drill that went on too long would have a right answer to read.
    std::string transcript = run("1\nx\nx\nx\nkot\nkot\n", status, 3, 20000);
    EXPECT_EQ(status, exit_done);
    EXPECT_NE(transcript.find("Odpowiedziałeś poprawnie na 1 pytań z rzędu\n"
                              "Prawidłowych odpowiedzi: 1\n"
                              "Błędnych odpowiedzi: 3\n"
                              "Czas: 1 minuta 29 sekund\n"),
              std::string::npos)
        << transcript;
    // Exactly one right answer was read: the drill stopped there.
    EXPECT_EQ(transcript.find("Dobrze!"), transcript.rfind("Dobrze!"));
}

TEST_F(Dialogue, EndOfInputEndsTheDrillAtOnce) {
    write_file("dane.txt", "pies,dog");
    struct row {
        const char *what;
        std::string script;
        std::string ending;
    };
    // The last two endings hold only the colon and the end of input, because the word asked
    // depends on the generator.
    const row rows[] = {
        {"at the target prompt", "", "Ile pytań z rzędu ma być poprawnie ?: {EOF}\n"},
        {"after a refused target", "0\n", "Musisz wprowadzić liczbę naturalną dodatnią: {EOF}\n"},
        {"at a question", "3\n", ": {EOF}\n"},
        {"within a run", "3\ndog\npies\ndog\npies\n", ": {EOF}\n"},
    };
    for (const row &r : rows) {
        int status = -1;
        std::string transcript = run(r.script, status);
        EXPECT_EQ(status, exit_input_ended) << r.what;
        // A transcript shorter than the ending would make the unsigned subtraction below wrap, and
        // substr would throw.
        ASSERT_GE(transcript.size(), r.ending.size()) << r.what;
        EXPECT_EQ(transcript.substr(transcript.size() - r.ending.size()), r.ending) << r.what;
        // When input ends, both the closing pause and the summary with the time are left out.
        EXPECT_EQ(transcript.find("<pause>"), std::string::npos) << r.what;
        EXPECT_EQ(transcript.find("Czas:"), std::string::npos) << r.what;
    }
}

TEST_F(Dialogue, DirectoryNamedDaneTxtIsReportedLikeAMissingFile) {
    // Something named dane.txt does exist here, so finding the name is not enough for the drill to
    // go on.
    std::filesystem::create_directory("dane.txt");
    int status = -1;
    std::string transcript = run("1\n", status);
    EXPECT_EQ(status, exit_no_vocabulary);
    EXPECT_NE(transcript.find("BŁĄD: Nie znaleziono dane.txt"), std::string::npos);
}

} // namespace
} // namespace kestrino
