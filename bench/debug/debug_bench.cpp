// SPDX-License-Identifier: Zlib
// Cost of the tracking wrappers over the standard allocator, and of a log
// call on a channel that is off (the common case for memory traces).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "lib/debug/debug.h"
#include "lib/log/log.h"

namespace {

void BM_MallocFree(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(4096);

void BM_DebugMallocFree(benchmark::State& state) {
    const auto size = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        void* block = Debug_Malloc(size, __FILE__, __LINE__);
        benchmark::DoNotOptimize(block);
        Debug_Free(&block, __FILE__, __LINE__);
    }
}
BENCHMARK(BM_DebugMallocFree)->Arg(16)->Arg(4096);

void BM_CheckHeap(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    void* blocks[1000];
    for (int i = 0; i < count; ++i) {
        blocks[i] = Debug_Malloc(64, __FILE__, __LINE__);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Debug_CheckHeap());
    }
    for (int i = 0; i < count; ++i) {
        Debug_Free(&blocks[i], __FILE__, __LINE__);
    }
}
BENCHMARK(BM_CheckHeap)->Arg(1000);

void BM_LogPrintChannelOff(benchmark::State& state) {
    for (auto _ : state) {
        Log_Print(LOG_MEM, "ALLOC Address [0x%08lX] size [%d]", 0ul, 5);
    }
}
BENCHMARK(BM_LogPrintChannelOff);

}  // namespace

BENCHMARK_MAIN();
