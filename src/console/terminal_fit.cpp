#include "console/terminal_fit.hpp"

#include "platform/platform.hpp"

#include <string>
#include <string_view>

namespace kestrino {

namespace {

bool has_variable(const char *name) {
    return !platform::variable(name).empty();
}

// Whether the terminal named `term` is known to put the user's title back (it has a
// title stack: CSI 22 t saves the title, CSI 23 t restores it). The name in TERM alone
// cannot tell: mosh, Konsole, Windows Terminal, QTerminal and a bare ssh session all
// say xterm-256color, and none of them has a stack. So a terminal counts only where it
// names itself: by a TERM that only it uses, or by a variable of its own. Where it
// cannot be told, no title is set: the user's stays as it was.
//
// What names the innermost terminal goes first. TERM is always its own. Its variables
// are not: a terminal started from another inherits the other's, and a terminal
// without a stack may have one's beside its own (zutty or QTerminal started from GNOME
// Terminal have VTE_VERSION). So a variable of a terminal without a stack wins over one
// of a terminal with a stack: an xterm started from Konsole gets no title, which is the
// safe side. QTerminal and cool-retro-term set nothing of their own but COLORFGBG,
// which xterm and the VTE terminals take out of the environment they start, and mlterm
// sets to "default;default": another value beside a variable of a terminal with a stack
// says that a terminal started later set it, and the variable was inherited.
bool puts_title_back(std::string_view term) {
    auto named = [&](std::string_view name) {
        return term == name ||
               (term.starts_with(name) && (term[name.size()] == '-' || term[name.size()] == '.'));
    };
    // The multiplexers keep the title themselves, whatever terminal is outside them:
    // tmux has a stack, GNU screen and dvtm have none. tmux may call itself screen too;
    // then TMUX is set, and STY, GNU screen's own, is not.
    if (named("tmux"))
        return true;
    if (named("screen"))
        return has_variable("TMUX") && !has_variable("STY");
    if (named("xterm-kitty") || named("foot") || named("alacritty") || named("mlterm"))
        return true;
    if (named("dvtm") || named("linux") || term.starts_with("rxvt") || named("st"))
        return false;
    const std::string_view program = platform::variable("TERM_PROGRAM");
    if (has_variable("KONSOLE_VERSION") || has_variable("WT_SESSION") ||
        has_variable("ZUTTY_VERSION") || program == "Apple_Terminal")
        return false;
    const std::string_view colours = platform::variable("COLORFGBG");
    if (!colours.empty() && colours != "default;default")
        return false;
    return has_variable("XTERM_VERSION") || has_variable("VTE_VERSION") ||
           has_variable("KITTY_WINDOW_ID") || has_variable("ALACRITTY_WINDOW_ID") ||
           has_variable("MLTERM") || has_variable("TERMINOLOGY") || program == "terminology";
}

// Whether the terminal's cursor would not be seen on the drill's black, and reverse
// video shows it. rxvt-unicode draws its cursor in its default foreground colour,
// unless the user gave it one (cursorColor): as it comes, black on white, the cursor
// is black, and answers would be typed blind. In reverse video (CSI ? 5 h) it swaps
// its default colours and draws the cursor in its white; a cursor colour of the
// user's stays, and so do the drill's colours, which are not the default ones. Its
// cursor colour itself is never set: rxvt-unicode cannot put the user's back (it has
// no OSC 112). Its default foreground shows in COLORFGBG, which it sets itself
// ("0;default;15": colour 0, black); where that does not say black (light text, its
// own colours, or a session over ssh that does not pass it), nothing is done.
// mlterm draws an underline or a bar cursor (CSI 4 SP q, CSI 6 SP q) in its default
// foreground too, black as it comes, and its block cursor shows either way; its
// COLORFGBG says "default;default" whatever its colours, so mlterm as it comes is
// assumed where TERM names it.
bool cursor_unseen_on_black(std::string_view term) {
    if (term == "mlterm" || term.starts_with("mlterm-"))
        return true;
    return term.starts_with("rxvt-unicode") && platform::variable("COLORFGBG").starts_with("0;");
}

// `sequence` without the title stack's CSI 22 ... t and CSI 23 ... t (xterm's entry
// saves and restores the title with its alternate screen): where the program sets no
// title, it sends nothing of the stack either.
std::string without_title_stack(std::string_view sequence) {
    std::string kept;
    while (!sequence.empty()) {
        if (sequence.starts_with("\x1b[22;") || sequence.starts_with("\x1b[23;")) {
            const std::size_t end = sequence.find_first_not_of("0123456789;", 2);
            if (end != std::string_view::npos && sequence[end] == 't') {
                sequence.remove_prefix(end + 1);
                continue;
            }
        }
        kept += sequence.front();
        sequence.remove_prefix(1);
    }
    return kept;
}

} // namespace

void fit_to_terminal(terminal_state &t, const platform::streams &found) {
    // The alternate screen as the terminal's entry has it; none where it has none (nor
    // either half of it); an unknown terminal is taken for an xterm, as it comes.
    if (found.has_terminfo) {
        t.enter_alternate = found.enter_alternate;
        t.leave_alternate = found.leave_alternate;
        if (t.enter_alternate.empty() || t.leave_alternate.empty())
            t.enter_alternate.clear(), t.leave_alternate.clear();
    }
    t.title_stack = puts_title_back(found.term);
    t.reverse_video = t.colour && cursor_unseen_on_black(found.term);
    if (!t.title_stack) {
        t.enter_alternate = without_title_stack(t.enter_alternate);
        t.leave_alternate = without_title_stack(t.leave_alternate);
    }
}

} // namespace kestrino
