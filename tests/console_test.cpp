#include "console/console.hpp"

#include "console/cells.hpp"
#include "console/console_detail.hpp"
#include "platform/platform.hpp"
#include "recording_console.hpp"
#include "text/shown.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrino {
namespace {

using platform::stream_kind;

// A console opened as the program opens it, on the recorded streams `found` describes;
// what it writes goes into `r`.
struct captured {
    test::recording r;
    console c;
    explicit captured(test::recording found) : r(std::move(found)), c(test::recording_console(r)) {}
    captured(const captured &) = delete;
};

// Streams of `kind`, with `script` as their input.
test::recording streams(stream_kind kind, std::string script = "") {
    test::recording r;
    r.kind = kind;
    r.script = std::move(script);
    return r;
}

// A terminal that puts the user's title back, tmux, with tmux's own entry; its input a
// pipe unless `line_editor` (the input is the terminal, in the program's mode).
test::recording terminal(std::string script = "", bool line_editor = false) {
    test::recording r = streams(stream_kind::terminal, std::move(script));
    r.environment = {{"TERM", "tmux-256color"}, {"TMUX", "/tmp/tmux-0/default,4242,0"}};
    r.terminfo = test::terminfo_entry{"\x1b[?1049h", "\x1b[?1049l"};
    r.line_editor = line_editor;
    return r;
}

// The same with the line editor and the usual signal keys, Ctrl+C, Ctrl+\ and Ctrl+Z.
test::recording editing(std::string keys) {
    test::recording r = terminal(std::move(keys), true);
    r.keys = platform::signal_keys{{0x03, 0x1c, 0x1a}};
    return r;
}

std::vector<std::optional<std::string>> read_all(console &c) {
    std::vector<std::optional<std::string>> lines;
    for (;;) {
        lines.push_back(read_line(c));
        if (!lines.back())
            return lines;
    }
}

TEST(ConsoleInput, LinesAsTextModeReadsThem) {
    using lines = std::vector<std::optional<std::string>>;
    struct row {
        std::string input;
        lines expected;
    };
    const row rows[] = {
        {"", {std::nullopt}},
        {"\n", {"", std::nullopt}},
        {"dom\r\nkot\n", {"dom", "kot", std::nullopt}},
        {"\r\n\r\n", {"", "", std::nullopt}},   // an empty answer sent as CR LF
        {"  dom \n", {"  dom ", std::nullopt}}, // blanks stay
        {"a\rb\n", {"a\rb", std::nullopt}},     // a lone CR stays
        {"a\r\r\n", {"a\r", std::nullopt}},
        {"last", {"last", std::nullopt}}, // a final line without LF
        {"5\n\x1a"
         "7\n",
         {"5", std::nullopt}}, // 0x1A ends the input
        {"ab\x1a"
         "cd\n",
         {"ab", std::nullopt}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3), std::nullopt}},
    };
    for (const row &r : rows) {
        captured t(streams(stream_kind::plain, r.input));
        console &c = t.c;
        EXPECT_EQ(read_all(c), r.expected) << testing::PrintToString(r.input);
    }
}

TEST(ConsoleInput, EndOfInputStaysEnded) {
    captured t(streams(stream_kind::plain, "x\n"));
    console &c = t.c;
    EXPECT_EQ(read_line(c), "x");
    EXPECT_EQ(read_line(c), std::nullopt);
    EXPECT_EQ(read_line(c), std::nullopt);
}

// The first bytes save the title and enter the alternate screen: the whole dialogue is
// drawn there, and the user's screen never.
TEST(ConsoleTerminal, FirstBytesSaveTheTitleAndEnterTheAlternateScreen) {
    captured t(terminal());
    console &c = t.c;
    set_title(c, "Kestrino");
    set_title(c, "K2");
    clear_screen(c);
    EXPECT_EQ(t.r.record, "\x1b[22;0t\x1b[?1049h\x1b]2;Kestrino\x07\x1b]2;K2\x07\x1b[H\x1b[2J");
}

// A scheme change paints every cell again, the empty ones too: the terminal draws its
// cursor in the colours of the cell under it. The first selection paints the window.
TEST(ConsoleTerminal, SchemesAreColourSequencesThatPaintTheWindow) {
    captured t(terminal());
    console &c = t.c;
    clear_screen(c);
    t.r.record.clear();
    set_scheme(c, colour_scheme::normal);
    set_scheme(c, colour_scheme::alert);
    set_scheme(c, colour_scheme::result);
    EXPECT_EQ(t.r.record, "\x1b[0;92;40m\x1b[H\x1b[2J\x1b[0;91;40m\x1b[H\x1b[2J"
                          "\x1b[0;93;40m\x1b[H\x1b[2J");
}

