// The seam between the program and the operating system. Each platform implements
// these in its own file (console/console_posix.cpp, console/console_windows.cpp);
// nothing else calls the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrino::platform {

// Writes all bytes to standard output. If it cannot, the terminal is restored and the
// process ends at once (see exit_output_lost).
void write_out(std::string_view bytes);

// Reads up to `size` bytes of standard input; 0 at its end or on an error.
std::size_t read_in(char *buffer, std::size_t size);

// Reads one key from the terminal without waiting for Enter and without echo.
// Returns false at the end of input.
bool read_key();

// Blocks the thread for `ms` milliseconds.
void sleep(std::uint32_t ms);

// The terminal's title has been saved: put it back on every way out.
void arm_title_restore();

// Runs one command through the command interpreter and waits for it.
void run_command(std::string_view command);

// Memory for the large tables (the file's text and its entries), `bytes` long and
// aligned for any type; nullptr when there is none. On Linux a block of 1 MiB or more
// is asked for in huge pages, so that filling it costs a few page faults, not
// thousands. Untouched parts of a block take no memory.
void *allocate_large(std::size_t bytes);

// Gives back a block from allocate_large, with the size it was asked for.
void release_large(void *block, std::size_t bytes);

} // namespace kestrino::platform
