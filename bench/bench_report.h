// Console output as usual, with every run's time kept so that the benchmark
// can print how its routines compare after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace bench {

class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    const std::map<std::string, double>& times() const { return times_; }

private:
    std::map<std::string, double> times_;
};

// A routine and what its time is divided by.
struct RatioPair {
    const char* routine;
    const char* against;
};

// After the runs, the time ratio of each pair whose two benchmarks ran.
class RatioReporter : public TimesReporter {
public:
    RatioReporter(std::initializer_list<RatioPair> pairs) : pairs_(pairs) {}

    void Finalize() override {
        ConsoleReporter::Finalize();
        int routine_width = 20, against_width = 20;
        for (const auto& p : pairs_) {
            routine_width = std::max(routine_width, static_cast<int>(std::strlen(p.routine)));
            against_width = std::max(against_width, static_cast<int>(std::strlen(p.against)));
        }
        std::printf("\nTime ratios (lower is better for the first):\n");
        for (const auto& p : pairs_) {
            const auto a = times().find(p.routine), b = times().find(p.against);
            if (a != times().end() && b != times().end() && b->second > 0)
                std::printf("  %-*s / %-*s = %6.2f\n", routine_width, p.routine, against_width, p.against,
                            a->second / b->second);
        }
    }

private:
    std::vector<RatioPair> pairs_;
};

// The benchmark's main: runs what the command line selects through reporter.
inline int run_benchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
