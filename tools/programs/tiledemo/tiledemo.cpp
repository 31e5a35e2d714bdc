// SPDX-License-Identifier: Zlib
// tiledemo TILES_PAL TILE_SET OUT_PNG: draws what the tile module does into
// a 640 x 480 indexed PNG. Left, a 20 x 20 tile ground map composed from
// tile codes (terrain by height, a chasm of value-0 corners, mask variations
// mixed) and lit with Tile_Light24 from a light field: a low sun from the
// top-left and two torches. Right, from the top: the single-colour overview
// of the map (Tile_ComposeColour, 4 pixels a tile), the four mask pixmaps,
// one mixed tile from each of the eight sets, and a 32 x 32 block lit by
// Light_Gradient32 (left) and Light_Gradient32Anti (right) for two corner sets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "lib/light/light.h"
#include "lib/palette/palette.h"
#include "lib/tile/tile.h"
#include "morvit_version.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kMapTiles = 20;
constexpr int kCorners = kMapTiles + 1;
constexpr int kPanel = 488;

struct Picture {
    std::vector<unsigned char> pixels = std::vector<unsigned char>(kWidth * kHeight, 0);
    // Copies a w x h image (rows of pitch bytes) to (x, y), each pixel scale x scale.
    void put(int x, int y, const unsigned char* image, int w, int h, int pitch, int scale = 1) {
        for (int row = 0; row < h * scale; ++row)
            for (int col = 0; col < w * scale; ++col)
                pixels[(y + row) * kWidth + x + col] = image[(row / scale) * pitch + col / scale];
    }
};

int code_of(const int v[4], int variation, int set) {
    return v[0] | v[1] << 3 | v[2] << 6 | v[3] << 9 | variation << 12 | set << 14;
}

// Corner values 0..7 of the map by height; a chasm of value 0 in the east.
std::vector<int> corner_values() {
    std::vector<int> values(kCorners * kCorners);
    for (int j = 0; j < kCorners; ++j)
        for (int i = 0; i < kCorners; ++i) {
            const double x = i / double(kMapTiles), y = j / double(kMapTiles);
            const double height = 0.5 + 0.28 * std::sin(5.1 * x + 1.3) * std::cos(4.3 * y - 0.4) +
                                  0.22 * std::sin(9.7 * x * y + 2.0) + 0.12 * std::cos(13.0 * x - 7.0 * y);
            constexpr double kBands[] = {0.22, 0.34, 0.42, 0.62, 0.75, 0.88};
            int value = 1 + static_cast<int>(std::upper_bound(std::begin(kBands), std::end(kBands), height) -
                                             std::begin(kBands));
            if (std::hypot(i - 15.0, j - 5.0) < 2.6) value = 0;
            values[j * kCorners + i] = value;
        }
    return values;
}

// Light pair (p, q) at a corner: p + q of 128 leaves colours as they are,
// less lightens, more darkens.
void corner_light(int i, int j, unsigned char* pair) {
    const double sun = 30.0 * (i + j) / (2.0 * kMapTiles) - 8;
    double torch = 0;
    for (const auto& [tx, ty] : {std::pair{5.0, 14.0}, std::pair{12.0, 9.0}})
        torch += 34 * std::exp(-((i - tx) * (i - tx) + (j - ty) * (j - ty)) / 7.0);
    pair[0] = static_cast<unsigned char>(std::clamp(64 + sun, 0.0, 127.0));
    pair[1] = static_cast<unsigned char>(std::clamp(64 + 0.4 * sun - torch, 0.0, 127.0));
}

int tile_code(const std::vector<int>& values, int tx, int ty, int set) {
    const int v[4] = {values[ty * kCorners + tx], values[ty * kCorners + tx + 1], values[(ty + 1) * kCorners + tx + 1],
                      values[(ty + 1) * kCorners + tx]};
    return code_of(v, (tx * 7 + ty * 3) % 4, set);
}

