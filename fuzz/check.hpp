// What the fuzz targets share: a property that does not hold ends the run, so that
// libFuzzer keeps the input; and the UTF-8 form of a line's text, for comparing.
#pragma once

#include "reference_cp1250.hpp"
#include "reference_cp852.hpp"
#include "text/cp852.hpp"

#include <cstdlib>
#include <string>
#include <string_view>

namespace kestrino::fuzz {

inline void check(bool holds) {
    if (!holds)
        std::abort();
}

// The UTF-8 form of code page 852 text, from the published table, not the program's.
inline std::string cp852_to_utf8(std::string_view cp852) {
    return test::reference_cp852_to_utf8(cp852);
}

// The UTF-8 form of text in a line's encoding: from the published tables, not the
// program's.
inline std::string as_utf8(std::string_view bytes, text_encoding encoding) {
    return encoding == text_encoding::cp852    ? test::reference_cp852_to_utf8(bytes)
           : encoding == text_encoding::cp1250 ? test::reference_cp1250_to_utf8(bytes)
                                               : std::string(bytes);
}

} // namespace kestrino::fuzz
