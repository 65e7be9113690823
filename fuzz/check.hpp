// What the fuzz targets share: a property that does not hold ends the run, so that
// libFuzzer keeps the input; and the UTF-8 form of code page 852 text, for comparing.
#pragma once

#include "../tests/reference_cp852.hpp"
#include "text/cp852.hpp"

#include <cstdlib>
#include <string>
#include <string_view>

namespace kestrino::fuzz {

inline void check(bool holds) {
    if (!holds)
        std::abort();
}

// From the published table, not the program's.
inline std::string cp852_to_utf8(std::string_view cp852) {
    return test::reference_cp852_to_utf8(cp852);
}

} // namespace kestrino::fuzz
