// SPDX-License-Identifier: Zlib
// The kit's per-frame work: clearing a 640 x 480 page through the bank
// window (the viewer's fgfillrect(0, 0, 639, 479, 0)) against memset of the
// same bytes, a status line of text, and decoding a full-screen PCX into a
// virtual buffer against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "pc/pc.h"
#include "tests/kit/pcx_fixture.h"

namespace {

// Times three kit operations, two of them next to a plain memory call that handles the same 307200
// bytes. Set-up stays outside the timed loops, and each kit benchmark begins with start_kit, so
// none depends on what ran before it. The image benchmarks report bytes and the text one reports
// characters, so only the former compare directly by rate.
constexpr int kWidth = 640, kHeight = 480;

// The library may call a benchmark function several times while it settles on an iteration count,
// so each call starts from a reset machine. The mode is set after the SVGA set-up.
void start_kit() {
    pc_reset();
    kit_init_protected_mode();
    kit_init_svga(0);
    kit_set_video_mode(KIT_MODE_640X480);
    kit_init_virtual_buffers();
}

void BM_FillScreen(benchmark::State& state) {
    start_kit();
    int colour = 0;
    for (auto _ : state) {
        // The colour changes on each pass and the mask wraps it from 255 to 0; the memset loop
        // uses the same sequence.
        kit_set_color(colour++ & 0xFF);
        // Takes both x bounds first, then both y bounds, all inclusive.
        kit_fill_rect(0, kWidth - 1, 0, kHeight - 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_FillScreen);

void BM_MemsetScreen(benchmark::State& state) {
    std::vector<uint8_t> page(size_t(kWidth) * kHeight);
    int colour = 0;
    for (auto _ : state) {
        std::memset(page.data(), colour++ & 0xFF, page.size());
        // Makes the compiler treat the written bytes as needed, so it can't drop the memset.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_MemsetScreen);

void BM_PrintStatusLine(benchmark::State& state) {
    start_kit();
    const char* line = "Frame 12/48  Rotation 3/8  Hotspot 0/2";
    // Measured once here so that strlen isn't timed; the line has 38 characters.
    const int length = int(std::strlen(line));
    kit_set_color(7);
    kit_set_text_justify(-1, 1);
    for (auto _ : state) {
        // Returns to the corner so that each pass prints at the same place.
        kit_move_to(0, 0);
        kit_print_text(line, length);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_PrintStatusLine);

// A full-screen picture with short runs and literals, as photographs give.
std::string full_screen_pcx() {
    PcxSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.pixels.resize(size_t(kWidth) * kHeight);
    // x / 3 gives runs of three equal pixels, with a single one at x 639, and y / 5 changes the
    // pattern every five rows. The parts reach at most 213 and 95, so their exclusive or fits in a
    // byte.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) s.pixels[size_t(y * kWidth + x)] = uint8_t((x / 3) ^ (y / 5));
    const std::string path = "/tmp/morvit-kit-bench.pcx";
    write_bytes(path, pcx_file(s));
    return path;
}

void BM_DecodePcx(benchmark::State& state) {
    start_kit();
    const std::string path = full_screen_pcx();
    std::vector<uint8_t> image(size_t(kWidth) * kHeight);
    // The buffer is given the vector's own memory, so image must not be resized or destroyed while
    // handle is in use.
    const int handle = kit_define_virtual_buffer(image.data(), kWidth, kHeight);
    for (auto _ : state) {
        // Opening and closing the buffer are part of the timed pass, along with the decoding.
        kit_open_virtual_buffer(handle);
        kit_move_to(0, 0);
        benchmark::DoNotOptimize(kit_show_pcx(path.c_str(), 3));
        kit_close_virtual_buffer();
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_DecodePcx);

void BM_MemcpyImage(benchmark::State& state) {
    // Both vectors are filled on construction, so their memory has been touched before timing
    // starts.
    std::vector<uint8_t> from(size_t(kWidth) * kHeight, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_MemcpyImage);

}  // namespace

BENCHMARK_MAIN();