// After a wrong answer the whole screen turns red, the question and the typed answer
// included: the text since the last clear is painted again in the new colours.
TEST(ConsoleTerminal, SchemeChangeRepaintsTextSinceClear) {
    captured t(editing("cat\n"));
    console &c = t.c;
    set_scheme(c, colour_scheme::normal);
    clear_screen(c);
    end_line(c);
    write_text(c, "kot: ");
    ASSERT_EQ(read_line(c), "cat");
    t.r.record.clear();
    set_scheme(c, colour_scheme::alert);
    EXPECT_EQ(t.r.record, "\x1b[0;91;40m\x1b[H\x1b[2J\nkot: cat\n");
    t.r.record.clear();
    set_scheme(c, colour_scheme::alert); // same scheme: nothing to repaint
    EXPECT_EQ(t.r.record, "\x1b[0;91;40m");
}

// Text written before any clear is the program's too: a scheme change repaints it.
TEST(ConsoleTerminal, TextBeforeTheFirstClearIsRepainted) {
    captured t(terminal());
    console &c = t.c;
    set_scheme(c, colour_scheme::normal);
    end_line(c);
    write_text(c, "prompt");
    end_line(c);
    t.r.record.clear();
    set_scheme(c, colour_scheme::alert);
    EXPECT_EQ(t.r.record, "\x1b[0;91;40m\x1b[H\x1b[2J\nprompt\n");
}

// What stays on the user's screen after exit: the hand-back, then each kept screen after
// the one before. Drawn in place, without an alternate screen, it is there already.
TEST(ConsoleTerminal, KeptScreensFollowTheHandBack) {
    test::recording in_place = terminal();
    in_place.environment["TERM"] = "linux";
    in_place.terminfo = test::terminfo_entry{};
    struct row {
        const char *what;
        test::recording found;
        std::string after_the_screens;
    };
    const row rows[] = {
        {"on the alternate screen", terminal(), "\x1b[?1049l\x1b[0m\x1b[23;0t\ncel: 5\n\nwynik\n"},
        {"drawn in place", in_place, "\x1b[0m"},
    };
    for (const row &r : rows) {
        captured t(r.found);
        console &c = t.c;
        end_line(c);
        write_text(c, "cel: 5");
        end_line(c);
        keep_after_exit(c);
        clear_screen(c);
        end_line(c);
        write_text(c, "wynik");
        end_line(c);
        keep_after_exit(c);
        const std::size_t drawn = t.r.record.size();
        close_console(c);
        EXPECT_EQ(t.r.record.substr(drawn), r.after_the_screens) << r.what;
    }
}

// Typed input only becomes screen text where it was shown: through the line editor, or
// by a terminal that kept its own line input and echoed it. A line read from elsewhere
// is not repainted, since it never was on the screen.
TEST(ConsoleTerminal, LinesReadAreRepaintedOnlyWhereTheyWereShown) {
    for (bool echoed : {false, true}) {
        test::recording found = terminal("c\x1bt\n");
        found.echoes_input = echoed;
        captured t(std::move(found));
        console &c = t.c;
        clear_screen(c);
        write_text(c, "kot: ");
        ASSERT_EQ(read_line(c), "c\x1bt");
        t.r.record.clear();
        set_scheme(c, colour_scheme::alert);
        EXPECT_EQ(t.r.record,
                  std::string("\x1b[0;91;40m\x1b[H\x1b[2Jkot: ") + (echoed ? "c^[t\n" : ""))
            << echoed;
    }
}

// Where terminals put text: a row filled exactly keeps the cursor at its margin, and a
// character of two cells that does not fit at the end of a row starts the next one.
TEST(ConsoleTerminal, TextIsPlacedAsTerminalsWrapIt) {
    struct row {
        std::size_t columns, from;
        std::string text;
        std::size_t row, column;
    };
    const std::string han = "\xe6\xbc\xa2"; // a CJK ideograph, two cells
    const row rows[] = {
        {10, 0, "abc", 0, 3},
        {10, 7, "abc", 0, 10}, // at the margin, not yet on the next row
        {10, 7, "abcd", 1, 1},
        {5, 3, han, 0, 5},
        {5, 3, han + han, 1, 2},
        {5, 3, han + han + han + han, 2, 2}, // the fourth does not fit after 4 cells
        {5, 4, han, 1, 2},
        {4, 0, "\xc5\xbc\xc3\xb3\xc5\x82w", 0, 4}, // żółw: one cell a letter
        {10, 0,
         "a\xcc\x81"
         "o\xcc\x81"
         "e\xcc\x81",
         0, 3},                                            // each with a combining accent: none
        {10, 8, "ab\xcc\x81", 0, 10},                      // the accent stays on its row
        {4, 0, "\xf0\x9f\x98\x80\xf0\x9f\x98\x80x", 1, 1}, // emoji: two cells each
    };
    // The widths come from a UTF-8 locale, as the program sets one on a terminal; the
    // Windows C library has none, nor does the Windows form have a line editor.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no UTF-8 locale here for the widths of characters";
    for (const row &r : rows) {
        const place p = advance({0, r.from}, r.text, r.columns, false);
        EXPECT_EQ(p.row, r.row) << r.text << " at " << r.from << " of " << r.columns;
        EXPECT_EQ(p.column, r.column) << r.text << " at " << r.from << " of " << r.columns;
    }
    std::setlocale(LC_CTYPE, "C");
}

