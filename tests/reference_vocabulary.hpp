// dane.txt read the straightforward way, for comparing with the program's one pass: the
// text cut at the first 0x1A and a leading byte-order mark dropped, then cut into lines
// at each LF (a CR right before it dropped), each line converted to UTF-8 when it is not
// valid UTF-8 (as code page 852, from the published table), then split at its first
// comma, the right side cut at 99 999 bytes of the file. And which answers a question
// accepts, by the rule written out: any entry with the shown word on one side and the
// answer on the other, every word compared as shown.
#pragma once

#include "reference_cp852.hpp"
#include "reference_utf8.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrino::test {

struct reference_entry {
    std::string half1, half2; // as shown: UTF-8
    bool cp852 = false;       // the line was read as code page 852
};

inline std::vector<reference_entry> reference_entries(std::string_view file) {
    file = file.substr(0, file.find('\x1a'));
    if (file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    std::vector<reference_entry> out;
    for (;;) {
        const std::size_t lf = file.find('\n');
        std::string_view line = file.substr(0, lf);
        if (lf != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        reference_entry e;
        e.cp852 = !reference_valid_utf8(line);
        const std::size_t comma = line.find(',');
        const std::string_view h1 = line.substr(0, comma);
        const std::string_view h2 =
            (comma == std::string_view::npos ? line : line.substr(comma + 1)).substr(0, 99999);
        e.half1 = e.cp852 ? reference_cp852_to_utf8(h1) : std::string(h1);
        e.half2 = e.cp852 ? reference_cp852_to_utf8(h2) : std::string(h2);
        out.push_back(std::move(e));
        if (lf == std::string_view::npos)
            return out;
        file.remove_prefix(lf + 1);
    }
}

// Whether `answer` (UTF-8) is accepted when side `which` of entry `ask` is shown.
inline bool reference_accepts(const std::vector<reference_entry> &entries, int which,
                              std::size_t ask, std::string_view answer) {
    const std::string &w = which == 0 ? entries[ask].half1 : entries[ask].half2;
    for (const reference_entry &e : entries)
        if ((e.half1 == w && e.half2 == answer) || (e.half2 == w && e.half1 == answer))
            return true;
    return false;
}

} // namespace kestrino::test
