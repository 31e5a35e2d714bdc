// SPDX-License-Identifier: Zlib
// Console output as usual, with every run's time kept so that the benchmark
// can print how its routines compare after the runs, also under
// --benchmark_repetitions (with or without the aggregates-only flags).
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
        for (const auto& run : runs) keep(run);
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    // Each benchmark's time in nanoseconds: the median of its repetitions
    // (the reported median aggregate, or the median of the runs seen when
    // only single runs were reported).
    std::map<std::string, double> times() const { return medians(false); }
    std::map<std::string, double> cpu_times() const { return medians(true); }

private:
    struct Times {
        std::vector<double> real, cpu;           // one per repetition
        double median_real = 0, median_cpu = 0;  // the median aggregate, 0 when none came
    };

    void keep(const Run& run) {
        if (run.error_occurred) return;
        // The name without the run's settings (repetitions, fixed iterations,
        // minimum time, manual time), so that every repetition and the
        // aggregates of one benchmark land in the entry of its plain name.
        benchmark::BenchmarkName name = run.run_name;
        name.repetitions.clear();
        name.iterations.clear();
        name.min_time.clear();
        name.min_warmup_time.clear();
        name.time_type.clear();
        Times& t = runs_[name.str()];
        const double to_ns = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (run.run_type == Run::RT_Iteration) {
            t.real.push_back(run.GetAdjustedRealTime() * to_ns);
            t.cpu.push_back(run.GetAdjustedCPUTime() * to_ns);
        } else if (run.aggregate_name == "median") {
            t.median_real = run.GetAdjustedRealTime() * to_ns;
            t.median_cpu = run.GetAdjustedCPUTime() * to_ns;
        }
    }

    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::map<std::string, double> medians(bool cpu) const {
        std::map<std::string, double> out;
        for (const auto& [name, t] : runs_) {
            const double aggregate = cpu ? t.median_cpu : t.median_real;
            const std::vector<double>& each = cpu ? t.cpu : t.real;
            if (aggregate > 0)
                out[name] = aggregate;
            else if (!each.empty())
                out[name] = median(each);
        }
        return out;
    }

    std::map<std::string, Times> runs_;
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
        const auto all = times();
        for (const auto& p : pairs_) {
            const auto a = all.find(p.routine), b = all.find(p.against);
            if (a != all.end() && b != all.end() && b->second > 0)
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