// The line editor, key by key: what each script of keys gives as lines.
TEST(ConsoleLineEditor, KeysEditTheLine) {
    using lines = std::vector<std::optional<std::string>>;
    struct row {
        const char *what;
        std::string keys;
        lines expected;
    };
    const std::string left = "\x1b[D", right = "\x1b[C", up = "\x1b[A", down = "\x1b[B";
    const row rows[] = {
        {"plain line", "kot\n", {"kot", std::nullopt}},
        {"CR ends a line, CR LF once", "kot\rpies\r\n", {"kot", "pies", std::nullopt}},
        {"insert after moving left", "ot" + left + left + "k\n", {"kot", std::nullopt}},
        {"left at the start stays", left + left + "kot\n", {"kot", std::nullopt}},
        {"right after left", "kt" + left + right + left + "o\n", {"kot", std::nullopt}},
        {"home and end", "ot\x1b[Hk\x1b[F!\n", {"kot!", std::nullopt}},
        {"other home and end keys", "o\x1b[1~k\x1b[4~t\x1bOHx\x1bOF\n", {"xkot", std::nullopt}},
        {"Ctrl+A and Ctrl+E", "ot\x01k\x05s\n", {"kots", std::nullopt}},
        {"backspace, both codes", "kox\x7ft\x08t\n", {"kot", std::nullopt}},
        {"delete under the cursor",
         "kxot" + left + left + left + "\x1b[3~\n",
         {"kot", std::nullopt}},
        {"Ctrl+U clears", "abc\x15kot\n", {"kot", std::nullopt}},
        {"up recalls, down returns",
         "first\n" + up + "\nx" + up + up + down + down + "\n",
         {"first", "first", "x", std::nullopt}},
        {"other keys are ignored",
         "k\x1b[5~o\x07\x1b[15~t\x1bOP\x1b[1;5D\n",
         {"kot", std::nullopt}},
        {"Esc then letters at once clears, then types", "abc\x1bkot\n", {"kot", std::nullopt}},
        {"Esc then O and a letter that is no key", "abc\x1bOk\n", {"Ok", std::nullopt}},
        {"Esc twice, then a letter", "ab\x1b\x1bk\n", {"k", std::nullopt}},
        {"a control sequence broken off by a key", "ab\x1b[1\x15kot\n", {"kot", std::nullopt}},
        {"a letter of two bytes is one character",
         "żłw" + left + left + "ó\n",
         {"żółw", std::nullopt}},
        {"backspace takes a whole letter", "kż\x7fot\n", {"kot", std::nullopt}},
        {"backspace takes a letter of four bytes",
         "ab\xf0\x9f\x98\x80\x7f\n",
         {"ab", std::nullopt}},
        {"left passes a letter of four bytes whole",
         "ab\xf0\x9f\x98\x80" + left + "X\n",
         {"abX\xf0\x9f\x98\x80", std::nullopt}},
        {"a combining accent is a character of its own",
         "e\xcc\x81" + left +
             "X\x7f\x7f"
             "a\n",
         {"a\xcc\x81", std::nullopt}},
        {"a Tab is typed into the line", "a\tb\x01\t\n", {"\ta\tb", std::nullopt}},
        {"Ctrl+D on an empty line ends the input", "\x04kot\n", {std::nullopt}},
        {"Ctrl+D in a line is ignored", "ko\x04t\n", {"kot", std::nullopt}},
        {"the end of input ends a last line", "kot", {"kot", std::nullopt}},
        {"0x1A on an empty line ends the input", "\x1akot\n", {std::nullopt}},
        {"0x1A in a line ends it, then the input", "kot\x1apies\n", {"kot", std::nullopt}},
    };
    for (const row &r : rows) {
        captured t(terminal(r.keys, true)); // no signal keys (stty -isig): 0x1A is a byte
        console &c = t.c;
        EXPECT_EQ(read_all(c), r.expected) << r.what;
    }
}

