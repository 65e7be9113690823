/*
 * Prints a finished drill's counters as Polish labels with their numbers, reading the state
 * without changing it.
 */
#include "results/summary.hpp"

#include "results/elapsed.hpp"
#include "text/cp852.hpp"

#include <string>

namespace kestrino {

namespace {
constexpr cp852_literal run_before{u8"Odpowiedziałeś poprawnie na "};
constexpr cp852_literal run_after{u8" pytań z rzędu"};
constexpr cp852_literal right_count{u8"Prawidłowych odpowiedzi: "};
constexpr cp852_literal wrong_count{u8"Błędnych odpowiedzi: "};
constexpr cp852_literal time_label{u8"Czas: "};
} // namespace

void print_summary(console &c, const quiz_state &state) {
    clear_screen(c);
    set_scheme(c, colour_scheme::result);
    end_line(c);
    write_text(c, run_before);
    // The target stands in for the run achieved, so the sentence is true only once that target was
    // met.
    write_text(c, std::to_string(state.q));
    write_text(c, run_after);
    end_line(c);
    write_text(c, right_count);
    write_text(c, std::to_string(state.pop));
    end_line(c);
    write_text(c, wrong_count);
    write_text(c, std::to_string(state.bad));
    end_line(c);
    write_text(c, time_label);
    // Ends the line itself, so no end_line follows; begin 1000 and end 84500 give 83 whole
    // seconds, "1 minuta 23 sekundy".
    elapsed_words(c, state.begin, state.end);
}

} // namespace kestrino
