// Private to lib/light and its tests: the pixel kernels of the blend, the
// tile lighting and the gradient blits, one written for every processor (the
// reference) and one gathering sixteen table entries at a time for processors
// with 512-bit vectors, chosen at run time.
#pragma once

namespace light_private {

// Tile_Blend4's 576 pixels.
using Blend4 = void (*)(unsigned char* out, const unsigned char* weights, const unsigned char* t0,
                        const unsigned char* t1, const unsigned char* t2, const unsigned char* t3);
// One 24-pixel tile row lit in place: the light pair starts at (p, q), 5
// fraction bits each, and steps by (step_p, step_q) per pixel.
using Light24Row = void (*)(unsigned char* row, int p, int q, int step_p, int step_q);
// One 32-pixel gradient row: the 8.13 level starts at level and steps by
// first_step for the first split pixels, then by second_step.
using GradientRow = void (*)(unsigned char* dst, const unsigned char* src, int level, int split, int first_step,
                             int second_step);

struct PixelPaths {
    Blend4 blend4;
    Light24Row light24_row;
    GradientRow gradient_row;
};
PixelPaths scalar_pixel_paths();
// The vector kernels, or nulls when this processor lacks their instructions.
PixelPaths vector_pixel_paths();

}  // namespace light_private
