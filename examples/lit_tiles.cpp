// SPDX-License-Identifier: Zlib
// lit_tiles [TILES_PALETTE TILE_SET [OUTPUT]]: composes a 640 x 480 map of
// ground tiles, lights it with a lamp in its upper left, and writes it as an
// 8-bit BMP file. Shows: a palettestuff file with lighting tables, Tile_Init,
// Tile_Compose and Tile_Light24 (in lit_map.cpp), and BMP_Save with the
// palette widened from 6-bit DAC values to 8 bits. Without arguments it uses
// the demo tile set (tiles.pal, demo.til from the data directory) and
// writes lit_tiles.bmp.
#include <cstdio>
#include <string>

#include "cutil/pixmap24/pixmap24.h"
#include "data_file.h"
#include "lib/graph/graph.h"
#include "lib/palette/palette.h"
#include "lib/tile/tile.h"
#include "lit_map.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kLampX = 200, kLampY = 150;

unsigned char widened(unsigned char dac_value) { return static_cast<unsigned char>(dac_value << 2 | dac_value >> 4); }

// The loaded palette as BMP_Save takes it: 256 R, G, B triples, 8-bit.
void bmp_palette_of_tables(unsigned char* palette) {
    for (int c = 0; c < 256; ++c) {
        palette[3 * c] = widened(pal_red[c]);
        palette[3 * c + 1] = widened(pal_green[c]);
        palette[3 * c + 2] = widened(pal_blue[c]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: lit_tiles [TILES_PALETTE TILE_SET [OUTPUT]]\n");
        return 1;
    }
    const std::string palette_file = argc > 1 ? argv[1] : data_file("tiles.pal");
    const std::string tile_file = argc > 1 ? argv[2] : data_file("demo.til");
    const char* output = argc > 3 ? argv[3] : "lit_tiles.bmp";

    // Both loaders say why they fail; an empty tile set name loads nothing.
    if (!PaletteStuff_Load(palette_file.c_str()) || tile_file.empty() || !Tile_Init(tile_file.c_str())) return 1;

    BITMAP map;
    Bitmap_Init(&map, kWidth, kHeight, nullptr);
    draw_lit_map(&map, kLampX, kLampY);

    unsigned char palette[GRAPH_PALETTE_SIZE];
    bmp_palette_of_tables(palette);
    const int result = BMP_Save(output, map.data, palette, kWidth, kHeight, 8);
    if (result == BMP_OK)
        std::printf("lit_tiles: wrote %s: %d x %d pixels, 8 bits, lamp at (%d, %d)\n", output, kWidth, kHeight, kLampX,
                    kLampY);
    else
        std::fprintf(stderr, "lit_tiles: cannot write %s (error %d)\n", output, result);
    Bitmap_Done(&map);
    Tile_Done();
    return result == BMP_OK ? 0 : 1;
}
