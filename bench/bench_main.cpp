// Benchmarks of loading and matching on large vocabularies, and a whole-process
// comparison of the program with the copy floor (the bare copy of the file into huge
// pages), `wc -l` and the reference loader, on the same 1 000 000 lines in three
// encodings, and of its start-up with a minimal C++ program.
//
// What gates is what does not move with the machine's load: the instructions each
// whole process runs, counted under valgrind and compared with bench/baseline.txt
// (more than 5 % above it fails), the instructions a line at three sizes (linear),
// page faults and peak memory. Times are printed with their targets, never gated.
// With --write-baseline it counts the instructions, writes the baseline and stops.
#include "generate.hpp"
#include "recording_console.hpp"
#include "reference_loader.hpp"

#include "console/console.hpp"
#include "text/cp1250.hpp"
#include "text/cp852.hpp"
#include "vocabulary/matching.hpp"
#include "vocabulary/vocabulary.hpp"
#include "whole_process.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kestrino;

namespace {

// The generated files, in the build folder, in a folder named by the text of what
// generates them: a change to the generator makes them anew (see bench/CMakeLists.txt).
const fs::path root = KESTRINO_VOCABULARIES;

// A folder `name` holding the dane.txt that `make` gives, made once: written under
// another name first, so that a run cut short leaves no half file to be measured later.
template <typename Make> fs::path made_folder(const std::string &name, Make make) {
    fs::path folder = root / name;
    if (!fs::exists(folder / "dane.txt")) {
        fs::create_directories(folder);
        const std::string content = make();
        std::ofstream(folder / "dane.txt.new", std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        fs::rename(folder / "dane.txt.new", folder / "dane.txt");
    }
    return folder;
}

// The generated words of `lines` lines in code page 852, as they are made.
fs::path folder_for(std::int64_t lines) {
    return made_folder(std::to_string(lines),
                       [&] { return bench::generate_vocabulary(static_cast<std::size_t>(lines)); });
}

// The same words as a UTF-8 file.
fs::path utf8_folder_for(std::int64_t lines) {
    return made_folder("utf8-" + std::to_string(lines), [&] {
        std::string content;
        append_cp852_as_utf8(content, bench::generate_vocabulary(static_cast<std::size_t>(lines)));
        return content;
    });
}

// The same words in code page 1250, as Notepad saves them as ANSI.
fs::path cp1250_folder_for(std::int64_t lines) {
    return made_folder("cp1250-" + std::to_string(lines), [&] {
        std::string utf8, content;
        append_cp852_as_utf8(utf8, bench::generate_vocabulary(static_cast<std::size_t>(lines)));
        utf8_as_single_byte_exactly(content, utf8, text_encoding::cp1250);
        return content;
    });
}

// The same words in plain ASCII.
fs::path ascii_folder_for(std::int64_t lines) {
    return made_folder("ascii-" + std::to_string(lines), [&] {
        return bench::ascii_only(bench::generate_vocabulary(static_cast<std::size_t>(lines)));
    });
}

// Removes the files an earlier generator made.
void remove_older_files() {
    for (const fs::directory_entry &made : fs::directory_iterator(root.parent_path()))
        if (made.path() != root)
            fs::remove_all(made.path());
}

const vocabulary &million() {
    static vocabulary v = [] {
        vocabulary loaded;
        fs::current_path(folder_for(1000000));
        load_vocabulary(loaded);
        return loaded;
    }();
    return v;
}

// Loads the dane.txt in `folder`, once an iteration.
void load_each_iteration(benchmark::State &state, const fs::path &folder) {
    fs::current_path(folder);
    for (auto _ : state) {
        vocabulary v;
        load_vocabulary(v);
        benchmark::DoNotOptimize(v.numoflines);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(folder / "dane.txt")));
}

void BM_load_vocabulary(benchmark::State &state) {
    load_each_iteration(state, folder_for(state.range(0)));
}
BENCHMARK(BM_load_vocabulary)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same words as a UTF-8 file.
void BM_load_utf8_file(benchmark::State &state) {
    load_each_iteration(state, utf8_folder_for(1000000));
}
BENCHMARK(BM_load_utf8_file)->Unit(benchmark::kMillisecond);

void BM_reference_load(benchmark::State &state) {
    fs::path folder = folder_for(state.range(0));
    fs::current_path(folder);
    for (auto _ : state) {
        bench::reference_vocabulary v;
        bench::reference_load(v);
        benchmark::DoNotOptimize(v.numoflines);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(folder / "dane.txt")));
}
BENCHMARK(BM_reference_load)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The asked entry is the last one, so an accepted answer is found only at the end of
// the scan, as slow as a rejected one.
void BM_is_accepted_accepted(benchmark::State &state) {
    const vocabulary &v = million();
    std::int32_t ask = v.numoflines - 1;
    std::string answer(half2(v, ask));
    for (auto _ : state)
        benchmark::DoNotOptimize(is_accepted(v, 0, ask, answer));
}
BENCHMARK(BM_is_accepted_accepted)->Unit(benchmark::kMicrosecond);

