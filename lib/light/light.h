// SPDX-License-Identifier: Zlib
// Table-driven blending and lighting of 256-colour ground tiles, reading the
// palettestuff tables (lib/palette/palette.h).
//
// Colours mix by adding light-scaled packed components from light_rgb (entry
// level * 256 + colour) and mapping the sum back through rgb_to_index;
// lighting maps each pixel through one row of shade_table (row 32 leaves a
// colour unchanged). Light levels are interpolated in fixed point; nothing
// divides or uses floating point per pixel.
//
// Tile image: 576 bytes, 24 rows of 24 colour indexes. Weight block: 2304
// bytes, four planes of 576 light levels (0..63), plane k for texture k.
#pragma once

inline constexpr int TILE_SIZE = 24;                       // pixels per tile side
inline constexpr int TILE_PIXELS = TILE_SIZE * TILE_SIZE;  // 576
inline constexpr int LIGHT_BLOCK_SIZE = 32;                // side of a gradient block

// out[i] = blend of t0[i]..t3[i] with weights[k * 576 + i], for all 576 pixels.
// width is the caller's tile width (24); the routine always writes 576 pixels.
void Tile_Blend4(unsigned char* out, int width, const unsigned char* weights, const unsigned char* t0,
                 const unsigned char* t1, const unsigned char* t2, const unsigned char* t3);
// The same blend for four single colours with the four weights w[0..3].
int Tile_BlendColour4(const unsigned char* w, int c0, int c1, int c2, int c3);

// Lights a tile in place from four corner light pairs (p, q), 8 bytes in the
// order top-left, top-right, bottom-right, bottom-left, each byte 0..127.
// The level at a point is gradient_table[q][p] of the interpolated pair.
void Tile_Light24(const unsigned char* corners, unsigned char* tile);

// Lights the 32 x 32 block src (rows of 32) into dst (rows dst_pitch bytes
// apart). a, b, c, d are the shade levels of the top-left, top-right,
// bottom-right and bottom-left corners in 8.8 fixed point (0..64 * 256); the
// level is planar over two triangles split along the diagonal from top-left
// to bottom-right.
void Light_Gradient32(unsigned char* dst, int dst_pitch, const unsigned char* src, int a, int b, int c, int d);
// As Light_Gradient32, split along the diagonal from top-right to bottom-left.
void Light_Gradient32Anti(unsigned char* dst, int dst_pitch, const unsigned char* src, int a, int b, int c, int d);
