// Every exit status of the program, in one place.
#pragma once

namespace kestrino {

enum exit_status : int {
    exit_done = 0,          // the drill ran to its summary and a key was pressed
    exit_no_vocabulary = 1, // dane.txt cannot be opened
    exit_input_ended = 2,   // the input ended before the drill did
    exit_no_memory = 3,     // dane.txt does not fit in memory (or memory ran out later)
    exit_output_lost = 4,   // standard output cannot be written: no message can reach anyone
    exit_unexpected = 5,    // an unexpected failure (an exception from the library), told
                            // on standard error once the terminal is handed back
};

} // namespace kestrino
