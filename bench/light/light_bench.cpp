// SPDX-License-Identifier: Zlib
// The tile blend, tile lighting and gradient blits beside plain loops of the
// same arithmetic (bench/light/light_reference.h) and memcpy of the same bytes as the limit.
// Counters: pixels per second; after the run, each routine's time is printed
// as a ratio to its reference and to its limit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_report.h"
#include "bench/light/light_reference.h"
#include "lib/light/light.h"
#include "lib/palette/palette.h"

namespace {

// Times the tile blend, tile lighting and gradient routines, the plain loops that do the same
// arithmetic, and a memcpy of as many bytes. All draw on one set of buffers and lookup tables,
// filled from a fixed seed when the first benchmark asks for it, so a routine and its reference
// read the same tables. Each benchmark fetches the buffers before its timed loop and reports its
// pixel rate after it. main then pairs the registered names, so a name changed at registration has
// to change in its list too.
struct Fixture {
    std::vector<uint8_t> weights = std::vector<uint8_t>(4 * TILE_PIXELS);
    std::vector<uint8_t> textures = std::vector<uint8_t>(4 * TILE_PIXELS);
    std::vector<uint8_t> tile = std::vector<uint8_t>(TILE_PIXELS);
    std::vector<uint8_t> block = std::vector<uint8_t>(1024);
    std::vector<uint8_t> surface = std::vector<uint8_t>(32 * 640);
    Fixture() {
        // The standard fixes mt19937's output for a given seed, so every run times the same data.
        std::mt19937 rng(1);
        for (auto& v : rgb_to_index) v = uint8_t(rng());
        for (auto& v : light_rgb) v = uint32_t(rng());
        for (auto& row : shade_table)
            for (auto& v : row) v = uint8_t(rng());
        // Called once the three tables hold their values, so that anything it derives from them
        // agrees with what the reference loops read.
        BuildLightHelpers();
        // Weights stay in 0..63 because the reference looks up light_rgb at weight * 256 +
        // texture: the largest index is 63 * 256 + 255 = 16383.
        for (int i = 0; i < 4 * TILE_PIXELS; ++i) weights[i] = uint8_t(rng() % 64), textures[i] = uint8_t(rng());
        for (auto& v : tile) v = uint8_t(rng());
        for (auto& v : block) v = uint8_t(rng());
    }
};
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Even entries feed P and odd ones Q in the reference. All differ, so both change across the tile:
// P's left edge rises by 32 * (127 - 10) / 24 = 156 a row, in 1/32 steps.
constexpr uint8_t kCorners[8] = {10, 100, 90, 30, 5, 60, 127, 0};
// Shade levels times 256. The reference adds 128 to round: at the first pixel 32 * (2048 + 128) >>
// 13 gives level 8.
constexpr int kA = 8 * 256, kB = 40 * 256, kC = 64 * 256, kD = 20 * 256;

// Must follow the timed loop, when the iteration count is final; kIsRate divides the total by the
// elapsed time.
void pixels(benchmark::State& state, int per_call) {
    state.counters["pixels/s"] = benchmark::Counter(double(state.iterations()) * per_call, benchmark::Counter::kIsRate);
}

void BM_Blend4(benchmark::State& state) {
    Fixture& f = fixture();
    const uint8_t* t = f.textures.data();
    for (auto _ : state) {
        Tile_Blend4(f.tile.data(), 24, f.weights.data(), t, t + 576, t + 1152, t + 1728);
        benchmark::DoNotOptimize(f.tile.data());
    }
    pixels(state, TILE_PIXELS);
}

void BM_Blend4Reference(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        light_reference::blend4(f.tile.data(), f.weights.data(), f.textures.data());
        benchmark::DoNotOptimize(f.tile.data());
    }
    pixels(state, TILE_PIXELS);
}

void BM_Light24(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // The tile is lit in place, so each pass lights the previous result; any byte is a valid
        // column of the shade table.
        Tile_Light24(kCorners, f.tile.data());
        benchmark::DoNotOptimize(f.tile.data());
    }
    pixels(state, TILE_PIXELS);
}

void BM_Light24Uniform(benchmark::State& state) {
    Fixture& f = fixture();
    // Equal corners make every slope zero: P is 50 and Q is 60 at each pixel.
    const uint8_t corners[8] = {50, 60, 50, 60, 50, 60, 50, 60};
    for (auto _ : state) {
        Tile_Light24(corners, f.tile.data());
        benchmark::DoNotOptimize(f.tile.data());
    }
    pixels(state, TILE_PIXELS);
}

void BM_Light24Reference(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        light_reference::light24(kCorners, f.tile.data());
        benchmark::DoNotOptimize(f.tile.data());
    }
    pixels(state, TILE_PIXELS);
}

// Anti picks the diagonal that splits the block into two triangles: x = y without it, x + y = 32
// with it.
template <bool Anti>
void BM_Gradient(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        (Anti ? Light_Gradient32Anti : Light_Gradient32)(f.surface.data(), 640, f.block.data(), kA, kB, kC, kD);
        benchmark::DoNotOptimize(f.surface.data());
    }
    pixels(state, 1024);
}

template <bool Anti>
void BM_GradientReference(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        light_reference::gradient32(Anti, f.surface.data(), 640, f.block.data(), kA, kB, kC, kD);
        benchmark::DoNotOptimize(f.surface.data());
    }
    pixels(state, 1024);
}

// The bytes a routine writes, copied once: no table-driven loop can beat it.
void BM_LimitMemcpy(benchmark::State& state) {
    Fixture& f = fixture();
    const auto bytes = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        std::memcpy(f.surface.data(), f.block.data(), bytes);
        benchmark::DoNotOptimize(f.surface.data());
    }
    pixels(state, int(bytes));
}

}  // namespace

BENCHMARK(BM_Blend4);
BENCHMARK(BM_Blend4Reference);
BENCHMARK(BM_Light24);
BENCHMARK(BM_Light24Uniform);
BENCHMARK(BM_Light24Reference);
BENCHMARK(BM_Gradient<false>)->Name("BM_Gradient32");
BENCHMARK(BM_GradientReference<false>)->Name("BM_Gradient32Reference");
BENCHMARK(BM_Gradient<true>)->Name("BM_Gradient32Anti");
BENCHMARK(BM_GradientReference<true>)->Name("BM_Gradient32AntiReference");
// Each argument becomes part of the name, giving the /576 and /1024 that main refers to.
BENCHMARK(BM_LimitMemcpy)->Arg(TILE_PIXELS)->Arg(1024);

int main(int argc, char** argv) {
    bench::RatioReporter reporter({
        {"BM_Blend4", "BM_Blend4Reference"},
        {"BM_Blend4", "BM_LimitMemcpy/576"},
        {"BM_Light24", "BM_Light24Reference"},
        {"BM_Light24", "BM_LimitMemcpy/576"},
        {"BM_Light24Uniform", "BM_LimitMemcpy/576"},
        {"BM_Gradient32", "BM_Gradient32Reference"},
        {"BM_Gradient32", "BM_LimitMemcpy/1024"},
        {"BM_Gradient32Anti", "BM_Gradient32AntiReference"},
        {"BM_Gradient32Anti", "BM_LimitMemcpy/1024"},
    });
    return bench::run_benchmarks(argc, argv, reporter);
}