void BM_is_accepted_rejected(benchmark::State &state) {
    const vocabulary &v = million();
    for (auto _ : state)
        benchmark::DoNotOptimize(is_accepted(v, 0, 12345, "nie-ma-takiego"));
}
BENCHMARK(BM_is_accepted_rejected)->Unit(benchmark::kMicrosecond);

void BM_print_accepted(benchmark::State &state) {
    const vocabulary &v = million();
    test::recording r;
    console sink = test::recording_console(r);
    for (auto _ : state) {
        print_accepted(sink, v, 0, 12345);
        r.record.clear(); // a null sink: the text is dropped
    }
}
BENCHMARK(BM_print_accepted)->Unit(benchmark::kMicrosecond);

// Keeps the median real time of every benchmark, by name, in milliseconds.
class keep_times : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : true)
                ms[run.run_name.function_name +
                   (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e3;
        ConsoleReporter::ReportRuns(runs);
    }
};

bool goal(const std::string &what, bool holds) {
    std::printf("  %-78s %s\n", what.c_str(), holds ? "holds" : "FAILS");
    return holds;
}

// A figure set against a goal that does not decide the exit status.
void report(const std::string &what, bool met) {
    std::printf("  %-78s %s\n", what.c_str(), met ? "met" : "not met here");
}

// One way a user meets the 1 000 000-line file: which file, in which locale, and how
// much more CPU than the copy floor the whole process may take.
struct whole_case {
    const char *name;
    fs::path folder;
    const char *locale;
    double target;      // CPU against the copy floor, where the goal was set
    double most_a_line; // instructions a line, start-up taken off: gated
};

// A folder holding a dane.txt of one line, for the start-up.
fs::path one_line_folder() {
    fs::path folder = root / "one-line";
    fs::create_directories(folder);
    std::ofstream(folder / "dane.txt", std::ios::binary) << "kot,cat";
    return folder;
}

// What the instruction counts are compared with: bench/baseline.txt, one line a measure,
// "name<TAB>count". A commit that makes the program costlier shows it in that file's
// diff, once `make bench-baseline` has written it anew.
std::map<std::string, std::uint64_t> read_baseline() {
    std::map<std::string, std::uint64_t> counts;
    std::ifstream in(KESTRINO_BASELINE);
    for (std::string line; std::getline(in, line);)
        if (const std::size_t tab = line.find('\t'); tab != std::string::npos && line[0] != '#')
            counts[line.substr(0, tab)] = std::stoull(line.substr(tab + 1));
    return counts;
}

void write_baseline(const std::vector<std::pair<std::string, std::uint64_t>> &counts) {
    std::ofstream out(KESTRINO_BASELINE);
    out << "# Instructions counted by valgrind's cachegrind: make bench fails when the program's\n"
           "# grow by more than 5 %. Written by make bench-baseline.\n";
    for (const auto &[name, count] : counts)
        out << name << '\t' << count << '\n';
}

// A measure of instructions and whether it is gated (the program's own) or a reference.
struct counted {
    std::string name;
    bench::process_run run;
    bool gated;
    std::uint64_t count = 0;
};

