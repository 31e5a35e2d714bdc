// SPDX-License-Identifier: Zlib
// Vid_DrawRleFrame on the demo sprite next to SDL2's RLE colour-key blit of
// the same pictures and memcpy of the same rectangles, in one process. One
// iteration draws all 64 images of the demo sprite at 64 places of a 640 x
// 480 surface. Allegro 4 is not installed here, so it is not compared.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "kit/kit.h"
#include "lib/palette/palette.h"
#include "lib/sprite/sprite.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"

namespace {

constexpr int kScreenW = 640, kScreenH = 480;

struct Demo {
    SPRITE* sprite = nullptr;
    int w = 0, h = 0, cells = 0;
    std::vector<std::vector<uint8_t>> pictures;  // each image decoded, 0 where transparent
};

alignas(256) uint8_t bank_table[256];

// Decodes a block into a picture (remapped through bank_table), for SDL.
std::vector<uint8_t> decode(const uint8_t* block, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = block + (block[2 * y] | block[2 * y + 1] << 8);
        int x = 0;
        while (x < w) {
            x += *p++;
            if (x >= w) break;
            const int code = *p++;
            if (code == 0x80) break;
            const int n = code & 0x7F;
            for (int i = 0; i < n && x + i < w; ++i)
                out[size_t(y) * w + x + i] = (code & 0x80) ? bank_table[p[i]] : p[i];
            p += n;
            x += n;
        }
    }
    return out;
}

Demo& demo() {
    static Demo d = [] {
        Demo d;
        for (int c = 0; c < 256; ++c) bank_table[c] = uint8_t(c >= 32 && c <= 41 ? c + 32 : c);
        const std::string path = std::string(MORVIT_BUILD_DATA_DIR) + "/demo.spr";
        d.sprite = Sprite_Load(path.c_str(), 0, 0);
        if (d.sprite == nullptr) {
            std::fprintf(stderr, "vid_bench: %s missing (build the demo_files target)\n", path.c_str());
            std::exit(1);
        }
        d.w = Sprite_Width(d.sprite);
        d.h = Sprite_Height(d.sprite);
        d.cells = Sprite_Frames(d.sprite) * Sprite_Rotations(d.sprite);
        for (int k = 0; k < d.cells; ++k)
            d.pictures.push_back(decode(
                Sprite_FrameData(d.sprite, k / Sprite_Rotations(d.sprite), k % Sprite_Rotations(d.sprite)), d.w, d.h));
        return d;
    }();
    return d;
}

// Top-left corner of cell k: an 8 x 8 grid over the screen, a little apart.
void place(int k, int* x, int* y) {
    *x = 10 + (k % 8) * 76;
    *y = 4 + (k / 8) * 57;
}

// Every image of the demo sprite at its cell of the grid, on the open surface.
void draw_all_cells(const Demo& d) {
    const int rotations = Sprite_Rotations(d.sprite);
    for (int k = 0; k < d.cells; ++k) {
        int x, y;
        place(k, &x, &y);
        kit_move_to(x, y + d.h - 1);
        Vid_DrawRleFrame(Sprite_FrameData(d.sprite, k / rotations, k % rotations), d.w, d.h, bank_table);
    }
}

void BM_VidDrawRleFrame_VirtualBuffer(benchmark::State& state) {
    Demo& d = demo();
    std::vector<uint8_t> screen(kScreenW * kScreenH);
    pc_reset();
    kit_init_protected_mode();
    kit_init_virtual_buffers();
    const int handle = kit_define_virtual_buffer(screen.data(), kScreenW, kScreenH);
    kit_open_virtual_buffer(handle);
    for (auto _ : state) {
        draw_all_cells(d);
        benchmark::ClobberMemory();
    }
    kit_close_virtual_buffer();
    kit_release_virtual_buffer(handle);
}
BENCHMARK(BM_VidDrawRleFrame_VirtualBuffer);

