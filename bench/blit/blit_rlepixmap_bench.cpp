// SPDX-License-Identifier: Zlib
// The run-length pixmap, fog and visibility loops side by side with
// memcpy/memset of the same bytes (the limit) and SDL2's RLE colour-key
// blit of the same picture (the peer for the pixmap draw). After the run,
// each loop's time is printed as a ratio to its limit and its peer.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_report.h"
#include "lib/blit/blit.h"
#include "tests/graph/rlepixmap_fixture.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kDestPitch = 672;
constexpr size_t kBytes = static_cast<size_t>(kWidth) * kHeight;

// A 640 x 480 picture, about 40 % transparent (0) in runs of 1 to 24, and
// the same picture as run-length pixmaps: all runs stored, or half of the
// runs remapped.
struct Pictures {
    std::vector<unsigned char> image;
    std::vector<unsigned char> stored, mixed;
    std::vector<unsigned char> dest;
    std::vector<unsigned char> fog, fog_dither;
    std::vector<uint16_t> seeing, seeing_regions;
    alignas(256) std::array<unsigned char, 256> remap{};
    Pictures()
        : image(kBytes), dest(static_cast<size_t>(kDestPitch) * kHeight, 3), seeing(kBytes), seeing_regions(kBytes) {
        std::mt19937 rng(7);
        std::vector<bool> none(kBytes), half(kBytes);
        for (size_t i = 0; i < kBytes;) {
            const size_t run = 1 + rng() % 24;
            const bool clear = rng() % 10 < 4, remapped = rng() % 2 == 0;
            for (size_t j = 0; j < run && i < kBytes; ++j, ++i) {
                image[i] = clear ? 0 : static_cast<unsigned char>(1 + rng() % 255);
                half[i] = remapped;
            }
        }
        stored = rle_test::encode(image, none, kWidth, kHeight);
        mixed = rle_test::encode(image, half, kWidth, kHeight);
        for (int i = 0; i < 256; ++i) remap[static_cast<size_t>(i)] = static_cast<unsigned char>(i ^ 0x55);
        // Fog: rows of clear, dither and black runs; and rows of one dither run.
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth;) {
                const int count = std::min(kWidth - x, 1 + static_cast<int>(rng() % 64));
                push_fog(fog, static_cast<int>(rng() % 3), count);
                x += count;
            }
            push_fog(fog, 3, 0);
            push_fog(fog_dither, 1, kWidth);
            push_fog(fog_dither, 3, 0);
        }
        push_fog(fog, 3, 0);
        push_fog(fog_dither, 3, 0);
        const auto entry_of = [](unsigned kind) {
            return static_cast<uint16_t>(kind == 0 ? 0 : kind == 1 ? 0x8000 : 0x8001);
        };
        for (auto& entry : seeing) entry = entry_of(rng() % 3);
        // As a game's map looks: 40 x 40 regions, each of one kind.
        std::vector<uint16_t> region_kinds(16 * 12);
        for (auto& kind : region_kinds) kind = entry_of(rng() % 3);
        for (size_t i = 0; i < kBytes; ++i)
            seeing_regions[i] = region_kinds[(i / kWidth / 40) * 16 + (i % kWidth) / 40];
    }
    static void push_fog(std::vector<unsigned char>& out, int kind, int count) {
        const unsigned code = static_cast<unsigned>(kind) << 14 | static_cast<unsigned>(count);
        out.push_back(static_cast<unsigned char>(code));
        out.push_back(static_cast<unsigned char>(code >> 8));
    }
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

void set_bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

// Hidden from the compiler so the limits call the library's memcpy/memset.
size_t row_width() {
    size_t width = kWidth;
    benchmark::DoNotOptimize(width);
    return width;
}