std::string thousands(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    // --write-baseline: count the instructions, write them to the baseline, and stop.
    const bool baseline_only = argc > 1 && std::string_view(argv[1]) == "--write-baseline";
    if (baseline_only) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    const std::int64_t lines = 1000000;
    // The files are made in a child process: the memory it takes to make them would
    // otherwise stay with this process and count towards every forked child's peak.
    if (pid_t maker = fork(); maker == 0) {
        fs::create_directories(root);
        remove_older_files();
        folder_for(lines);
        cp1250_folder_for(lines);
        ascii_folder_for(lines);
        for (std::int64_t n : {std::int64_t{1000}, std::int64_t{100000}, lines})
            utf8_folder_for(n);
        _exit(0);
    } else {
        waitpid(maker, nullptr, 0);
    }
    const fs::path cp852 = folder_for(lines), utf8 = utf8_folder_for(lines),
                   cp1250 = cp1250_folder_for(lines);
    // No file is converted when it is read: a word of a single-byte line is converted
    // where it is shown. A code page 1250 file is weighed once to tell its code page.
    const whole_case cases[] = {
        {"code page 852 file, code page 852 locale", cp852, "LC_ALL=pl_PL.CP852", 1.3, 100},
        {"UTF-8 file, UTF-8 locale", utf8, "LC_ALL=C.UTF-8", 1.3, 90},
        {"code page 852 file, UTF-8 locale", cp852, "LC_ALL=C.UTF-8", 2.0, 100},
        {"code page 1250 file, UTF-8 locale", cp1250, "LC_ALL=C.UTF-8", 2.0, 100},
    };
    const std::vector<std::string> utf8_env = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
    const fs::path small = one_line_folder();

    // Instructions: what gates. The same count under any load, so a change of a few per
    // cent is the code's, not the machine's.
    std::vector<counted> measures;
    for (const whole_case &c : cases)
        measures.push_back(
            {std::string("load, ") + c.name,
             {"kestrino", {KESTRINO_PROGRAM}, {c.locale, "PATH=/usr/bin:/bin"}, c.folder},
             true});
    for (std::int64_t n : {std::int64_t{1000}, std::int64_t{100000}})
        measures.push_back({"load, UTF-8 file, UTF-8 locale, " + std::to_string(n) + " lines",
                            {"kestrino", {KESTRINO_PROGRAM}, utf8_env, utf8_folder_for(n)},
                            true});
    measures.push_back({"load, ASCII file, UTF-8 locale",
                        {"kestrino", {KESTRINO_PROGRAM}, utf8_env, ascii_folder_for(lines)},
                        true});
    measures.push_back(
        {"start-up, one line", {"kestrino", {KESTRINO_PROGRAM}, utf8_env, small}, true});
    measures.push_back({"copy floor, code page 852 file",
                        {"copy floor", {KESTRINO_COPY_FLOOR}, utf8_env, cp852},
                        false});
    measures.push_back(
        {"copy floor, UTF-8 file", {"copy floor", {KESTRINO_COPY_FLOOR}, utf8_env, utf8}, false});
    bool ok = true;
    for (counted &m : measures) {
        m.count = bench::instructions(m.run);
        if (m.count == 0) {
            std::printf("cannot count the instructions of %s: is valgrind installed?\n",
                        m.name.c_str());
            return 2;
        }
    }
    if (baseline_only) {
        std::vector<std::pair<std::string, std::uint64_t>> counts;
        for (const counted &m : measures)
            counts.emplace_back(m.name, m.count);
        write_baseline(counts);
        std::printf("wrote %zu measures to %s\n", counts.size(), KESTRINO_BASELINE);
        return 0;
    }
    const std::map<std::string, std::uint64_t> baseline = read_baseline();
    std::printf("Instructions (valgrind's cachegrind), against %s:\n", KESTRINO_BASELINE);
    std::printf("  %-58s %15s %15s %8s\n", "", "counted", "baseline", "change");
    for (const counted &m : measures) {
        const auto base = baseline.find(m.name);
        const bool known = base != baseline.end() && base->second > 0;
        const double change =
            known ? (static_cast<double>(m.count) / static_cast<double>(base->second) - 1) * 100
                  : 0;
        std::printf("  %-58s %15s %15s %+7.2f%%  %s\n", m.name.c_str(), thousands(m.count).c_str(),
                    known ? thousands(base->second).c_str() : "none", change,
                    !m.gated                 ? "reference"
                    : known && change <= 5.0 ? "holds"
                                             : "FAILS");
        if (m.gated && !(known && change <= 5.0))
            ok = false;
    }
    auto count_of = [&](std::string_view name) {
        for (const counted &m : measures)
            if (m.name == name)
                return static_cast<double>(m.count);
        return 0.0;
    };
    std::printf("\n  As a ratio to the copy floor's instructions on the same file (targets as for "
                "times, reported):\n");
    for (const whole_case &c : cases) {
        // A code page 1250 file has the size of the code page 852 one.
        const double floor = count_of(c.folder == utf8 ? "copy floor, UTF-8 file"
                                                       : "copy floor, code page 852 file");
        char what[160];
        std::snprintf(what, sizeof what, "%s: %.2fx (target %gx)", c.name,
                      count_of(std::string("load, ") + c.name) / floor, c.target);
        report(what, count_of(std::string("load, ") + c.name) <= c.target * floor);
    }
    // The instructions a line, beyond those of start-up: each case within its goal.
    const double start_up = count_of("start-up, one line");
    std::printf("\n  Instructions a line, start-up taken off (%s lines):\n",
                thousands(static_cast<std::uint64_t>(lines)).c_str());
    for (const whole_case &c : cases) {
        const double a_line =
            (count_of(std::string("load, ") + c.name) - start_up) / static_cast<double>(lines);
        char what[160];
        std::snprintf(what, sizeof what, "%s: %.1f a line, at most %g", c.name, a_line,
                      c.most_a_line);
        ok &= goal(what, a_line <= c.most_a_line);
    }
    std::printf("  ASCII file (the UTF-8 file's words without Polish letters): %.1f a line\n",
                (count_of("load, ASCII file, UTF-8 locale") - start_up) /
                    static_cast<double>(lines));
    // Linearity: the instructions a line, beyond those of start-up, the same at every size.
    auto per_line = [&](std::string_view name, double n) {
        return (count_of(name) - start_up) / n;
    };
    const double line_1k = per_line("load, UTF-8 file, UTF-8 locale, 1000 lines", 1e3);
    const double line_100k = per_line("load, UTF-8 file, UTF-8 locale, 100000 lines", 1e5);
    const double line_1m = per_line("load, UTF-8 file, UTF-8 locale", 1e6);
    std::printf("\n  instructions a line at 1k : 100k : 1M lines: %.1f : %.1f : %.1f\n", line_1k,
                line_100k, line_1m);
    ok &= goal("load linear: instructions a line at 1M within 1.1x of those at 100k and at 1k",
               line_1m <= 1.1 * line_100k && line_1m <= 1.1 * line_1k);

    enum { kestrino_row, small_pages_row, wc_row, reference_row, floor_row };
    const char *programs[][2] = {{"kestrino", KESTRINO_PROGRAM},
                                 {"kestrino, no huge pages", KESTRINO_SMALL_PAGES},
                                 {"wc -l", "/usr/bin/wc"},
                                 {"reference loader", KESTRINO_REFERENCE},
                                 {"copy floor", KESTRINO_COPY_FLOOR}};
    // The processes run first, while this process is still small: a forked child
    // counts the parent's resident memory towards its own peak until it execs.
    std::vector<bench::process_run> runs;
    for (const whole_case &c : cases)
        for (auto [name, path] : programs) {
            std::vector<std::string> args = {path};
            if (std::string_view(name) == "wc -l")
                args = {path, "-l", "dane.txt"};
            runs.push_back({name, args, {c.locale, "PATH=/usr/bin:/bin"}, c.folder});
        }
    constexpr int rounds = 15;
    const std::vector<bench::process_cost> costs = bench::median_costs(runs, rounds);
    // Start-up: a one-line file against the least a C++ program costs, many short runs.
    constexpr int start_rounds = 41;
    const std::vector<bench::process_cost> start =
        bench::median_costs({{"kestrino", {KESTRINO_PROGRAM}, utf8_env, small},
                             {"minimal C++ program", {KESTRINO_MINIMAL}, utf8_env, small}},
                            start_rounds);

    benchmark::Initialize(&argc, argv);
    keep_times reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nWhole process on %lld lines, medians of %d runs taken in turn "
                "(standard input at its end). Times are reported, never gated: they move with "
                "the machine's load; page faults and peak memory are gated:\n",
                static_cast<long long>(lines), rounds);
    const std::size_t per_case = std::size(programs);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const whole_case &c = cases[k];
        const bench::process_cost *row = &costs[k * per_case];
        const double file_mib =
            static_cast<double>(fs::file_size(c.folder / "dane.txt")) / 1048576.0;
        std::printf("\n%s (%s, file %.1f MiB)\n", c.name, c.locale, file_mib);
        std::printf("  %-26s %9s %9s %9s %9s %12s %9s\n", "", "CPU ms", "system", "x floor",
                    "x wc -l", "peak MiB", "faults");
        for (std::size_t i = 0; i < per_case; ++i)
            std::printf("  %-26s %9.2f %9.2f %9.2f %9.2f %12.1f %9.0f\n", programs[i][0],
                        row[i].cpu_ms, row[i].system_ms, row[i].cpu_ms / row[floor_row].cpu_ms,
                        row[i].cpu_ms / row[wc_row].cpu_ms, row[i].peak_mib, row[i].minor_faults);
        const bench::process_cost &ours = row[kestrino_row];
        const double budget = file_mib + 12.0 * static_cast<double>(lines) / 1048576.0 + 8.0;
        char what[160];
        std::snprintf(what, sizeof what, "target: CPU at most %gx the copy floor (median %.2fx)",
                      c.target, ours.cpu_ms / row[floor_row].cpu_ms);
        report(what, ours.cpu_ms <= c.target * row[floor_row].cpu_ms);
        std::snprintf(what, sizeof what, "at most 400 minor page faults (%.0f)", ours.minor_faults);
        ok &= goal(what, ours.minor_faults <= 400);
        std::snprintf(what, sizeof what,
                      "peak memory at most the file + 12 B a line + 8 MiB = %.1f MiB (%.1f)",
                      budget, ours.peak_mib);
        ok &= goal(what, ours.peak_mib <= budget);
    }

    std::printf("\nStart-up on a one-line dane.txt, medians of %d runs taken in turn:\n",
                start_rounds);
    std::printf("  %-26s %9.3f ms CPU\n  %-26s %9.3f ms CPU\n", "kestrino", start[0].cpu_ms,
                "minimal C++ program", start[1].cpu_ms);
    char what[160];
    std::snprintf(what, sizeof what,
                  "target: start-up at most 1.4x the minimal C++ program (%.2fx)",
                  start[0].cpu_ms / start[1].cpu_ms);
    report(what, start[0].cpu_ms <= 1.4 * start[1].cpu_ms);

    const double accepted_ms = reporter.ms["BM_is_accepted_accepted"];
    const double rejected_ms = reporter.ms["BM_is_accepted_rejected"];
    const double per_line_1k = reporter.ms["BM_load_vocabulary/1000"] / 1e3;
    const double per_line_100k = reporter.ms["BM_load_vocabulary/100000"] / 1e5;
    const double per_line_1m = reporter.ms["BM_load_vocabulary/1000000"] / 1e6;
    std::printf("\nIn the process (times, reported):\n");
    std::printf("  is_accepted over 1M entries: %.3f ms accepted (last entry), %.3f ms rejected\n",
                accepted_ms, rejected_ms);
    std::printf("  load time a line at 1k : 100k : 1M lines: %.1f : %.1f : %.1f ns\n",
                per_line_1k * 1e6, per_line_100k * 1e6, per_line_1m * 1e6);
    std::snprintf(what, sizeof what,
                  "target: is_accepted at most 2 ms, accepted answer in the last entry (%.3f)",
                  accepted_ms);
    report(what, accepted_ms <= 2.0);
    std::printf("\n%s\n", ok ? "Every gate holds." : "A gate FAILS.");
    return ok ? 0 : 1;
}
