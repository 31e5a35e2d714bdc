// SPDX-License-Identifier: Zlib
// Tile sets ("TILE" tile info files, version 0x220, 223880 bytes) and the
// composition of 24 x 24 ground tiles from 17-bit tile codes.
//
// Tile code (bits above 16 ignored): bits 0-2, 3-5, 6-8, 9-11 the values of
// corners 0..3, bits 12-13 the mask variation, bits 14-16 the set. Corner k
// always pairs with weight plane k of the mask. A corner of value 0 has no
// terrain of the set: when some but not all corners are 0 those corners take
// a replacement texture chosen by the zero pattern (bit k set when corner k
// is 0) and the set's low two bits.
//
// File layout, little-endian, no padding:
//   0       "TILE"
//   4       version, unsigned 32-bit, 0x220
//   8       64 texture records (colour byte, 576 image bytes), value 0..7
//           outer, set 0..7 inner; record (value v, set s) is index s * 8 + v
//   36936   64 replacement records (colour byte, 576 image bytes), group 0..3
//           outer, zero pattern 0..15 inner; index group * 16 + pattern
//   73864   64 mask records (4 weights for the single-colour blend, then
//           planes 0..3 of 576 weights), variation 0..3 outer, pattern inner
//   221576  4 mask pixmaps of 576 bytes
// Weights are light levels 0..63 (rows of light_rgb).
//
// Tile_Init reads a file; Tile_InitFromMemory takes the file's bytes. Bytes
// after the tables are ignored, as they always were; a file of more than
// TILE_MAX_READ bytes is refused before it is read.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int TILEMAXMASKVARIATIONS = 4;
inline constexpr uint32_t TILE_VERSION = 0x220;
inline constexpr long TILE_FILE_SIZE = 223880;
// The most the path entry reads: room for whatever a tool appends to a file.
inline constexpr long TILE_MAX_READ = 1L << 20;
inline constexpr int TILE_IMAGE_SIZE = 576;     // 24 x 24
inline constexpr int TILE_MASK_SIZE = 4 * 576;  // four weight planes
inline constexpr int TILE_SETS = 8;
inline constexpr int TILE_VALUES = 8;
inline constexpr int TILE_GROUPS = 4;
inline constexpr int TILE_PATTERNS = 16;
inline constexpr int TILE_MAX_WEIGHT = 63;

// Module tables, filled by Tile_Init and released by Tile_Done.
extern unsigned char* tile_rgbntexture[64];        // set * 8 + value: texture
extern unsigned char tile_rgbntexture_colour[64];  // one colour for that texture
extern unsigned char* tile_ns_rgbntexture[64];     // group * 16 + zero pattern: replacement texture
extern unsigned char tile_ns_rgbntexture_colour[64];
extern unsigned char* tile_mask[64];                            // variation * 16 + zero pattern: weight block
extern unsigned char tile_mask_weights[64][4];                  // per corner, for the single-colour blend
extern unsigned char* tile_mask_pixmap[TILEMAXMASKVARIATIONS];  // picture of each variation

// Loads a tile set. 1 on success, or for an empty path (nothing loaded); 0
// after printing why on standard output when the file cannot be opened or is
// not a valid tile info file. A wrong version or a failed allocation ends the
// program with status 1. The tables are reset first without being released:
// call Tile_Done before loading another set. A file that ends early is not a
// valid one: it loads nothing.
int Tile_Init(const char* path);
// The same from the size bytes of a file (name stands for it in the
// messages); the tables are reset first as by Tile_Init.
int Tile_InitFromMemory(const char* name, const unsigned char* bytes, size_t size);
// Releases everything Tile_Init allocated and nulls the pointers.
void Tile_Done();
// Composes the tile of code into one module buffer and returns it; the next
// call overwrites it.
unsigned char* Tile_Compose(int code);
// The single-colour version of the same blend.
int Tile_ComposeColour(int code);
// The picture of mask variation masknr (0 <= masknr < TILEMAXMASKVARIATIONS,
// checked by the standard assertion).
unsigned char* Tile_GetMaskPixmap(int masknr);

int Tile_PassThrough(int value);   // returns value
int Tile_PassThrough2(int value);  // returns value
void Tile_Ignore(int value);       // does nothing
int Tile_GetZero();                // always 0