// The terminal's signal keys, read as bytes: each acts at once, wherever the program is
// (in a line, at the key prompt, in a pause), and the program goes on after a stop with
// the line as it was; a key the terminal has disabled is an ordinary byte again.
TEST(ConsoleLineEditor, SignalKeysActAtOnce) {
    struct row {
        const char *what;
        platform::signal_keys keys;
        std::string keys_typed;
        std::vector<std::optional<std::string>> lines;
        std::string signals; // the markers of the signals sent, in order
    };
    const platform::signal_keys usual{{0x03, 0x1c, 0x1a}}, other{{0x07, -1, 0x1f}};
    const row rows[] = {
        {"Ctrl+Z in a line, which goes on", usual, "ko\x1at\n", {"kot", std::nullopt}, "<SIGTSTP>"},
        {"Ctrl+C (which ends the program; this stand-in goes on)",
         usual,
         "ab\x03",
         {"ab", std::nullopt},
         "<SIGINT>"},
        {"Ctrl+\\", usual, "\x1ckot\n", {"kot", std::nullopt}, "<SIGQUIT>"},
        {"inside an escape sequence",
         usual,
         "k\x1b[\x1a"
         "Dot\n",
         {"kDot", std::nullopt},
         "<SIGTSTP>"},
        {"keys of another terminal",
         other,
         "k\x07o\x1f\x03t\x1a",
         {"kot", std::nullopt},
         "<SIGINT><SIGTSTP>"},
        {"no suspend key: 0x1A ends the input", other, "kot\x1a", {"kot", std::nullopt}, ""},
    };
    for (const row &r : rows) {
        test::recording found = editing(r.keys_typed);
        found.keys = r.keys;
        captured t(std::move(found));
        console &c = t.c;
        EXPECT_EQ(read_all(c), r.lines) << r.what;
        std::string signals;
        for (std::size_t at = t.r.record.find("<SIG"); at != std::string::npos;
             at = t.r.record.find("<SIG", at + 1))
            signals += t.r.record.substr(at, t.r.record.find('>', at) + 1 - at);
        EXPECT_EQ(signals, r.signals) << r.what;
    }
}

// In a pause, and at the key prompt: the key acts at once, what was typed before it is
// kept for the next question, and the program goes on as before (the pause to its end,
// the key prompt for a key). So also when the suspend key is the terminal's only one
// (stty intr undef quit undef).
TEST(ConsoleLineEditor, SignalKeysInAPauseAndAtTheKeyPrompt) {
    const platform::signal_keys key_sets[] = {{{0x03, 0x1c, 0x1a}}, {{-1, -1, 0x1a}}};
    for (const platform::signal_keys &keys : key_sets) {
        SCOPED_TRACE(keys.key[0]);
        test::recording found = editing("ab\x1a"
                                        "c\n");
        found.keys = keys;
        captured t(std::move(found));
        console &c = t.c;
        clear_screen(c);
        write_text(c, "red");
        sleep_ms(c, 3000);
        // Typed ahead, the key acts before the pause; the window is painted again and
        // the pause goes on whole.
        const std::size_t key = t.r.record.find("<SIGTSTP>");
        ASSERT_NE(key, std::string::npos) << t.r.record;
        EXPECT_LT(t.r.record.find("red", key), t.r.record.find("<sleep 3000>", key)) << t.r.record;
        EXPECT_NE(t.r.record.find("<sleep 3000>", key), std::string::npos) << t.r.record;
        EXPECT_EQ(read_line(c), "abc");
        t.r.record.clear();
        t.r.script = "\x1aq";
        pause_for_key(c);
        EXPECT_NE(t.r.record.find("<SIGTSTP>"), std::string::npos) << t.r.record;
        EXPECT_EQ(read_line(c), std::nullopt); // the key after it ended the wait
    }
}

