#include "results/elapsed.hpp"

#include <string>
#include <string_view>

namespace kestrino {

namespace {

// The Polish noun form for a count: 1 takes the singular, counts ending in 2, 3 or 4
// (but not 12 to 14) the nominative plural, every other count the genitive plural.
std::string_view plural_form(std::int64_t n, std::string_view one, std::string_view few,
                             std::string_view many) {
    if (n == 1)
        return one;
    std::int64_t last = n % 10, last_two = n % 100;
    if (last >= 2 && last <= 4 && !(last_two >= 12 && last_two <= 14))
        return few;
    return many;
}

} // namespace

void elapsed_words(console &c, std::int64_t begin, std::int64_t end) {
    std::int64_t elapsed_secs = end > begin ? (end - begin) / 1000 : 0;
    std::int64_t seconds = elapsed_secs;
    if (elapsed_secs >= 60) {
        std::int64_t minutes = elapsed_secs / 60;
        seconds = elapsed_secs % 60;
        write_text(c, std::to_string(minutes));
        write_text(c, plural_form(minutes, " minuta ", " minuty ", " minut "));
    }
    write_text(c, std::to_string(seconds));
    write_text(c, plural_form(seconds, " sekunda", " sekundy", " sekund"));
    end_line(c);
}

} // namespace kestrino
