// Benchmarks of loading and matching on large vocabularies, and a whole-process
// comparison of the program with `wc -l` and with the reference loader on the same
// 1 000 000-line file. Prints the ratios and whether each goal holds.
#include "generate.hpp"
#include "reference_loader.hpp"

#include "console/console.hpp"
#include "vocabulary/matching.hpp"
#include "vocabulary/vocabulary.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kestrino;

namespace {

const fs::path root = fs::temp_directory_path() / "kestrino-bench";

// A folder holding a generated dane.txt of `lines` lines, made once per run.
fs::path folder_for(std::int64_t lines) {
    fs::path folder = root / std::to_string(lines);
    if (!fs::exists(folder / "dane.txt")) {
        fs::create_directories(folder);
        std::string content = bench::generate_vocabulary(static_cast<std::size_t>(lines));
        std::ofstream(folder / "dane.txt", std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    return folder;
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

void BM_load_vocabulary(benchmark::State &state) {
    fs::path folder = folder_for(state.range(0));
    fs::current_path(folder);
    for (auto _ : state) {
        vocabulary v;
        load_vocabulary(v);
        benchmark::DoNotOptimize(v.numoflines);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(folder / "dane.txt")));
}
BENCHMARK(BM_load_vocabulary)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
    console sink = make_recording_console("");
    for (auto _ : state) {
        print_accepted(sink, v, 0, 12345);
        sink.record.clear(); // a null sink: the text is dropped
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

struct process_cost {
    double cpu_ms;
    long peak_kib;
};

// Runs a program in `folder` with standard input at its end and output discarded, and
// returns the CPU time and peak resident memory that the kernel counted for it.
process_cost run_process(const std::vector<std::string> &argv, const fs::path &folder,
                         const std::vector<std::string> &env) {
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        std::vector<char *> args, envp;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string &e : env)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return {cpu, usage.ru_maxrss};
}

process_cost median_cost(const std::vector<std::string> &argv, const fs::path &folder,
                         const std::vector<std::string> &env, int runs = 9) {
    std::vector<double> cpu;
    std::vector<long> peak;
    for (int i = 0; i < runs; ++i) {
        process_cost c = run_process(argv, folder, env);
        cpu.push_back(c.cpu_ms);
        peak.push_back(c.peak_kib);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(peak.begin(), peak.end());
    return {cpu[cpu.size() / 2], peak[peak.size() / 2]};
}

bool goal(const char *what, bool holds) {
    std::printf("  %-68s %s\n", what, holds ? "holds" : "FAILS");
    return holds;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s KESTRINO REFERENCE_LOADER READ_FLOOR [benchmark options]\n",
                     argv[0]);
        return 2;
    }
    const std::string program = fs::absolute(argv[1]), reference = fs::absolute(argv[2]),
                      floor = fs::absolute(argv[3]);
    argc -= 3;
    argv += 3;
    // The processes run first, while this process is still small: a forked child
    // counts the parent's resident memory towards its own peak until it execs.
    const std::int64_t lines = 1000000;
    const fs::path folder = folder_for(lines);
    const double file_bytes = static_cast<double>(fs::file_size(folder / "dane.txt"));
    const std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    process_cost wc = median_cost({"/usr/bin/wc", "-l", "dane.txt"}, folder, env);
    process_cost kestrino = median_cost({program}, folder, env);
    process_cost ref = median_cost({reference}, folder, env);
    process_cost copy = median_cost({floor}, folder, env);

    benchmark::Initialize(&argc, argv);
    keep_times reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nWhole process on %lld lines (%.1f MB), median of 9 runs:\n",
                static_cast<long long>(lines), file_bytes / 1e6);
    std::printf("  %-18s %10s %14s\n", "", "CPU ms", "peak RSS MiB");
    for (auto [name, cost] : {std::pair{"kestrino", kestrino},
                              {"wc -l", wc},
                              {"reference loader", ref},
                              {"read + count only", copy}})
        std::printf("  %-18s %10.2f %14.1f\n", name, cost.cpu_ms, cost.peak_kib / 1024.0);

    const double budget_mib = (file_bytes + 16.0 * lines) / (1024.0 * 1024.0) + 8.0;
    const double cpu_vs_wc = kestrino.cpu_ms / wc.cpu_ms;
    const double ref_vs_cpu = ref.cpu_ms / kestrino.cpu_ms;
    const double accepted_ms = reporter.ms["BM_is_accepted_accepted"];
    const double rejected_ms = reporter.ms["BM_is_accepted_rejected"];
    const double per_line_1k = reporter.ms["BM_load_vocabulary/1000"] / 1e3;
    const double per_line_100k = reporter.ms["BM_load_vocabulary/100000"] / 1e5;
    const double per_line_1m = reporter.ms["BM_load_vocabulary/1000000"] / 1e6;

    std::printf("\nRatios:\n");
    std::printf("  kestrino CPU / wc -l CPU             %6.2f  (goal: at most 4)\n", cpu_vs_wc);
    std::printf("  read + count only CPU / wc -l CPU    %6.2f  (the floor of copying the file)\n",
                copy.cpu_ms / wc.cpu_ms);
    std::printf("  reference loader CPU / kestrino CPU  %6.2f  (goal: at least 6)\n", ref_vs_cpu);
    std::printf("  peak RSS / budget                    %6.2f  (budget %.1f MiB: file + 16 B a "
                "line + 8 MiB)\n",
                kestrino.peak_kib / 1024.0 / budget_mib, budget_mib);
    std::printf("  is_accepted, 1M entries              %6.3f ms accepted, %.3f ms rejected (goal: "
                "under 2 ms)\n",
                accepted_ms, rejected_ms);
    std::printf("  load time a line, 1k : 100k : 1M     %6.1f : %.1f : %.1f ns\n",
                per_line_1k * 1e6, per_line_100k * 1e6, per_line_1m * 1e6);

    std::printf("\nGoals:\n");
    bool ok = true;
    ok &= goal("whole process: CPU at most 4x wc -l", cpu_vs_wc <= 4.0);
    ok &= goal("whole process: at least 6x less CPU than the reference loader", ref_vs_cpu >= 6.0);
    ok &= goal("peak RSS at most file + 16 bytes a line + 8 MiB",
               kestrino.peak_kib / 1024.0 <= budget_mib);
    ok &= goal("is_accepted over 1M entries under 2 ms", accepted_ms < 2.0 && rejected_ms < 2.0);
    ok &= goal("load time linear: time a line at 1M within 1.5x of 100k, not above 1k",
               per_line_1m <= 1.5 * per_line_100k && per_line_1m <= 1.5 * per_line_1k);
    return ok ? 0 : 1;
}