void BM_VidDrawRleFrame_Banked(benchmark::State& state) {
    Demo& d = demo();
    pc_reset();
    kit_init_protected_mode();
    kit_init_svga(0);
    kit_set_video_mode(KIT_MODE_640X480);
    long long switches = 0;
    pc_set_bank_observer([](int, int, void* user) { ++*static_cast<long long*>(user); }, &switches);
    for (auto _ : state) {
        draw_all_cells(d);
        benchmark::ClobberMemory();
    }
    pc_set_bank_observer(nullptr, nullptr);
    // The grid's cells straddle bank boundaries, so every such cell needs a
    // switch into the next bank and the next cell one back.
    state.counters["bank_switches"] = benchmark::Counter(double(switches), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_VidDrawRleFrame_Banked);

// The cost of one bank switch of the emulated display, the part of the
// banked drawing that the drawer cannot avoid.
void BM_KitSwitchBank(benchmark::State& state) {
    pc_reset();
    kit_init_protected_mode();
    kit_init_svga(0);
    kit_set_video_mode(KIT_MODE_640X480);
    int bank = 0;
    for (auto _ : state) {
        bank ^= 1;
        kit_switch_bank(bank);
    }
}
BENCHMARK(BM_KitSwitchBank);

// The same switch made by a drawer: through the walker, which writes
// through the linear view and leaves the window's mapping for later.
void BM_KitSwitchBankWalked(benchmark::State& state) {
    pc_reset();
    kit_init_protected_mode();
    kit_init_svga(0);
    kit_set_video_mode(KIT_MODE_640X480);
    PC_BANK_WINDOW window = pc_bank_window(kit_get_bank());
    uint32_t offset = 0;
    for (auto _ : state) {
        offset ^= PC_WINDOW_SIZE;
        pc_walk_banked_span(window, PC_WINDOW_SIZE, offset, 1, kit_switch_bank, [](uint8_t* d, int, int) { *d = 1; });
    }
}
BENCHMARK(BM_KitSwitchBankWalked);

void BM_SDL2_RleColorKeyBlit(benchmark::State& state) {
    Demo& d = demo();
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Palette* palette = SDL_AllocPalette(256);
    SDL_SetSurfacePalette(screen, palette);
    std::vector<SDL_Surface*> images;
    for (auto& picture : d.pictures) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), d.w, d.h, 8, d.w, SDL_PIXELFORMAT_INDEX8);
        SDL_SetSurfacePalette(s, palette);
        SDL_SetColorKey(s, SDL_TRUE, 0);
        SDL_SetSurfaceRLE(s, 1);
        images.push_back(s);
    }
    for (auto _ : state) {
        for (int k = 0; k < d.cells; ++k) {
            SDL_Rect at;
            place(k, &at.x, &at.y);
            at.w = d.w;
            at.h = d.h;
            SDL_BlitSurface(images[size_t(k)], nullptr, screen, &at);
        }
        benchmark::ClobberMemory();
    }
    for (SDL_Surface* s : images) SDL_FreeSurface(s);
    SDL_FreeSurface(screen);
    SDL_FreePalette(palette);
}
BENCHMARK(BM_SDL2_RleColorKeyBlit);

void BM_Memcpy_SameRectangles(benchmark::State& state) {
    Demo& d = demo();
    std::vector<uint8_t> screen(kScreenW * kScreenH);
    for (auto _ : state) {
        for (int k = 0; k < d.cells; ++k) {
            int x, y;
            place(k, &x, &y);
            const uint8_t* picture = d.pictures[size_t(k)].data();
            for (int row = 0; row < d.h; ++row)
                std::memcpy(&screen[size_t(y + row) * kScreenW + x], picture + size_t(row) * d.w, size_t(d.w));
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy_SameRectangles);

// Console output plus the ratios of every run to the memcpy limit.
class VidReporter : public bench::TimesReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto all = times();
        const auto limit = all.find("BM_Memcpy_SameRectangles");
        const auto sdl = all.find("BM_SDL2_RleColorKeyBlit");
        if (limit == all.end()) return;
        std::printf("\nTime relative to memcpy of the same rectangles (lower is faster):\n");
        for (const auto& [name, time] : all) {
            if (name.starts_with("BM_KitSwitchBank")) continue;  // one call, not a picture
            std::printf("  %-36s %6.2f x memcpy", name.c_str(), time / limit->second);
            if (sdl != all.end()) std::printf("   %6.2f x SDL2 RLE", time / sdl->second);
            std::printf("\n");
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    VidReporter reporter;
    return bench::run_benchmarks(argc, argv, reporter);
}
