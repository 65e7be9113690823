/*
 * Asks questions until the streak state.sc reaches state.q. Each turn draws `which` and `ask`,
 * shows that word and judges the typed line: a right answer lengthens the streak, a wrong one ends
 * it and shows the accepted answers for a while. Only the end of input stops the loop early.
 */
#include "drill/turn.hpp"

#include "text/cp852.hpp"
#include "vocabulary/matching.hpp"

namespace kestrino {

namespace {
constexpr cp852_literal good{u8"Dobrze!"};
constexpr cp852_literal wrong{u8"Źle! Prawidłowe odpowiedzi:"};

constexpr std::uint32_t question_pause_ms = 100;
constexpr std::uint32_t wrong_pause_min_ms = 2800;
constexpr std::uint32_t wrong_pause_spread = 401; // 2800 .. 3200 ms
} // namespace

bool run_turn(console &c, const vocabulary &v, quiz_state &state, drill_random &rng) {
    set_scheme(c, colour_scheme::normal);
    auto which = static_cast<std::int32_t>(draw_below(rng, 2));
    sleep_ms(c, question_pause_ms);
    // draw_below needs n >= 1, so the vocabulary must have at least one line by now.
    auto ask = static_cast<std::int32_t>(draw_below(rng, static_cast<std::uint32_t>(v.numoflines)));

    end_line(c);
    write_word(c, shown_word(v, which, ask), line_encoding(v, ask));
    write_text(c, ": ");
    auto answer = read_line(c);
    if (!answer)
        return false;

    if (is_accepted(v, which, ask, *answer)) {
        ++state.sc;
        ++state.pop;
        clear_screen(c);
        set_scheme(c, colour_scheme::normal);
        end_line(c);
        write_text(c, good);
        end_line(c);
        return true;
    }
    ++state.bad;
    // Only the streak is lost; pop keeps its count. With q = 3, right, right, wrong still leaves
    // three to go.
    state.sc = 0;
    set_scheme(c, colour_scheme::alert);
    end_line(c);
    write_text(c, wrong);
    end_line(c);
    print_accepted(c, v, which, ask);
    sleep_ms(c, wrong_pause_min_ms + draw_below(rng, wrong_pause_spread));
    clear_screen(c);
    set_scheme(c, colour_scheme::normal);
    return true;
}

bool run_turns(console &c, const vocabulary &v, quiz_state &state, drill_random &rng) {
    while (state.sc < state.q)
        if (!run_turn(c, v, state, rng))
            return false;
    return true;
}

} // namespace kestrino
