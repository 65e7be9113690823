/*
 * Asks for the target and reads it from the typed line; whatever parse_target makes less than 1,
 * an empty or wordy line included, sends ask_target round again.
 */
#include "drill/target.hpp"

#include "text/cp852.hpp"

#include <algorithm>

namespace kestrino {

namespace {
constexpr cp852_literal first_prompt{u8"Ile pytań z rzędu ma być poprawnie ?: "};
constexpr cp852_literal repeat_prompt{u8"Musisz wprowadzić liczbę naturalną dodatnią: "};
} // namespace

std::int32_t parse_target(std::string_view text) {
    std::size_t i = 0;
    // The C locale's white space: blank, \t \n \v \f \r.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // One past INT32_MAX, so that -2147483648 can still be reached; clamping after each digit
    // keeps value * 10 far inside 64 bits, however many digits are typed.
    const std::int64_t cap = std::int64_t{INT32_MAX} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), cap);
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min(value, std::int64_t{INT32_MAX}));
}

bool ask_target(console &c, quiz_state &state) {
    end_line(c);
    write_text(c, first_prompt);
    for (;;) {
        auto check = read_line(c);
        if (!check)
            return false;
        state.q = parse_target(*check);
        if (state.q >= 1)
            return true;
        clear_screen(c);
        // Still in force when a later try succeeds: the caller sets the normal colours again.
        set_scheme(c, colour_scheme::alert);
        end_line(c);
        write_text(c, repeat_prompt);
    }
}

} // namespace kestrino
