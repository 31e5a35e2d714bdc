// SPDX-License-Identifier: Zlib
// Aseprite files (.aseprite, .ase) from memory: the header, the frames with
// their cels, the layer tree, the palette, tags, slices and tilesets, and
// each frame composited as the editor shows it.
//
// The reader checks every size and count against the bytes before it
// allocates anything; cels stay compressed until a frame is composited.
// Canvases, cels and tilesets are at most ASEPRITE_FILE_MAX_PIXELS pixels
// each, and groups nest at most ASEPRITE_FILE_MAX_DEPTH deep.
//
// Compositing: visible layers only, a hidden group hiding its children;
// layers and groups bottom first in file order; Normal blending with straight
// alpha (Ra = Sa + Da - Sa x Da, C = Cd + (Cs - Cd) x Sa / Ra), Sa being the
// pixel's alpha times the cel's and the layer's opacity. A group with an
// opacity (when the header says groups' opacities are valid) is composited
// on its own first. In indexed files the transparent index is clear except
// on the background layer, and every other index has its palette entry's
// colour and alpha. Tilemap cels are drawn from their tileset's tiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int ASEPRITE_FILE_MAX_PIXELS = 1 << 20;
inline constexpr int ASEPRITE_FILE_MAX_DEPTH = 16;
inline constexpr int ASEPRITE_FILE_MAX_COLOURS = 256;

// Colour depths as the header gives them.
inline constexpr int ASEPRITE_FILE_INDEXED = 8;
inline constexpr int ASEPRITE_FILE_GREY = 16;
inline constexpr int ASEPRITE_FILE_RGBA = 32;

// Header flags.
inline constexpr uint32_t ASEPRITE_FILE_LAYER_OPACITY_VALID = 1;
inline constexpr uint32_t ASEPRITE_FILE_GROUP_OPACITY_VALID = 2;

// Layer flags and types.
inline constexpr int ASEPRITE_FILE_LAYER_VISIBLE = 1;
inline constexpr int ASEPRITE_FILE_LAYER_BACKGROUND = 8;
inline constexpr int ASEPRITE_FILE_LAYER_REFERENCE = 64;
inline constexpr int ASEPRITE_FILE_IMAGE_LAYER = 0;
inline constexpr int ASEPRITE_FILE_GROUP_LAYER = 1;
inline constexpr int ASEPRITE_FILE_TILEMAP_LAYER = 2;

// Cel types.
inline constexpr int ASEPRITE_FILE_RAW_CEL = 0;
inline constexpr int ASEPRITE_FILE_LINKED_CEL = 1;
inline constexpr int ASEPRITE_FILE_COMPRESSED_CEL = 2;
inline constexpr int ASEPRITE_FILE_TILEMAP_CEL = 3;

// Tag directions.
inline constexpr int ASEPRITE_FILE_FORWARD = 0;

struct ASEPRITE_FILE_COLOUR {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const ASEPRITE_FILE_COLOUR&) const = default;
};

struct ASEPRITE_FILE_LAYER {
    std::string name;
    int flags = 0, type = ASEPRITE_FILE_IMAGE_LAYER, child_level = 0, blend_mode = 0, opacity = 255;
    uint32_t tileset = 0;  // tilemap layers: the tileset's ID
    int parent = -1;       // index of the group holding it; -1 at the top
};

struct ASEPRITE_FILE_CEL {
    int layer = 0, x = 0, y = 0, opacity = 255, type = ASEPRITE_FILE_RAW_CEL, z_index = 0;
    int linked_frame = 0;       // linked cels: the frame whose cel of this layer it shows
    int width = 0, height = 0;  // pixels, or tiles for tilemap cels
    int bits_per_tile = 32;
    uint32_t tile_id_mask = 0, x_flip_mask = 0, y_flip_mask = 0, rotation_mask = 0;
    std::vector<uint8_t> data;  // raw pixels or tiles, or their zlib stream
};

struct ASEPRITE_FILE_FRAME {
    int duration = 0;  // milliseconds
    std::vector<ASEPRITE_FILE_CEL> cels;
};

struct ASEPRITE_FILE_TAG {
    int from = 0, to = 0, direction = ASEPRITE_FILE_FORWARD;
    std::string name;
};

struct ASEPRITE_FILE_SLICE_KEY {
    uint32_t frame = 0;  // the key holds from this frame on
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;    // 0 x 0: hidden from this frame on
    int32_t pivot_x = 0, pivot_y = 0;  // relative to (x, y)
};

struct ASEPRITE_FILE_SLICE {
    std::string name;
    bool nine_patch = false, has_pivot = false;
    std::vector<ASEPRITE_FILE_SLICE_KEY> keys;
};

struct ASEPRITE_FILE_TILESET {
    uint32_t id = 0, flags = 0, tiles = 0;
    int tile_width = 0, tile_height = 0;
    std::string name;
    bool zero_is_empty = true;    // else the empty tile is 0xFFFFFFFF
    std::vector<uint8_t> pixels;  // the tiles one below the other, in the file's pixel format; empty when external
};

struct ASEPRITE_FILE {
    int width = 0, height = 0, depth = ASEPRITE_FILE_RGBA;
    uint32_t flags = 0;
    int transparent_index = 0;
    int pixel_width = 1, pixel_height = 1;
    std::vector<ASEPRITE_FILE_COLOUR> palette;  // at most 256 entries
    std::vector<ASEPRITE_FILE_LAYER> layers;
    std::vector<ASEPRITE_FILE_FRAME> frames;
    std::vector<ASEPRITE_FILE_TAG> tags;
    std::vector<ASEPRITE_FILE_SLICE> slices;
    std::vector<ASEPRITE_FILE_TILESET> tilesets;
    // What the file holds beyond the above, each named once in the order met:
    // "user data", "cel z-indices", "an ICC colour profile", "unknown chunk 0x1234", ...
    std::vector<std::string> unread;
};

// A composited pixel: straight-alpha colour, and in indexed files the
// palette index of the pixel it shows when no other pixel mixed into it
// (-1 where translucent pixels mixed, and in RGBA and greyscale files).
struct ASEPRITE_FILE_PIXEL {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    int16_t index = -1;
};

// Parses the file in data. False with the reason in error for anything
// damaged, truncated, out of bounds or larger than the limits above.
bool AsepriteFile_Parse(const uint8_t* data, size_t size, ASEPRITE_FILE* file, std::string* error);

// The blend mode's name ("Normal", "Multiply", ...).
std::string AsepriteFile_BlendModeName(int mode);

// An upper bound on the pixels that compositing frame frame touches: the
// canvas once for the frame and once for each group, and each of its cels'
// pixels (or tiles) decoded and drawn. Callers bound their work with it.
uint64_t AsepriteFile_CompositeCost(const ASEPRITE_FILE& file, int frame);

// Frame frame of file composited into picture (width x height, row after
// row). False with the reason in error for a visible layer of another blend
// mode than Normal, a cel that does not decode, a link to no cel, or a tile
// its tileset does not hold.
bool AsepriteFile_Composite(const ASEPRITE_FILE& file, int frame, std::vector<ASEPRITE_FILE_PIXEL>* picture,
                            std::string* error);
