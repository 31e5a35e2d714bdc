// SPDX-License-Identifier: Zlib
// The blit loops side by side with memset/memcpy of the same bytes (the
// limit) and SDL2's 8-bit colour-key blits (what a user would pick
// instead). After the run, each loop's time is printed as a ratio to its
// limit and to SDL.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_report.h"
#include "lib/blit/blit.h"

namespace {

// A 640 x 480 image written into a wider destination, as a screen row skip.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kDestPitch = 672;
constexpr size_t kBytes = static_cast<size_t>(kWidth) * kHeight;

struct Buffers {
    std::vector<unsigned char> sprite;  // about 40 % transparent (0), in runs
    std::vector<unsigned char> dest;
    alignas(256) std::array<unsigned char, 256> remap{};
    Buffers() : sprite(kBytes), dest(static_cast<size_t>(kDestPitch) * kHeight, 3) {
        std::mt19937 rng(7);
        for (size_t i = 0; i < kBytes;) {
            const size_t run = 1 + rng() % 24;
            const bool clear = rng() % 10 < 4;
            for (size_t j = 0; j < run && i < kBytes; ++j, ++i)
                sprite[i] = clear ? 0 : static_cast<unsigned char>(1 + rng() % 255);
        }
        for (int i = 0; i < 256; ++i) remap[static_cast<size_t>(i)] = static_cast<unsigned char>(i ^ 0x55);
    }
};

Buffers& buffers() {
    static Buffers b;
    return b;
}

void set_bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_Fill(benchmark::State& state) {
    auto& b = buffers();
    for (auto _ : state) {
        Blit_Fill(b.dest.data(), kDestPitch - kWidth, kWidth, kHeight, 9);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

// The row length is hidden from the compiler so that the limits call the
// library's memset/memcpy as the loops do, not an inlined constant-size copy.
size_t opaque_width() {
    size_t width = kWidth;
    benchmark::DoNotOptimize(width);
    return width;
}

void BM_FillLimitMemset(benchmark::State& state) {
    auto& b = buffers();
    const size_t width = opaque_width();
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) std::memset(b.dest.data() + y * kDestPitch, 9, width);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

void BM_Copy(benchmark::State& state) {
    auto& b = buffers();
    for (auto _ : state) {
        Blit_Copy(b.sprite.data(), b.dest.data(), 0, kDestPitch - kWidth, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

void BM_CopyLimitMemcpy(benchmark::State& state) {
    auto& b = buffers();
    const size_t width = opaque_width();
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(b.dest.data() + y * kDestPitch, b.sprite.data() + y * kWidth, width);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

void BM_CopyTransparent(benchmark::State& state) {
    auto& b = buffers();
    for (auto _ : state) {
        Blit_CopyTransparent(b.sprite.data(), b.dest.data(), 0, kDestPitch - kWidth, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

void BM_CopyRemap(benchmark::State& state) {
    auto& b = buffers();
    for (auto _ : state) {
        Blit_CopyRemap(b.dest.data(), b.sprite.data(), kWidth, kHeight, kDestPitch - kWidth, 0, b.remap.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

// SDL2: the same image as an 8-bit surface with colour key 0, blitted onto
// an 8-bit surface of the destination's pitch with the same palette.
struct SdlSurfaces {
    SDL_Surface* source = nullptr;
    SDL_Surface* dest = nullptr;
    SDL_Palette* palette = nullptr;
    explicit SdlSurfaces(bool rle) {
        auto& b = buffers();
        palette = SDL_AllocPalette(256);
        source =
            SDL_CreateRGBSurfaceWithFormatFrom(b.sprite.data(), kWidth, kHeight, 8, kWidth, SDL_PIXELFORMAT_INDEX8);
        dest = SDL_CreateRGBSurfaceWithFormat(0, kDestPitch, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
        SDL_SetSurfacePalette(source, palette);
        SDL_SetSurfacePalette(dest, palette);
        SDL_SetColorKey(source, SDL_TRUE, 0);
        SDL_SetSurfaceRLE(source, rle ? 1 : 0);
    }
    ~SdlSurfaces() {
        SDL_FreeSurface(source);
        SDL_FreeSurface(dest);
        SDL_FreePalette(palette);
    }
};

void sdl_blit(benchmark::State& state, bool rle) {
    SdlSurfaces s(rle);
    SDL_Rect to{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        SDL_BlitSurface(s.source, nullptr, s.dest, &to);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

void BM_SdlColorKey(benchmark::State& state) { sdl_blit(state, false); }
void BM_SdlColorKeyRle(benchmark::State& state) { sdl_blit(state, true); }

BENCHMARK(BM_Fill);
BENCHMARK(BM_FillLimitMemset);
BENCHMARK(BM_Copy);
BENCHMARK(BM_CopyLimitMemcpy);
BENCHMARK(BM_CopyTransparent);
BENCHMARK(BM_CopyRemap);
BENCHMARK(BM_SdlColorKey);
BENCHMARK(BM_SdlColorKeyRle);

}  // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter({
        {"BM_Fill", "BM_FillLimitMemset"},
        {"BM_Copy", "BM_CopyLimitMemcpy"},
        {"BM_CopyTransparent", "BM_CopyLimitMemcpy"},
        {"BM_CopyTransparent", "BM_SdlColorKey"},
        {"BM_CopyTransparent", "BM_SdlColorKeyRle"},
        {"BM_CopyRemap", "BM_CopyLimitMemcpy"},
        {"BM_CopyRemap", "BM_SdlColorKey"},
    });
    return bench::run_benchmarks(argc, argv, reporter);
}
