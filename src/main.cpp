// Kestrino: a vocabulary drill for the text console.
// Started without arguments; reads its word pairs from dane.txt in the working directory.
#include "console/console.hpp"
#include "drill/driver.hpp"
#include "drill/random.hpp"
#include "platform/platform.hpp"
#include "text/cp852.hpp"

#include <chrono>
#include <exception>
#include <new>
#include <random>
#include <string_view>

namespace {

constexpr kestrino::cp852_literal unexpected_failure{u8"BŁĄD: Nieoczekiwany błąd w programie"};

// What the library said of a failure, kept without allocating: its exception is gone
// by the time the terminal has been handed back.
struct failure_words {
    char text[160] = "";
};

void keep_words(failure_words &kept, const char *what) {
    std::size_t n = 0;
    for (; what[n] != '\0' && n + 1 < sizeof kept.text; ++n)
        kept.text[n] = what[n];
    kept.text[n] = '\0';
}

// One line that a user can report: the program's own words, then the library's, with
// any byte that is not printable ASCII shown as '?'. Built without allocating, as memory
// may be what is short.
void report_unexpected(const failure_words &kept) {
    char line[3 * sizeof unexpected_failure.bytes + 2 + sizeof kept.text];
    char *end = kestrino::write_cp852_as_utf8(line, unexpected_failure);
    if (kept.text[0] != '\0') {
        *end++ = ':';
        *end++ = ' ';
    }
    for (const char *p = kept.text; *p != '\0'; ++p)
        *end++ = *p >= 0x20 && *p < 0x7f ? *p : '?';
    try {
        kestrino::platform::write_error({line, static_cast<std::size_t>(end - line)});
    } catch (...) {
        // Converting it to the terminal's codeset found no memory: nothing more to do.
    }
}

} // namespace

int main() {
    // Everything that may throw is inside the try, so that the terminal, once taken, is
    // handed back on every way out: the console itself allocates nothing until it is open.
    kestrino::console console;
    int status;
    failure_words failure;
    try {
        console = kestrino::open_console();
        std::random_device device;
        auto now =
            static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::seed_seq seed{device(), device(), device(), device(), now};
        kestrino::drill_random rng(seed);
        status = kestrino::run_drill(console, rng);
    } catch (const std::bad_alloc &) {
        // Memory ran out during the drill (loading reports it itself): end cleanly
        // rather than abort.
        status = kestrino::exit_no_memory;
    } catch (const std::exception &e) {
        // Anything else the library throws: the terminal is handed back all the same,
        // and then the user is told what failed.
        status = kestrino::exit_unexpected;
        keep_words(failure, e.what());
    } catch (...) {
        status = kestrino::exit_unexpected;
    }
    kestrino::close_console(console);
    if (status == kestrino::exit_unexpected)
        report_unexpected(failure);
    return status;
}
