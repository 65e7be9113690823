/*
 * Runs programs as child processes and measures what each costs as a whole. Both public functions
 * start their children through one helper, which forks and execs with an explicit environment. One
 * repeats a list of runs and takes medians of the resource usage the kernel reports when each
 * child is reaped. The other puts valgrind in front of the command and reads the instruction count
 * from its log.
 */
#include "whole_process.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrino::bench {

namespace {

// Starts `argv` in the run's folder and environment, standard input at its end and
// output discarded.
pid_t start(const process_run &run, const std::vector<std::string> &argv) {
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        if (chdir(run.folder.c_str()) != 0)
            _exit(127);
        // These arrays only borrow the strings' buffers, which stay alive in the child until
        // execve replaces it. Both must end in a null pointer.
        std::vector<char *> args, envp;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string &e : run.env)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        execve(args[0], args.data(), envp.data());
        // Reached only if execve fails; _exit leaves the parent's copied stdio buffers unflushed.
        _exit(127);
    }
    return pid;
}

process_cost run_once(const process_run &run) {
    const pid_t pid = start(run, run.argv);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    double system = static_cast<double>(usage.ru_stime.tv_sec) * 1e3 +
                    static_cast<double>(usage.ru_stime.tv_usec) / 1e3;
    // Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB.
    return {cpu, system, static_cast<double>(usage.ru_maxrss) / 1024.0,
            static_cast<double>(usage.ru_minflt)};
}

// Needs at least one value. For an even count it takes the upper middle one: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

std::vector<process_cost> median_costs(const std::vector<process_run> &runs, int rounds) {
    std::vector<std::vector<process_cost>> all(runs.size());
    // Each round goes through every run once, so a passing load on the machine is spread over them
    // all.
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < runs.size(); ++i)
            all[i].push_back(run_once(runs[i]));
    std::vector<process_cost> medians;
    for (const auto &costs : all) {
        std::vector<double> cpu, system, peak, faults;
        for (const process_cost &c : costs) {
            cpu.push_back(c.cpu_ms);
            system.push_back(c.system_ms);
            peak.push_back(c.peak_mib);
            faults.push_back(c.minor_faults);
        }
        // Each figure has its own median, so the four may come from different rounds.
        medians.push_back({median(cpu), median(system), median(peak), median(faults)});
    }
    return medians;
}

std::uint64_t instructions(const process_run &run) {
    char log[] = "/tmp/kestrino-cachegrind-XXXXXX";
    const int fd = mkstemp(log);
    if (fd < 0)
        return 0;
    close(fd);
    // The log needs a file because start discards the child's standard error.
    std::vector<std::string> argv = {"/usr/bin/valgrind", "--tool=cachegrind", "--cache-sim=no",
                                     "--cachegrind-out-file=/dev/null",
                                     std::string("--log-file=") + log};
    argv.insert(argv.end(), run.argv.begin(), run.argv.end());
    int status = 0;
    waitpid(start(run, argv), &status, 0);
    // The summary line: "==PID== I   refs:      12,345,678" (valgrind 3.19, Debian 12;
    // 3.24, Debian 13, writes one blank: "I refs:").
    std::ifstream in(log);
    // The open stream keeps the file readable after its name is gone.
    unlink(log);
    std::uint64_t count = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(" refs:");
        if (at == std::string::npos)
            continue;
        // Steps back over the blanks to the letter before "refs:", so one blank or three both lead
        // to the I.
        std::size_t name = line.find_last_not_of(' ', at);
        if (name == std::string::npos || line[name] != 'I' || name == 0 || line[name - 1] != ' ')
            continue;
        // Skips the six characters of " refs:" and the commas: 12,345,678 becomes 12345678.
        // Without a matching line the count stays 0, which also stands for failure.
        for (char ch : line.substr(at + 6))
            if (ch >= '0' && ch <= '9')
                count = count * 10 + static_cast<std::uint64_t>(ch - '0');
    }
    return count;
}

} // namespace kestrino::bench