// What the user types is shown through the same filter as words: no typed byte reaches
// the terminal as a control sequence, and the repaint shows it the same way.
TEST(ConsoleLineEditor, TypedTextIsShownThroughTheFilter) {
    captured t(editing("a\xc2\x9b"
                       "31mb\n"));
    console &c = t.c;
    clear_screen(c);
    ASSERT_EQ(read_line(c), "a\xc2\x9b"
                            "31mb");
    EXPECT_EQ(t.r.record.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(t.r.record.find("a\\x9b31mb"), std::string::npos) << t.r.record;
    t.r.record.clear();
    set_scheme(c, colour_scheme::alert);
    EXPECT_EQ(t.r.record, "\x1b[0;91;40m\x1b[H\x1b[2Ja\\x9b31mb\n");
}

// Nor when the window is painted again, as after a stop.
TEST(ConsoleTerminal, NoColourMeansNoColourSequences) {
    test::recording found = editing("k\x1a"
                                    "ot\n");
    found.environment["NO_COLOR"] = "1";
    captured t(std::move(found));
    console &c = t.c;
    set_scheme(c, colour_scheme::alert);
    EXPECT_EQ(t.r.record, "");
    clear_screen(c);
    EXPECT_EQ(read_line(c), "kot");
    EXPECT_NE(t.r.record.find("<SIGTSTP>"), std::string::npos) << t.r.record;
    EXPECT_EQ(t.r.record.find("\x1b[0;9"), std::string::npos) << t.r.record;
}

using environment = std::map<std::string, std::string, std::less<>>;

// `own` over `outer`: a terminal started from another's shell inherits its variables.
environment over(environment own, const environment &outer) {
    own.insert(outer.begin(), outer.end()); // what `own` has already stays
    return own;
}

// How the terminal named `term` enters and leaves the alternate screen, as Debian's
// ncurses entries have it: xterm's saves and restores the title with it, rxvt-unicode's
// resets the scrolling region first, dvtm's keeps the cursor its own way, the Linux
// console's has none, and foot's is not installed.
std::optional<test::terminfo_entry> debian_entry(std::string_view term) {
    if (term == "foot")
        return std::nullopt;
    if (term == "linux")
        return test::terminfo_entry{};
    if (term.starts_with("rxvt-unicode"))
        return test::terminfo_entry{"\x1b[?1049h", "\x1b[r\x1b[?1049l"};
    if (term.starts_with("dvtm"))
        return test::terminfo_entry{"\x1b"
                                    "7\x1b[?47h",
                                    "\x1b[2J\x1b[?47l\x1b"
                                    "8"};
    if (term == "xterm-kitty" || term.starts_with("tmux") || term.starts_with("st-") ||
        term == "screen" || term == "screen-256color")
        return test::terminfo_entry{"\x1b[?1049h", "\x1b[?1049l"};
    return test::terminfo_entry{"\x1b[?1049h\x1b[22;0;0t", "\x1b[?1049l\x1b[23;0;0t"};
}

// A terminal named by `names` (TERM among them), with the terminfo entry of its TERM;
// the input is the terminal.
test::recording named_terminal(environment names) {
    test::recording r = streams(stream_kind::terminal);
    r.line_editor = true;
    r.terminfo = debian_entry(names["TERM"]);
    r.environment = std::move(names);
    return r;
}

// What a short drill writes on a terminal: the bytes that take it (before the title and
// the first colours), the bytes that hand it back at the end, and all of it.
struct drill_bytes {
    std::string take, back, all;
};

drill_bytes short_drill(test::recording found) {
    captured t(std::move(found));
    console &c = t.c;
    set_title(c, "Kestrino 1.4 by Ravelbock");
    set_scheme(c, colour_scheme::normal);
    clear_screen(c);
    write_text(c, "kot: ");
    end_line(c);
    close_console(c);
    const std::string &all = t.r.record;
    const std::size_t drawn = std::min(all.find("\x1b]2;"), all.find("\x1b[0;92;40m"));
    const std::size_t end = all.rfind("kot: \n");
    if (drawn == std::string::npos || end == std::string::npos)
        return {"?", "?", all};
    return {all.substr(0, drawn), all.substr(end + 6), all};
}

// Whether the title is set and the user's put back, and whether the drill's screen is
// in reverse video, by what names the terminal: its TERM, or a variable of its own,
// which a terminal started from its shell inherits. Where no title is set, nothing of
// the title stack is sent either; every screen entered is left.
TEST(ConsoleTerminalFit, TitleAndReverseVideoByWhatNamesTheTerminal) {
    const environment xterm_256{{"TERM", "xterm-256color"}},
        xterm{{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}},
        tmux{{"TMUX", "/tmp/tmux-0/default,4242,0"}}, sty{{"STY", "4242.pts-0.host"}},
        // As the terminals set them, measured; GNOME Terminal takes COLORFGBG out of
        // the environment it starts.
        vte{{"VTE_VERSION", "7006"}, {"COLORTERM", "truecolor"}},
        konsole{{"KONSOLE_VERSION", "221203"}, {"COLORTERM", "truecolor"}, {"COLORFGBG", "15;0"}},
        rxvt{{"TERM", "rxvt-unicode-256color"}, {"COLORFGBG", "0;default;15"}},
        mlterm{{"TERM", "mlterm"}, {"MLTERM", "3.9.0"}, {"COLORFGBG", "default;default"}};
    struct row {
        std::string what;
        environment names;
        bool titled, reversed;
    };
    std::vector<row> rows = {
        {"VTE (GNOME Terminal, Tilix)", over(xterm_256, vte), true, false},
        {"kitty, its TERM changed", over(xterm_256, {{"KITTY_WINDOW_ID", "1"}}), true, false},
        {"foot", {{"TERM", "foot"}}, true, false},
        {"alacritty", {{"TERM", "alacritty"}}, true, false},
        {"mlterm, its TERM changed",
         over(xterm_256, {{"MLTERM", "3.9.0"}, {"COLORFGBG", "default;default"}}), true, false},
        {"tmux", over({{"TERM", "tmux-256color"}}, tmux), true, false},
        {"tmux, its TERM screen", over({{"TERM", "screen"}}, tmux), true, false},
        {"tmux inside Konsole", over(over({{"TERM", "tmux-256color"}}, tmux), konsole), true,
         false},
        {"mosh or ssh: xterm-256color alone", xterm_256, false, false},
        {"xterm alone", {{"TERM", "xterm"}}, false, false},
        {"Konsole", over(xterm_256, konsole), false, false},
        {"Windows Terminal", over(xterm_256, {{"WT_SESSION", "0b4c4a5e-2f1e-4c43-9c52"}}), false,
         false},
        {"Apple's Terminal", over(xterm_256, {{"TERM_PROGRAM", "Apple_Terminal"}}), false, false},
        // Started from a terminal with a stack, whose variable they inherit.
        {"GNU screen", over(over({{"TERM", "screen"}}, sty), xterm), false, false},
        {"GNU screen -T screen.xterm-256color",
         over(over({{"TERM", "screen.xterm-256color"}}, sty), xterm), false, false},
        {"GNU screen inside tmux", over(over({{"TERM", "screen"}}, sty), tmux), false, false},
        {"GNU screen over ssh", {{"TERM", "screen-256color"}}, false, false},
        {"rxvt-unicode", over({{"TERM", "rxvt-unicode-256color"}}, xterm), false, false},
        {"st", over({{"TERM", "st-256color"}}, xterm), false, false},
        {"dvtm", over({{"TERM", "dvtm-256color"}}, xterm), false, false},
        {"the Linux console", {{"TERM", "linux"}}, false, false},
        // rxvt-unicode draws its cursor in its default foreground: black as it comes,
        // unseen on the drill's black, which reverse video shows.
        {"rxvt-unicode as it comes, black on white", rxvt, false, true},
        {"rxvt-unicode -rv, white on black", over({{"COLORFGBG", "15;default;0"}}, rxvt), false,
         false},
        {"rxvt-unicode in colours of its own", over({{"COLORFGBG", "default;default"}}, rxvt),
         false, false},
        {"rxvt-unicode over ssh, COLORFGBG not passed",
         {{"TERM", "rxvt-unicode-256color"}},
         false,
         false},
        {"rxvt-unicode with NO_COLOR", over({{"NO_COLOR", "1"}}, rxvt), false, false},
        // xterm takes COLORFGBG out of the environment it starts; where it is there,
        // something started later set it.
        {"xterm started from rxvt-unicode", over(xterm, {{"TERM", "rxvt-unicode-256color"}}), true,
         false},
        {"xterm, with rxvt-unicode's COLORFGBG", over(xterm, rxvt), false, false},
        {"tmux inside rxvt-unicode", over(over({{"TERM", "tmux-256color"}}, tmux), rxvt), true,
         false},
        {"QTerminal, black on white",
         {{"TERM", "xterm-256color"}, {"COLORFGBG", "0;15"}},
         false,
         false},
        // So does mlterm with an underline or a bar cursor, whatever COLORFGBG says.
        {"mlterm with NO_COLOR", over({{"NO_COLOR", "1"}}, mlterm), true, false},
        {"xterm started from mlterm", over(xterm, {{"MLTERM", "3.9.0"}}), true, false},
        {"QTerminal started from mlterm",
         {{"TERM", "xterm-256color"}, {"COLORFGBG", "15;0"}, {"MLTERM", "3.9.0"}},
         false,
         false},
        {"cool-retro-term started from mlterm",
         {{"TERM", "xterm"}, {"COLORFGBG", "15;0"}, {"MLTERM", "3.9.0"}},
         false,
         false},
        // kitty passes COLORFGBG on as it found it.
        {"QTerminal started from kitty",
         {{"TERM", "xterm-256color"}, {"COLORFGBG", "15;0"}, {"KITTY_WINDOW_ID", "1"}},
         false,
         false},
        {"tmux inside mlterm", over(over({{"TERM", "tmux-256color"}}, tmux), mlterm), true, false},
    };
    // Each alone, and started from GNOME Terminal (VTE, with a stack), Konsole (without
    // one) and xterm (with one): whether it gets a title each way. QTerminal and
    // cool-retro-term set nothing of their own but COLORFGBG.
    struct started {
        const char *what;
        environment own;
        bool titled[4];
        bool reversed;
    };
    const started terminals[] = {
        // From Konsole only a query could tell.
        {"xterm", xterm, {true, true, false, true}, false},
        {"kitty",
         {{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}},
         {true, true, true, true},
         false},
        {"mlterm", mlterm, {true, true, true, true}, true},
        {"Terminology",
         over(xterm_256, {{"TERMINOLOGY", "1"}, {"TERM_PROGRAM", "terminology"}}),
         {true, true, false, true},
         false},
        {"zutty",
         over(xterm_256, {{"ZUTTY_VERSION", "0.14"}}),
         {false, false, false, false},
         false},
        {"QTerminal",
         over(xterm_256, {{"COLORFGBG", "15;0"}}),
         {false, false, false, false},
         false},
        {"cool-retro-term",
         {{"TERM", "xterm"}, {"COLORFGBG", "15;0"}},
         {false, false, false, false},
         false},
    };
    const std::pair<const char *, environment> outside[] = {{"", {}},
                                                            {" started from GNOME Terminal", vte},
                                                            {" started from Konsole", konsole},
                                                            {" started from xterm", xterm}};
    for (const started &s : terminals)
        for (int way = 0; way < 4; ++way)
            rows.push_back({s.what + std::string(outside[way].first),
                            over(s.own, outside[way].second), s.titled[way], s.reversed});

    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const drill_bytes d = short_drill(named_terminal(r.names));
        const bool titled = d.all.find("\x1b]2;Kestrino 1.4 by Ravelbock\x07") != std::string::npos;
        EXPECT_EQ(titled, r.titled);
        if (r.titled) {
            EXPECT_TRUE(d.take.starts_with("\x1b[22;0t")) << testing::PrintToString(d.take);
            EXPECT_TRUE(d.back.ends_with("\x1b[23;0t")) << testing::PrintToString(d.back);
        } else {
            for (const char *sequence : {"\x1b]", "\x1b[22;", "\x1b[23;"})
                EXPECT_EQ(d.all.find(sequence), std::string::npos) << testing::PrintToString(d.all);
        }
        if (r.reversed) {
            EXPECT_TRUE(d.take.ends_with("\x1b[?5h")) << testing::PrintToString(d.take);
            EXPECT_TRUE(d.back.starts_with("\x1b[?5l")) << testing::PrintToString(d.back);
        } else {
            EXPECT_EQ(d.all.find("\x1b[?5"), std::string::npos) << testing::PrintToString(d.all);
        }
        EXPECT_EQ(d.take.find("\x1b[?1049h") != std::string::npos,
                  d.back.find("\x1b[?1049l") != std::string::npos)
            << testing::PrintToString(d.all);
    }
}

