// SPDX-License-Identifier: Zlib
// Allegro 4's 8-bit drawing for the side-by-side benchmark: the library
// started without a system driver, destination memory bitmaps whose line[]
// points at the same memory as ours (screen(slot)), and a colour map whose
// row kLitRow is table() for the lit run-length sprite.
#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/peers/peers.h"

namespace peers {

namespace {

constexpr int kLitRow = 128;

int at_exit(void (*f)()) { return std::atexit(f); }

struct Bitmaps {
    BITMAP* screens[kSlots] = {};
    COLOR_MAP lit_map{};
    std::vector<BITMAP*> bitmaps;
    std::vector<RLE_SPRITE*> sprites;

    Bitmaps() {
        if (install_allegro(SYSTEM_NONE, &errno, at_exit) != 0) std::abort();
        for (int slot = 0; slot < kSlots; ++slot) {
            BITMAP* b = create_bitmap_ex(8, kScreenW, kScreenH);
            if (!b) std::abort();
            // Rows of our memory; dat still holds Allegro's own, which it frees.
            for (int y = 0; y < kScreenH; ++y) b->line[y] = screen(slot) + size_t(y) * kScreenW;
            screens[slot] = b;
        }
        std::memcpy(lit_map.data[kLitRow], table(), 256);
        color_map = &lit_map;
    }
};

Bitmaps& bitmaps() {
    static Bitmaps b;
    return b;
}

BITMAP* bitmap_of(const std::vector<uint8_t>& picture, int width, int height) {
    bitmaps();  // the library first
    BITMAP* b = create_bitmap_ex(8, width, height);
    if (!b) std::abort();
    for (int y = 0; y < height; ++y) std::memcpy(b->line[y], picture.data() + size_t(y) * width, size_t(width));
    return b;
}

}  // namespace

int allegro_rle_sprite(const std::vector<uint8_t>& picture, int width, int height) {
    BITMAP* b = bitmap_of(picture, width, height);
    bitmaps().sprites.push_back(get_rle_sprite(b));  // colour 0 is the 8-bit mask colour
    destroy_bitmap(b);
    return int(bitmaps().sprites.size()) - 1;
}

int allegro_bitmap(const std::vector<uint8_t>& picture, int width, int height) {
    bitmaps().bitmaps.push_back(bitmap_of(picture, width, height));
    return int(bitmaps().bitmaps.size()) - 1;
}

void allegro_draw_rle_sprite(int sprite, int slot, Place at) {
    draw_rle_sprite(bitmaps().screens[slot], bitmaps().sprites[size_t(sprite)], at.x, at.y);
}

void allegro_draw_lit_rle_sprite(int sprite, int slot, Place at) {
    draw_lit_rle_sprite(bitmaps().screens[slot], bitmaps().sprites[size_t(sprite)], at.x, at.y, kLitRow);
}

void allegro_draw_sprite(int bitmap, int slot, Place at) {
    draw_sprite(bitmaps().screens[slot], bitmaps().bitmaps[size_t(bitmap)], at.x, at.y);
}

void allegro_blit(int bitmap, int slot, Place at) {
    BITMAP* source = bitmaps().bitmaps[size_t(bitmap)];
    blit(source, bitmaps().screens[slot], 0, 0, at.x, at.y, source->w, source->h);
}

void allegro_fill(int slot, Place at, int width, int height, int colour) {
    BITMAP* dest = bitmaps().screens[slot];
    if (at.x == 0 && at.y == 0 && width == kScreenW && height == kScreenH)
        clear_to_color(dest, colour);
    else
        rectfill(dest, at.x, at.y, at.x + width - 1, at.y + height - 1, colour);
}

}  // namespace peers