void pixmap(benchmark::State& state, const std::vector<unsigned char>& rle, bool shade) {
    auto& p = pictures();
    for (auto _ : state) {
        if (shade)
            Blit_RlePixmapShade(p.dest.data(), kDestPitch - kWidth, rle.data(), 0, 0, kWidth, kHeight, p.remap.data());
        else
            Blit_RlePixmapRemap(p.dest.data(), kDestPitch - kWidth, rle.data(), 0, 0, kWidth, kHeight, p.remap.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

void BM_RlePixmapStored(benchmark::State& state) { pixmap(state, pictures().stored, false); }
void BM_RlePixmapRemap(benchmark::State& state) { pixmap(state, pictures().mixed, false); }
void BM_RlePixmapShade(benchmark::State& state) { pixmap(state, pictures().mixed, true); }

// The same draw with 100 columns hidden at the left (counted, not drawn).
void BM_RlePixmapRemapClipped(benchmark::State& state) {
    auto& p = pictures();
    for (auto _ : state) {
        Blit_RlePixmapRemap(p.dest.data(), kDestPitch - (kWidth - 100), p.mixed.data(), 100, 0, kWidth - 100, kHeight,
                            p.remap.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

void BM_LimitMemcpy(benchmark::State& state) {
    auto& p = pictures();
    const size_t width = row_width();
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(p.dest.data() + y * kDestPitch, p.image.data() + y * kWidth, width);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

void BM_LimitMemset(benchmark::State& state) {
    auto& p = pictures();
    const size_t width = row_width();
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) std::memset(p.dest.data() + y * kDestPitch, 0, width);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

// SDL2: the picture as an 8-bit surface with colour key 0 and RLE
// acceleration, blitted onto an 8-bit surface of the destination's pitch.
void BM_SdlColorKeyRle(benchmark::State& state) {
    auto& p = pictures();
    SDL_Palette* palette = SDL_AllocPalette(256);
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(p.image.data(), kWidth, kHeight, 8, kWidth, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* dest = SDL_CreateRGBSurfaceWithFormat(0, kDestPitch, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_SetSurfacePalette(source, palette);
    SDL_SetSurfacePalette(dest, palette);
    SDL_SetColorKey(source, SDL_TRUE, 0);
    SDL_SetSurfaceRLE(source, 1);
    SDL_Rect to{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        SDL_BlitSurface(source, nullptr, dest, &to);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(source);
    SDL_FreeSurface(dest);
    SDL_FreePalette(palette);
    set_bytes(state);
}

void fog(benchmark::State& state, const std::vector<unsigned char>& buffer) {
    auto& p = pictures();
    int parity = 0;
    for (auto _ : state) {
        Blit_FogRle(p.dest.data(), kDestPitch - kWidth, parity ^= 1, buffer.data(), kWidth);
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

void BM_FogMixed(benchmark::State& state) { fog(state, pictures().fog); }
void BM_FogDither(benchmark::State& state) { fog(state, pictures().fog_dither); }

void seeing(benchmark::State& state, const std::vector<uint16_t>& map) {
    auto& p = pictures();
    for (auto _ : state) {
        Blit_Seeing(p.dest.data(), kDestPitch, 0, 0, kWidth, kHeight, map.data(), 2 * kWidth, p.remap.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state);
}

// Every pixel's kind drawn at random (the worst case), and in regions.
void BM_Seeing(benchmark::State& state) { seeing(state, pictures().seeing); }
void BM_SeeingRegions(benchmark::State& state) { seeing(state, pictures().seeing_regions); }

BENCHMARK(BM_RlePixmapStored);
BENCHMARK(BM_RlePixmapRemap);
BENCHMARK(BM_RlePixmapRemapClipped);
BENCHMARK(BM_RlePixmapShade);
BENCHMARK(BM_SdlColorKeyRle);
BENCHMARK(BM_LimitMemcpy);
BENCHMARK(BM_FogMixed);
BENCHMARK(BM_FogDither);
BENCHMARK(BM_Seeing);
BENCHMARK(BM_SeeingRegions);
BENCHMARK(BM_LimitMemset);

}  // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter({
        {"BM_RlePixmapStored", "BM_LimitMemcpy"},
        {"BM_RlePixmapStored", "BM_SdlColorKeyRle"},
        {"BM_RlePixmapRemap", "BM_LimitMemcpy"},
        {"BM_RlePixmapRemap", "BM_SdlColorKeyRle"},
        {"BM_RlePixmapShade", "BM_LimitMemcpy"},
        {"BM_FogMixed", "BM_LimitMemset"},
        {"BM_FogDither", "BM_LimitMemset"},
        {"BM_Seeing", "BM_LimitMemset"},
        {"BM_SeeingRegions", "BM_LimitMemset"},
    });
    return bench::run_benchmarks(argc, argv, reporter);
}
