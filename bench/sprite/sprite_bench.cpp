// SPDX-License-Identifier: Zlib
// What the run tables cost: Sprite_Load and Sprite_LoadFromMemory of the demo
// sprite (read, validate, copy the blocks, build their tables; then
// Sprite_Free), and the
// tables' bytes against the image data they were built from.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/blit/blit.h"
#include "lib/sprite/sprite.h"
#include "pc/pc.h"

namespace {

const std::vector<uint8_t>& demo_file() {
    static const std::vector<uint8_t> bytes = [] {
        const std::string path = std::string(MORVIT_BUILD_DATA_DIR) + "/demo.spr";
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "sprite_bench: %s missing (build the demo_files target)\n", path.c_str());
            std::exit(1);
        }
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

void BM_SpriteLoadFromMemory_Demo(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = demo_file();
    for (auto _ : state) {
        SPRITE* s = Sprite_LoadFromMemory("demo.spr", bytes.data(), bytes.size(), 0, 0);
        benchmark::DoNotOptimize(s);
        Sprite_Free(s);
    }
}
BENCHMARK(BM_SpriteLoadFromMemory_Demo);

void BM_SpriteLoad_Demo(benchmark::State& state) {
    const std::string path = std::string(MORVIT_BUILD_DATA_DIR) + "/demo.spr";
    demo_file();  // present, or the program ends
    for (auto _ : state) {
        SPRITE* s = Sprite_Load(path.c_str(), 0, 0);
        benchmark::DoNotOptimize(s);
        Sprite_Free(s);
    }
}
BENCHMARK(BM_SpriteLoad_Demo);

// The table bytes of the demo sprite's blocks and the blocks' bytes (the
// file's size table), reported as counters; the time is one table build.
void BM_RunTables_Demo(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = demo_file();
    SPRITE* s = Sprite_LoadFromMemory("demo.spr", bytes.data(), bytes.size(), 0, 0);
    const int w = Sprite_Width(s), h = Sprite_Height(s), cells = Sprite_Frames(s) * Sprite_Rotations(s);
    double image_bytes = 0, table_bytes = 0;
    for (int k = 0; k < cells; ++k) {
        image_bytes += pc_get_le16(bytes.data() + 24 + 2 * k);
        table_bytes +=
            double(Blit_RunTableBytes(Sprite_FrameData(s, k / Sprite_Rotations(s), k % Sprite_Rotations(s)), w, h));
    }
    const uint8_t* block = Sprite_FrameData(s, 0, 0);
    std::vector<unsigned char> memory(Blit_RunTableBytes(block, w, h));
    for (auto _ : state) benchmark::DoNotOptimize(Blit_BuildRunTable(memory.data(), block, w, h));
    state.counters["image_bytes"] = image_bytes;
    state.counters["table_bytes"] = table_bytes;
    state.counters["table_per_image"] = table_bytes / image_bytes;
    Sprite_Free(s);
}
BENCHMARK(BM_RunTables_Demo);

}  // namespace

BENCHMARK_MAIN();
