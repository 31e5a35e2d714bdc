// SPDX-License-Identifier: Zlib
// Private to lib/light and its tests: the pixel kernels of the blend, the
// tile lighting and the gradient blits, one written for every processor (the
// reference) and one for processors with 512-bit vectors, chosen at run time.
#pragma once

#include "lib/light/light.h"

namespace light_private {

// Where one tile row's light pair starts, 5 fraction bits each, and its step per pixel.
struct LightRow {
    int p, q, step_p, step_q;
};
// Where one gradient row's 8.13 level starts; it steps by first_step for the
// first split pixels, then by second_step.
struct GradientRow {
    int level, split, first_step, second_step;
};

// Tile_Blend4's 576 pixels.
using Blend4 = void (*)(unsigned char* out, const unsigned char* weights, const unsigned char* t0,
                        const unsigned char* t1, const unsigned char* t2, const unsigned char* t3);
// A tile lit in place, row r from rows[r].
using Light24Tile = void (*)(unsigned char* tile, const LightRow (&rows)[TILE_SIZE]);
// A 32 x 32 block src (rows of 32) shaded into dst, row y from rows[y].
using GradientBlock = void (*)(unsigned char* dst, int dst_pitch, const unsigned char* src,
                               const GradientRow (&rows)[LIGHT_BLOCK_SIZE]);

struct PixelPaths {
    Blend4 blend4;
    Light24Tile light24;
    GradientBlock gradient;
};
PixelPaths scalar_pixel_paths();
// The vector kernels, or nulls when pc_vector_paths does not allow them.
PixelPaths vector_pixel_paths();

}  // namespace light_private
