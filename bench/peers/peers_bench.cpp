// SPDX-License-Identifier: Zlib
// One program that times our drawing routines, the viewer's frame, the
// window host's present and a bank switch beside SDL2, Allegro 4, plain
// loops and memcpy/memset on the same content and the same destination
// memory, checks every path's output first, and prints the comparison as
// one table (written to a file with --table=PATH).
//
// Own options, after Google Benchmark's: --short (fewer fixed iterations,
// for CI's pass), --table=PATH, --idle_cpu_percent=X (the idle viewer's
// CPU share, measured by idle_cpu.sh, added as a row).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "bench/bench_report.h"
#include "bench/peers/paths.h"
#include "pc/pc.h"

namespace peers {

Path screen_path(std::function<void(int)> run, std::vector<uint8_t> expected, std::function<void()> setup,
                 std::function<uint8_t*(int)> target) {
    auto picture = std::make_shared<const std::vector<uint8_t>>(std::move(expected));
    Path path;
    path.setup = std::move(setup);
    path.check = [run, picture, target] {
        for (int slot = 0; slot < kSlots; ++slot) {
            fill_background(target(slot));
            run(slot);
            const std::string wrong = compare(target(slot), *picture);
            if (!wrong.empty()) return "at offset " + std::to_string(slot) + ": " + wrong;
        }
        return std::string();
    };
    path.run = std::move(run);
    return path;
}

namespace {

struct Options {
    bool short_pass = false;
    std::string table_path;
    double idle_cpu_percent = -1;
};

Options read_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--short") {
            o.short_pass = true;
        } else if (arg.rfind("--table=", 0) == 0) {
            o.table_path = arg.substr(8);
        } else if (arg.rfind("--idle_cpu_percent=", 0) == 0) {
            o.idle_cpu_percent = std::atof(arg.c_str() + 19);
        } else {
            std::fprintf(stderr, "peers_bench: unknown option %s\n", arg.c_str());
            std::exit(2);
        }
    }
    return o;
}

void run_setup(const Path& path) {
    if (path.setup) path.setup();
}

// Every path's output against its reference picture; a mismatch ends the program.
void check_all(const Catalogue& c) {
    for (const std::string& name : c.order) {
        const Path& path = c.paths.at(name);
        run_setup(path);
        const std::string wrong = path.check();
        pc_set_host_hooks(nullptr);
        if (!wrong.empty()) {
            std::fprintf(stderr, "peers_bench: %s draws a wrong picture: %s\n", name.c_str(), wrong.c_str());
            std::exit(1);
        }
    }
    std::printf("All %zu paths give the expected pictures.\n", c.order.size());
}

void time_path(benchmark::State& state, const Path* path) {
    run_setup(*path);
    if (path->measure) {
        for (auto _ : state) state.SetIterationTime(path->measure());
    } else {
        int slot = 0;
        for (auto _ : state) {
            path->run(slot);
            slot = (slot + 1) % kSlots;
            benchmark::ClobberMemory();
        }
    }
    pc_set_host_hooks(nullptr);
}

void register_all(const Catalogue& c) {
    for (const std::string& name : c.order) {
        const Path* path = &c.paths.at(name);
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(), time_path, path);
        if (path->measure) b->UseManualTime();
        if (path->iterations > 0) b->Iterations(path->iterations);
    }
}

class TableReporter : public bench::TimesReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) repetitions_ = std::max(repetitions_, int(run.repetitions));
        TimesReporter::ReportRuns(runs);
    }
    using TimesReporter::cpu_times;
    using TimesReporter::times;
    int repetitions() const { return repetitions_; }

private:
    int repetitions_ = 1;
};

}  // namespace

}  // namespace peers

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const peers::Options options = peers::read_options(argc, argv);
    static peers::Catalogue catalogue;
    catalogue.short_pass = options.short_pass;
    peers::add_drawing_rows(catalogue);
    peers::add_light_rows(catalogue);
    peers::add_system_rows(catalogue);
    peers::check_all(catalogue);
    std::printf("\n%s\n", peers::content_table(catalogue.contents).c_str());
    peers::register_all(catalogue);
    peers::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string table =
        peers::speed_table(catalogue, reporter.times(), reporter.cpu_times(), options.idle_cpu_percent,
                           int(std::thread::hardware_concurrency()), reporter.repetitions());
    std::printf("\n%s", table.c_str());
    if (!options.table_path.empty()) {
        std::ofstream out(options.table_path);
        out << table;
        if (!out) {
            std::fprintf(stderr, "peers_bench: cannot write %s\n", options.table_path.c_str());
            return 1;
        }
    }
    benchmark::Shutdown();
    return 0;
}