// The alternate screen as the terminal's entry has it, entered with the first bytes and
// left with the hand-back; where the entry has none, or only half of one (a hand-made
// entry), the drill is drawn in place, and nothing is left to undo.
TEST(ConsoleTerminalFit, TheAlternateScreenAsTheEntrySaysOrNone) {
    struct row {
        const char *what;
        environment names;
        std::optional<test::terminfo_entry> entry;
        std::string take, back;
    };
    const environment tmux{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/tmux-0/default,4242,0"}},
        bare{{"TERM", "xterm-256color"}};
    const std::string xterm_enter = "\x1b[?1049h\x1b[22;0;0t",
                      xterm_leave = "\x1b[?1049l\x1b[23;0;0t";
    const row rows[] = {
        {"no entry: taken for an xterm", tmux, std::nullopt, "\x1b[22;0t\x1b[?1049h",
         "\x1b[?1049l\x1b[0m\x1b[23;0t"},
        {"xterm's entry, with a title", tmux, test::terminfo_entry{xterm_enter, xterm_leave},
         "\x1b[22;0t" + xterm_enter, xterm_leave + "\x1b[0m\x1b[23;0t"},
        {"xterm's entry, without a title: its stack left out", bare,
         test::terminfo_entry{xterm_enter, xterm_leave}, "\x1b[?1049h", "\x1b[?1049l\x1b[0m"},
        {"dvtm's entry",
         {{"TERM", "dvtm-256color"}},
         debian_entry("dvtm-256color"),
         "\x1b"
         "7\x1b[?47h",
         "\x1b[2J\x1b[?47l\x1b"
         "8\x1b[0m"},
        {"rxvt-unicode's, in reverse video",
         {{"TERM", "rxvt-unicode-256color"}, {"COLORFGBG", "0;default;15"}},
         debian_entry("rxvt-unicode-256color"),
         "\x1b[?1049h\x1b[?5h",
         "\x1b[?5l\x1b[r\x1b[?1049l\x1b[0m"},
        {"an entry without one (the Linux console)", bare, test::terminfo_entry{}, "", "\x1b[0m"},
        {"an entry that enters one but does not leave it", bare,
         test::terminfo_entry{"\x1b[?1049h", ""}, "", "\x1b[0m"},
        {"an entry that leaves one it did not enter", bare, test::terminfo_entry{"", "\x1b[?1049l"},
         "", "\x1b[0m"},
    };
    for (const row &r : rows) {
        test::recording found = named_terminal(r.names);
        found.terminfo = r.entry;
        const drill_bytes d = short_drill(std::move(found));
        EXPECT_EQ(d.take, r.take) << r.what;
        EXPECT_EQ(d.back, r.back) << r.what;
    }
}

TEST(ConsolePlain, OnlyTheTextAndTheKeyPrompt) {
    captured t(streams(stream_kind::plain, "xy"));
    console &c = t.c;
    set_title(c, "Kestrino");
    set_scheme(c, colour_scheme::alert);
    clear_screen(c);
    write_text(c, "B\x9d\xa4"
                  "D");
    end_line(c);
    pause_for_key(c);
    EXPECT_EQ(t.r.record, "BŁĄD\nAby kontynuować, naciśnij dowolny klawisz . . .\n");
    EXPECT_EQ(read_line(c), "y"); // the key took one byte
}

TEST(ConsolePlain, KeyWaitAtEndOfInputReturns) {
    captured t(streams(stream_kind::plain));
    console &c = t.c;
    pause_for_key(c);
    EXPECT_EQ(t.r.record, "Aby kontynuować, naciśnij dowolny klawisz . . .\n");
}

TEST(ConsoleWindows, OperationsGoToTheCommandInterpreterInOrder) {
    captured t(streams(stream_kind::windows_console, "kot\n"));
    console &c = t.c;
    set_title(c, "Kestrino");
    set_scheme(c, colour_scheme::result);
    clear_screen(c);
    sleep_ms(c, 100);
    write_text(c, "q: ");
    (void)read_line(c);
    (void)read_line(c);
    pause_for_key(c);
    EXPECT_EQ(t.r.record, "<title Kestrino><color 0e><cls><sleep 100>q: {kot}\n{EOF}<pause>");
    EXPECT_EQ(now_ms(c), 100u);
}

TEST(ConsoleWords, ControlCharactersAreShownAsText) {
    struct row {
        std::string word;
        text_encoding encoding;
        std::string shown;
    };
    const row rows[] = {
        {"dom", text_encoding::utf8, "dom"},
        {"\x1b[2J", text_encoding::utf8, "^[[2J"},
        {"\x1b]52;c;aGk=\x07", text_encoding::utf8, "^[]52;c;aGk=^G"},
        {std::string("a\0b", 3), text_encoding::utf8, "a^@b"},
        {"a\rb\x7f", text_encoding::utf8, "a^Mb^?"},
        {"\xc5\xbc\xc3\xb3\xc5\x82w", text_encoding::utf8, "\xc5\xbc\xc3\xb3\xc5\x82w"}, // żółw
        {"\xc2\x9b"
         "2J",
         text_encoding::utf8, "\\x9b2J"},                           // C1 CSI
        {"\xc2\x9f\xc2\xa0", text_encoding::utf8, "\\x9f\xc2\xa0"}, // the last C1, then NBSP
        {"\xff\xc5", text_encoding::utf8, "\\xff\\xc5"},            // malformed
        {"\xbe\xa2\x88w\x1b", text_encoding::cp852, "żółw^["},      // converted
        {"\x98\x7f", text_encoding::cp852, "ś^?"},                  // a letter in code page 852
        {"\xbf\xf3\xb3w\x1b", text_encoding::cp1250, "żółw^["},     // converted
        {"\x80\x84\xa0", text_encoding::cp1250, "€„\xc2\xa0"},      // signs, NBSP
        {"\x81\x98", text_encoding::cp1250, "\\x81\\x98"}, // undefined in 1250: by their code
    };
    for (const row &r : rows) {
        std::string out;
        append_visible(out, r.word, r.encoding);
        EXPECT_EQ(out, r.shown) << testing::PrintToString(r.word);
    }
}

// No form lets a word drive the console: the Windows console too would act on a CR, a
// backspace or a bell written to it.
TEST(ConsoleWords, EveryFormShowsControlCharactersAsText) {
    for (stream_kind kind :
         {stream_kind::windows_console, stream_kind::terminal, stream_kind::plain}) {
        captured t(streams(kind));
        console &c = t.c;
        write_word(c, "kot\rXY\x08\x07\x1b[2J", text_encoding::utf8);
        end_line(c);
        EXPECT_NE(t.r.record.find("kot^MXY^H^G^[[2J\n"), std::string::npos)
            << static_cast<int>(kind) << testing::PrintToString(t.r.record);
    }
}

} // namespace
} // namespace kestrino
