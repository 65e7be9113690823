// What the fuzz targets share: a property that does not hold ends the run, so that
// libFuzzer keeps the input; and the UTF-8 form of code page 852 text, for comparing.
#pragma once

#include "text/cp852.hpp"

#include <cstdlib>
#include <string>
#include <string_view>

namespace kestrino::fuzz {

inline void check(bool holds) {
    if (!holds)
        std::abort();
}

inline std::string cp852_to_utf8(std::string_view cp852) {
    std::string out;
    append_cp852_as_utf8(out, cp852);
    return out;
}

} // namespace kestrino::fuzz
