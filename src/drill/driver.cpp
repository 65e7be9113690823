#include "drill/driver.hpp"

#include "drill/target.hpp"
#include "drill/turn.hpp"
#include "results/summary.hpp"
#include "shared/quiz_state.hpp"
#include "shared/version.hpp"
#include "text/cp852.hpp"
#include "vocabulary/vocabulary.hpp"

#include <new>

namespace kestrino {

namespace {

constexpr cp852_literal title{u8"Kestrino " KESTRINO_SHORT_VERSION " by Ravelbock"};
constexpr cp852_literal not_found{u8"BŁĄD: Nie znaleziono dane.txt"};
constexpr cp852_literal not_found_hint{
    u8"Sprawdź, czy plik i program znajdują się w tym samym folderze"};
constexpr cp852_literal no_memory{u8"BŁĄD: Za mało pamięci, aby wczytać dane.txt"};

load_status load(vocabulary &v) {
    try {
        return load_vocabulary(v);
    } catch (const std::bad_alloc &) {
        v = vocabulary{};
        return load_status::too_large;
    }
}

// The failure report: light red, below whatever the console shows, then the key. Its
// lines stay on the user's screen after exit.
int fail(console &c, std::initializer_list<std::string_view> lines, int status) {
    set_scheme(c, colour_scheme::alert);
    end_line(c);
    for (std::string_view text : lines) {
        write_text(c, text);
        end_line(c);
    }
    keep_after_exit(c);
    end_line(c);
    pause_for_key(c);
    return status;
}

// The input has ended: the line is ended, and what the drill showed last stays on the
// user's screen, below the target line when there was one.
int input_ended(console &c) {
    end_line(c);
    keep_after_exit(c);
    return exit_input_ended;
}

} // namespace

int run_drill(console &c, drill_random &rng) {
    set_title(c, title);
    set_scheme(c, colour_scheme::normal);
    quiz_state state;

    vocabulary v;
    switch (load(v)) {
    case load_status::loaded:
        break;
    case load_status::cannot_open:
        return fail(c, {not_found, not_found_hint}, exit_no_vocabulary);
    case load_status::too_large:
        return fail(c, {no_memory}, exit_no_memory);
    }

    if (!ask_target(c, state))
        return input_ended(c);
    keep_after_exit(c); // the line the target was typed on, above the summary
    clear_screen(c);
    set_scheme(c, colour_scheme::normal);
    state.begin = static_cast<std::int64_t>(now_ms(c));
    if (!run_turns(c, v, state, rng))
        return input_ended(c);
    state.end = static_cast<std::int64_t>(now_ms(c));

    print_summary(c, state);
    keep_after_exit(c);
    end_line(c);
    pause_for_key(c);
    return exit_done;
}

} // namespace kestrino
