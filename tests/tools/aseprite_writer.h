// SPDX-License-Identifier: Zlib
// A small Aseprite file writer of the tests' own: layers, cels (raw,
// zlib-compressed, linked and tilemap), the palette, tags, slices with
// pivots and tilesets, as the public file-format document lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools_test {

struct AseLayer {
    std::string name;
    int flags = 1;  // visible
    int type = 0;   // 0 image, 1 group, 2 tilemap
    int level = 0, blend = 0, opacity = 255;
    uint32_t tileset = 0;
};

struct AseCel {
    int layer = 0, x = 0, y = 0, opacity = 255;
    int type = 2;  // 0 raw, 1 linked, 2 compressed, 3 tilemap
    int linked = 0;
    int width = 0, height = 0;    // pixels, or tiles
    std::vector<uint8_t> pixels;  // in the file's pixel format; tilemaps: 32-bit tiles
    bool damaged = false;         // a compressed stream with a wrong checksum
};

struct AseTag {
    int from = 0, to = 0;
    std::string name;
};

struct AseSliceKey {
    uint32_t frame = 0;
    int32_t x = 0, y = 0;
    uint32_t width = 1, height = 1;
    int32_t pivot_x = 0, pivot_y = 0;
};

struct AseSlice {
    std::string name;
    std::vector<AseSliceKey> keys;
};

struct AseTileset {
    uint32_t id = 0, tiles = 0;
    int tile_width = 0, tile_height = 0;
    std::vector<uint8_t> pixels;  // the tiles one below the other, tile 0 (empty) first
};

struct AseDocument {
    int width = 0, height = 0, depth = 32;
    uint32_t flags = 1;  // layer opacity valid
    int transparent = 0;
    std::vector<std::array<uint8_t, 4>> palette;  // RGBA
    bool old_palette = false;                     // in an old 0x0004 chunk (8-bit RGB) instead
    std::vector<AseLayer> layers;
    std::vector<std::vector<AseCel>> frames;
    std::vector<AseTag> tags;
    std::vector<AseSlice> slices;
    std::vector<AseTileset> tilesets;
};

// The bytes of the file: the palette, layers, tilesets, tags and slices in
// the first frame, then every frame's cels.
std::vector<uint8_t> aseprite_file(const AseDocument& document);

// Tile value for tilemap cels: id with the flip bits of the writer's masks.
constexpr uint32_t kAseXFlip = 0x20000000, kAseYFlip = 0x40000000, kAseRotate = 0x80000000;

}  // namespace tools_test