void draw_map(const std::vector<int>& values, Picture* picture) {
    for (int ty = 0; ty < kMapTiles; ++ty)
        for (int tx = 0; tx < kMapTiles; ++tx) {
            unsigned char* tile = Tile_Compose(tile_code(values, tx, ty, 0));
            unsigned char corners[8];
            corner_light(tx, ty, corners);
            corner_light(tx + 1, ty, corners + 2);
            corner_light(tx + 1, ty + 1, corners + 4);
            corner_light(tx, ty + 1, corners + 6);
            Tile_Light24(corners, tile);
            picture->put(tx * TILE_SIZE, ty * TILE_SIZE, tile, TILE_SIZE, TILE_SIZE, TILE_SIZE);
        }
}

void draw_overview(const std::vector<int>& values, Picture* picture) {
    unsigned char overview[kMapTiles * kMapTiles];
    for (int ty = 0; ty < kMapTiles; ++ty)
        for (int tx = 0; tx < kMapTiles; ++tx)
            overview[ty * kMapTiles + tx] =
                static_cast<unsigned char>(Tile_ComposeColour(tile_code(values, tx, ty, 0)));
    picture->put(kPanel, 8, overview, kMapTiles, kMapTiles, kMapTiles, 4);
}

void draw_masks_and_sets(Picture* picture) {
    for (int m = 0; m < TILEMAXMASKVARIATIONS; ++m)
        picture->put(kPanel + (m % 2) * 56, 96 + (m / 2) * 56, Tile_GetMaskPixmap(m), TILE_SIZE, TILE_SIZE, TILE_SIZE,
                     2);
    const int mixed[4] = {4, 3, 2, 6};
    for (int set = 0; set < 8; ++set)
        picture->put(kPanel + (set % 4) * 32, 208 + (set / 4) * 32, Tile_Compose(code_of(mixed, 0, set)), TILE_SIZE,
                     TILE_SIZE, TILE_SIZE);
}

// A 32 x 32 block of the unlit map around the first torch, lit both ways.
void draw_gradients(const std::vector<int>& values, Picture* picture) {
    unsigned char source[32 * 32];
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int px = 100 + x, py = 330 + y;
            const unsigned char* tile = Tile_Compose(tile_code(values, px / TILE_SIZE, py / TILE_SIZE, 0));
            source[y * 32 + x] = tile[(py % TILE_SIZE) * TILE_SIZE + px % TILE_SIZE];
        }
    constexpr int kCornerSets[2][4] = {{8 * 256, 40 * 256, 64 * 256, 20 * 256}, {64 * 256, 4 * 256, 64 * 256, 4 * 256}};
    for (int row = 0; row < 2; ++row) {
        const int* k = kCornerSets[row];
        unsigned char lit[2][32 * 32];
        Light_Gradient32(lit[0], 32, source, k[0], k[1], k[2], k[3]);
        Light_Gradient32Anti(lit[1], 32, source, k[0], k[1], k[2], k[3]);
        for (int split = 0; split < 2; ++split)
            picture->put(kPanel + split * 72, 280 + row * 72, lit[split], 32, 32, 32, 2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tiledemo %s\n", MORVIT_VERSION);
        return 0;
    }
    if (argc != 4 || argv[2][0] == '\0') {  // an empty name would load no tile set
        std::printf("usage: tiledemo tiles.pal tileset.til out.png\n");
        return 1;
    }
    if (PaletteStuff_Load(argv[1]) != 1 || Tile_Init(argv[2]) != 1) return 1;
    const std::vector<int> values = corner_values();
    Picture picture;
    draw_map(values, &picture);
    draw_overview(values, &picture);
    draw_masks_and_sets(&picture);
    draw_gradients(values, &picture);
    unsigned char dac[768];
    for (int c = 0; c < 256; ++c) dac[3 * c] = pal_red[c], dac[3 * c + 1] = pal_green[c], dac[3 * c + 2] = pal_blue[c];
    const bool written = host_write_png(argv[3], picture.pixels.data(), kWidth, kHeight, dac);
    Tile_Done();
    if (!written) return 1;
    std::printf("tiledemo: wrote %s (%d x %d)\n", argv[3], kWidth, kHeight);
    return 0;
}
