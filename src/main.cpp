// Kestrino: a vocabulary drill for the text console.
// Started without arguments; reads its word pairs from dane.txt in the working directory.
#include "console/console.hpp"
#include "drill/driver.hpp"
#include "drill/random.hpp"

#include <chrono>
#include <new>
#include <random>

int main() {
    // Everything that may throw is inside the try, so that the terminal, once taken, is
    // handed back on every way out: the console itself allocates nothing until it is open.
    kestrino::console console;
    int status;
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
    } catch (...) {
        // Anything else the library throws: the terminal is handed back all the same.
        status = kestrino::exit_unexpected;
    }
    kestrino::close_console(console);
    return status;
}
