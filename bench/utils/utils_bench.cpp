// SPDX-License-Identifier: Zlib
// Directory search, recursive file search and ini lookups over a generated
// tree in a temporary directory, with the host's own directory listing as
// the limit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/debug/debug.h"
#include "lib/utils/utils.h"

namespace fs = std::filesystem;

namespace {

// A tree made once: "big" with 5000 files, "tree" with 50 directories of
// 20 files each and a target in the last one, and a 200-section ini file.
const fs::path& tree() {
    // The initialiser runs on the first call only, so the tree is built once and each benchmark
    // gets the same path. The benchmarks call this ahead of their loops, which keeps the building
    // out of the timings.
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "morvit-utils-bench-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters in place, so it needs the string's
        // own writable buffer.
        fs::path made = mkdtemp(pattern.data());
        fs::create_directories(made / "big");
        for (int i = 0; i < 5000; ++i) {
            // The temporary stream closes at the end of the statement, so the loop never holds
            // more than one file open.
            std::ofstream(made / "big" / ("file" + std::to_string(i) + ".dat")) << i;
        }
        for (int d = 0; d < 50; ++d) {
            const fs::path dir = made / "tree" / ("dir" + std::to_string(d));
            fs::create_directories(dir);
            for (int i = 0; i < 20; ++i) {
                const std::string number = std::to_string(i);
                std::ofstream(dir / ("f" + number + ".txt")) << i;
            }
        }
        std::ofstream(made / "tree" / "dir49" / "target.ini") << "x";
        std::ofstream ini(made / "big.ini");
        for (int s = 0; s < 200; ++s) {
            ini << "[section" << s << "]\n";
            for (int k = 0; k < 10; ++k) {
                // Values run on across sections: section 199, key 9 holds 199 * 10 + 9 = 1999.
                ini << "key" << k << " = " << s * 10 + k << "\n";
            }
        }
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        });
        return made;
    }();
    return root;
}

void BM_DosSearch5000(benchmark::State& state) {
    const std::string pattern = (tree() / "big").string() + "\\*.*";
    for (auto _ : state) {
        PC_FIND record;
        int count = 0;
        // The record carries the search from one call to the next; the first non-zero result ends
        // the walk.
        for (int s = pc_dos_findfirst(pattern.c_str(), PC_A_SUBDIR, &record); s == 0; s = pc_dos_findnext(&record)) {
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_DosSearch5000)->Unit(benchmark::kMillisecond);

void BM_HostListing5000(benchmark::State& state) {
    const fs::path dir = tree() / "big";
    for (auto _ : state) {
        int count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            count += entry.is_regular_file() ? 1 : 0;  // one stat per entry, as the search does
            benchmark::DoNotOptimize(entry.status());
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_HostListing5000)->Unit(benchmark::kMillisecond);

void BM_FindFileInTree(benchmark::State& state) {
    const std::string start = (tree() / "tree").string();
    for (auto _ : state) {
        char directory[UTIL_PATH_SIZE];
        // The path is copied afresh each time, so every search starts from the same directory
        // whatever the last call left in the buffer. copy() adds no terminator, hence the next
        // line.
        start.copy(directory, start.size());
        directory[start.size()] = '\0';
        char* found = Util_FindFile(directory, "target.ini");
        benchmark::DoNotOptimize(found);
        // The result is released in every iteration, so the measured time includes the release as
        // well as the search.
        Debug_FreeVariable(found, __FILE__, __LINE__);
    }
}
BENCHMARK(BM_FindFileInTree)->Unit(benchmark::kMillisecond);

// Asks for the last key of the last section, the furthest entry from the start of the file.
void BM_IniLastSection(benchmark::State& state) {
    const std::string file = (tree() / "big.ini").string();
    for (auto _ : state) {
        int value = 0;
        benchmark::DoNotOptimize(Ini_GetSigned(file.c_str(), "section199", "key9", &value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_IniLastSection)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
