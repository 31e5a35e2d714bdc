// SPDX-License-Identifier: Zlib
// The subcommands of morvit-sprite and what they share: loading through the
// library, drawing cells through the viewer's drawer, and the file's layout
// for the byte-level reports of info and check.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/sprite/sprite.h"
#include "tools/datagen/spritefile/sprite_encoder.h"
#include "tools/programs/morvit-sprite/sprite_description.h"
#include "tools/programs/toolkit/image_files.h"

namespace morvit_sprite_private {

int run_info(const std::vector<std::string>& args);
int run_check(const std::vector<std::string>& args);
int run_export(const std::vector<std::string>& args);
int run_build(const std::vector<std::string>& args);
// build from an Aseprite file (aseprite_build.cpp), taken when an operand
// names one.
bool names_aseprite_file(const std::vector<std::string>& args);
int run_build_aseprite(const std::vector<std::string>& args);

// The pixels of one cell for the encoder: colours, SPRITE_PIXEL_TRANSPARENT,
// and colours | SPRITE_PIXEL_REMAPPED. False with the reason in error.
using CellPixels =
    std::function<bool(const SPRITE_DESCRIPTION_CELL& cell, std::vector<int>* pixels, std::string* error)>;
// Encodes every cell of description, with the cells' hot spots, into
// layout. False with the reason in error when a cell's pixels fail or its
// image is too big for a sprite file.
bool encode_cells(const std::string& output, const SPRITE_DESCRIPTION& description, bool quiet,
                  const CellPixels& pixels_of, SPRITE_FILE_LAYOUT* layout, std::string* error);
// The loaded palette's colour for an 8-bit RGB colour, by its rgb_to_index.
int mapped_colour(uint8_t r, uint8_t g, uint8_t b);
// colour (0..255) as the encoder stores it: remapped when description's
// remap range holds it.
int stored_colour(int colour, const SPRITE_DESCRIPTION& description);

// The sprite file at path (at most TOOLKIT_MAX_SPRITE_FILE bytes); false
// after a message.
bool read_sprite_file(const std::string& path, std::vector<uint8_t>* bytes);
// Loads through the library, its messages on standard error; null on failure.
SPRITE* load_sprite(const std::string& path);
// The same from the file's bytes, path naming it.
SPRITE* load_sprite(const std::string& path, const std::vector<uint8_t>& bytes);

// One cell as the viewer's drawer draws it through remap.
struct DrawnCell {
    TOOLKIT_INDEXED_IMAGE picture;     // untouched pixels are 0
    std::vector<uint8_t> transparent;  // 1 where the drawer left the pixel untouched
    std::vector<uint8_t> remapped;     // 1 where a remapped run drew the pixel
};

// Every cell of s, frame-major, drawn through remap (256 bytes, any
// alignment). False with the reason in error when the image is too large.
bool draw_cells(SPRITE* s, const uint8_t* remap, std::vector<DrawnCell>* cells, std::string* error);

// Remap table of the viewer's colour bank (0..7): colours 32..41 move up by
// 8 x its place in the bank order. A bank below 0 gives the identity: the
// remapped runs as stored.
std::vector<uint8_t> viewer_bank(int bank);

// Header, size table and image blocks of a sprite file as stored.
struct FileLayout {
    int32_t fsize = 0, rsize = 0, xsize = 0, ysize = 0;
    std::vector<long long> block_offsets;  // file offset of each block, frame-major
    std::vector<unsigned> block_sizes;
    long long hotspot_table = 0;  // file offset just after the blocks
};

// Reads the layout from the file's bytes. A file the loader refuses adds its
// first fault, as Sprite_Validate gives it with its place, to faults instead.
void read_layout(const std::vector<uint8_t>& file, FileLayout* layout, std::vector<std::string>* faults);

}  // namespace morvit_sprite_private
