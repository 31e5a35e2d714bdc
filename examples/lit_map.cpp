// SPDX-License-Identifier: Zlib
// The lit ground: tile codes from corner values, Tile_Compose for the
// blended tile, Tile_Light24 for the light across it.
#include "lit_map.h"

#include <algorithm>
#include <cmath>

#include "lib/light/light.h"
#include "lib/tile/tile.h"

namespace {

// Terrain value 1..7 of the tile corner (i, j): low ground to high by a
// smooth height field. Value 0 (no terrain) is not used.
int corner_value(int i, int j) {
    const double height = std::sin(i * 0.35) * std::cos(j * 0.3) + 0.5 * std::sin((i + 2 * j) * 0.21);  // -1.5..1.5
    return std::clamp(1 + static_cast<int>((height + 1.5) / 3.0 * 7), 1, 7);
}

// The code of tile (tx, ty) in set 0: corners top-left, top-right,
// bottom-right, bottom-left, and a mask variation that changes from tile to tile.
int tile_code(int tx, int ty) {
    const int variation = (tx * 7 + ty * 3) % TILEMAXMASKVARIATIONS;
    return corner_value(tx, ty) | corner_value(tx + 1, ty) << 3 | corner_value(tx + 1, ty + 1) << 6 |
           corner_value(tx, ty + 1) << 9 | variation << 12;
}

// The light pair (p, q) of a corner: p + q below 128 brightens, above darkens.
void corner_light(int x, int y, int light_x, int light_y, unsigned char* pair) {
    const double distance = std::hypot(x - light_x, y - light_y);
    pair[0] = 64;
    pair[1] = static_cast<unsigned char>(std::clamp(48 + distance / 7, 24.0, 108.0));
}

}  // namespace

void draw_lit_map(BITMAP* bitmap, int light_x, int light_y) {
    for (int ty = 0; ty * TILE_SIZE < bitmap->y_size; ++ty)
        for (int tx = 0; tx * TILE_SIZE < bitmap->x_size; ++tx) {
            const int x = tx * TILE_SIZE, y = ty * TILE_SIZE;
            unsigned char corners[8];
            corner_light(x, y, light_x, light_y, corners);
            corner_light(x + TILE_SIZE, y, light_x, light_y, corners + 2);
            corner_light(x + TILE_SIZE, y + TILE_SIZE, light_x, light_y, corners + 4);
            corner_light(x, y + TILE_SIZE, light_x, light_y, corners + 6);
            unsigned char* tile = Tile_Compose(tile_code(tx, ty));
            Tile_Light24(corners, tile);
            BITMAP image;
            Bitmap_Init(&image, TILE_SIZE, TILE_SIZE, tile);
            Bitmap_Copy(bitmap, nullptr, nullptr, x, y, &image, 0, 0, TILE_SIZE, TILE_SIZE);
        }
}
