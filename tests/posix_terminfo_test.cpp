// The terminfo reader against ncurses' own: every entry installed here, read both ways,
// gives the same strings for the alternate screen. And what the program takes from an
// entry: padding left out, the folders looked in, and bytes that are no entry refused.
#include "platform/posix.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kestrino {
namespace {

namespace fs = std::filesystem;

std::string read_whole(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The system's entry for `name`, wherever this release keeps it (Debian 12 has xterm's in
// /lib/terminfo, Debian 13 in /usr/share/terminfo); empty when there is none.
std::string system_entry(const std::string &name) {
    for (const char *folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        const fs::path path = fs::path(folder) / name.substr(0, 1) / name;
        if (fs::is_regular_file(path))
            return read_whole(path);
    }
    return {};
}

TEST(Terminfo, EveryInstalledEntryReadsAsNcursesReadsIt) {
    int compared = 0;
    for (const char *folder : {"/lib/terminfo", "/usr/share/terminfo"}) {
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry &file : fs::recursive_directory_iterator(folder)) {
            if (!file.is_regular_file() || file.is_symlink())
                continue;
            const std::string name = file.path().filename().string();
            const auto ours = platform::parse_terminfo(read_whole(file.path()));
            ASSERT_TRUE(ours) << file.path();
            ::setenv("TERMINFO", file.path().parent_path().parent_path().c_str(), 1);
            int error = 0;
            const bool read = ::setupterm(name.c_str(), -1, &error) == OK;
            auto theirs = [](const char *capability) {
                const char *value = ::tigetstr(capability);
                return value == nullptr || value == reinterpret_cast<char *>(-1)
                           ? std::string()
                           : std::string(value);
            };
            if (read) {
                EXPECT_EQ(ours->enter, theirs("smcup")) << file.path();
                EXPECT_EQ(ours->leave, theirs("rmcup")) << file.path();
            }
            if (cur_term)
                ::del_curterm(cur_term);
            if (!read)
                continue; // ncurses refuses it (an entry for a name it takes otherwise)
            ++compared;
        }
    }
    ::unsetenv("TERMINFO");
    EXPECT_GT(compared, 30);
}

TEST(Terminfo, PaddingIsLeftOut) {
    struct row {
        const char *capability, *without;
    };
    const row rows[] = {
        {"\x1b[?1049h", "\x1b[?1049h"},
        {"\x1b"
         "7\x1b[?47h$<5>",
         "\x1b"
         "7\x1b[?47h"},
        {"a$<2.5*/>b$<10>", "ab"},
        {"cost $5 and $<x>", "cost $5 and $<x>"}, // not padding
        {"$<>", "$<>"},
    };
    for (const row &r : rows)
        EXPECT_EQ(platform::without_padding(r.capability), r.without) << r.capability;
}

// Bytes that are no entry, or an entry cut short anywhere, are refused, never read past.
TEST(Terminfo, WhatIsNoEntryIsRefused) {
    EXPECT_FALSE(platform::parse_terminfo(""));
    EXPECT_FALSE(platform::parse_terminfo("not an entry at all"));
    const std::string xterm = system_entry("xterm");
    ASSERT_FALSE(xterm.empty());
    ASSERT_TRUE(platform::parse_terminfo(xterm));
    for (std::size_t size = 0; size + 1 < xterm.size(); size += 7) {
        // Read only where both strings are already whole.
        if (const auto cut = platform::parse_terminfo(xterm.substr(0, size))) {
            EXPECT_EQ(cut->enter, "\x1b[?1049h\x1b[22;0;0t") << size;
        }
    }
}

class TerminfoFolders : public test::in_temp_dir {};

// $TERMINFO alone when it is set, ~/.terminfo before the system's (even a broken entry
// there), an entry in a folder named by the hex code of its first letter (as on macOS);
// a name that would lead out of the folders is none.
TEST_F(TerminfoFolders, EntriesAreFoundWhereNcursesFindsThem) {
    const std::string dvtm = system_entry("dvtm");
    if (dvtm.empty())
        GTEST_SKIP() << "no dvtm entry here";
    const fs::path own = fs::current_path() / "own";
    fs::create_directories(own / "6d");
    std::ofstream(own / "6d" / "mine", std::ios::binary) << dvtm;
    const char *home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    ::setenv("TERMINFO", own.c_str(), 1);
    auto found = platform::terminfo_alternate_screen("mine");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->enter, "\x1b"
                            "7\x1b[?47h");
    EXPECT_FALSE(platform::terminfo_alternate_screen("xterm")); // only $TERMINFO
    ::unsetenv("TERMINFO");
    ::setenv("HOME", fs::current_path().c_str(), 1);
    fs::create_directories(".terminfo/x");
    std::ofstream(".terminfo/x/xterm", std::ios::binary) << dvtm; // taken before the system's
    found = platform::terminfo_alternate_screen("xterm");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->enter, "\x1b"
                            "7\x1b[?47h");
    // A broken entry found first is refused, as ncurses refuses it: the search does not
    // go on to the system's (whose linux entry has no alternate screen).
    fs::create_directories(".terminfo/l");
    std::ofstream(".terminfo/l/linux", std::ios::binary) << "not an entry";
    EXPECT_FALSE(platform::terminfo_alternate_screen("linux"));
    ::setenv("HOME", saved_home.c_str(), 1);
    found = platform::terminfo_alternate_screen("xterm");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->enter, "\x1b[?1049h\x1b[22;0;0t");
    for (const char *name : {"../x/xterm", "x/xterm", ".hidden", "", "no-such-terminal"})
        EXPECT_FALSE(platform::terminfo_alternate_screen(name)) << name;
    EXPECT_FALSE(platform::terminfo_alternate_screen(nullptr));
    const auto linux_console = platform::terminfo_alternate_screen("linux");
    ASSERT_TRUE(linux_console);
    EXPECT_EQ(linux_console->enter, ""); // it has none: the drill is drawn in place
}

// $TERMINFO_DIRS, whose folders come before the system's, as ncurses reads it (infocmp
// finds such an entry in each of these): an entry that lives only there is found,
// wherever an empty item (the system's folder) stands.
TEST_F(TerminfoFolders, TerminfoDirsAreLookedIn) {
    const std::string dvtm = system_entry("dvtm");
    if (dvtm.empty())
        GTEST_SKIP() << "no dvtm entry here";
    const fs::path own = fs::current_path() / "own";
    fs::create_directories(own / "m");
    std::ofstream(own / "m" / "mine", std::ios::binary) << dvtm;
    const char *home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    ::setenv("HOME", fs::current_path().c_str(), 1); // no ~/.terminfo
    ::unsetenv("TERMINFO");
    const std::string o = own.string();
    for (const std::string &dirs : {o, ":" + o, o + ":", "/nowhere::" + o}) {
        ::setenv("TERMINFO_DIRS", dirs.c_str(), 1);
        const auto found = platform::terminfo_alternate_screen("mine");
        ASSERT_TRUE(found) << dirs;
        EXPECT_EQ(found->enter, "\x1b"
                                "7\x1b[?47h")
            << dirs;
        const auto system = platform::terminfo_alternate_screen("xterm"); // still found
        ASSERT_TRUE(system) << dirs;
        EXPECT_EQ(system->enter, "\x1b[?1049h\x1b[22;0;0t") << dirs;
    }
    ::unsetenv("TERMINFO_DIRS");
    ::setenv("HOME", saved_home.c_str(), 1);
}

} // namespace
} // namespace kestrino
