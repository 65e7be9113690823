#include "console/cells.hpp"

#include "platform/platform.hpp"
#include "text/shown.hpp"

namespace kestrino {

std::size_t char_cells(std::string_view shown, std::size_t i, bool own_codeset) {
    const std::size_t n = char_length(shown, i);
    if (n == 1)
        return 1;
    return static_cast<std::size_t>(platform::char_width(decode(shown.data() + i, n), own_codeset));
}

std::string_view last_line(std::string_view text) {
    std::size_t lf = text.rfind('\n');
    return lf == std::string_view::npos ? text : text.substr(lf + 1);
}

place advance(place from, std::string_view shown, std::size_t width, bool own_codeset) {
    for (std::size_t i = 0; i < shown.size(); i += char_length(shown, i)) {
        const std::size_t n = char_cells(shown, i, own_codeset);
        if (n == 0)
            continue; // a combining mark joins the character before it
        if (from.column + n > width && from.column > 0) {
            ++from.row; // past the margin, or a wide character that does not fit
            from.column = 0;
        }
        from.column += n;
    }
    return from;
}

} // namespace kestrino
