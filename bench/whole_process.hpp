// Whole-process measurements: a program run to its end in a folder holding dane.txt,
// with what the kernel counted for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrino::bench {

struct process_cost {
    double cpu_ms = 0;    // user + system
    double system_ms = 0; // of which in the kernel: reading the file, clearing new pages
    double peak_mib = 0;  // peak resident memory
    double minor_faults = 0;
};

struct process_run {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::filesystem::path folder;
};

// Runs each program `rounds` times, taking them in turn, with standard input at its end
// and output discarded, and returns the median of each figure, in the order given.
std::vector<process_cost> median_costs(const std::vector<process_run> &runs, int rounds);

// The instructions a program runs to its end, as valgrind's cachegrind counts them: the
// same count under any load, from one run to the next. 0 when it cannot be counted.
std::uint64_t instructions(const process_run &run);

} // namespace kestrino::bench
