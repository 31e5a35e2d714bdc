// SPDX-License-Identifier: Zlib
// Writing run-length sprite files ("RSPR"): an encoder from pixels to image
// data blocks and a builder for whole files. Used by the demo generator and
// by tests that need small fixture sprites.
//
// Sprite file, little-endian, no padding:
//   0   4            "RSPR"
//   4   4            version 0x100 (signed 32-bit)
//   8   4 x 4        fsize, rsize, xsize, ysize (signed 32-bit)
//   24  2 x cells    size table: unsigned 16-bit byte count of each image,
//                    frame-major (all rotations of frame 0, then frame 1, ...)
//   ... the image data blocks back to back, in size-table order
//   optional: hsize (signed 32-bit) and hsize x cells entries of 3 bytes
//   (x, y, infront), hot-spot-major, then frame, then rotation.
//
// Image data block (at most 65535 bytes): a row offset table and xsize-wide
// rows, coded as lib/blit/blit.h describes under "Run-length rows".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixel values for SpriteEncoder_EncodeImage.
inline constexpr int SPRITE_PIXEL_TRANSPARENT = -1;
inline constexpr int SPRITE_PIXEL_REMAPPED = 0x100;  // colour | this: a remapped pixel

// Encodes width x height pixels (row after row; each SPRITE_PIXEL_TRANSPARENT,
// a colour 0..255 for a plain pixel, or colour | SPRITE_PIXEL_REMAPPED).
// Trailing transparency becomes an end-of-row code; long stretches are split
// (transparent counts over 255 with zero-length plain runs, runs over 127
// with zero transparent counts).
std::vector<uint8_t> SpriteEncoder_EncodeImage(const std::vector<int>& pixels, int width, int height);

struct SPRITE_FILE_LAYOUT {
    int32_t version = 0x100;
    int32_t fsize = 0, rsize = 0, xsize = 0, ysize = 0;
    std::vector<std::vector<uint8_t>> images;  // fsize x rsize blocks, frame-major; stored as given
    int32_t hsize = 0;                         // written (with hotspots) when write_hotspots is set
    std::vector<uint8_t> hotspots;             // 3 x hsize x fsize x rsize bytes
    bool write_hotspots = false;
};

// The file's bytes; empty when an image is over 65535 bytes, more than the
// size table can count.
std::vector<uint8_t> SpriteEncoder_BuildFile(const SPRITE_FILE_LAYOUT& layout);
// Writes bytes to path; false when the file cannot be written.
bool SpriteEncoder_WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
