// SPDX-License-Identifier: Zlib
// The tile blend, tile lighting and gradient blits written as plain loops of
// the same arithmetic with per-pixel multiplications: the reference a
// straightforward port would use. The light and peers benchmarks time them
// beside the library's routines, and the peers benchmark checks that both
// give the same pixels.
#pragma once

#include <cstdint>

#include "lib/light/light.h"
#include "lib/palette/palette.h"

namespace light_reference {

inline void blend4(uint8_t* out, const uint8_t* weights, const uint8_t* textures) {
    for (int i = 0; i < TILE_PIXELS; ++i) {
        uint32_t s = 0;
        for (int k = 0; k < 4; ++k) s += light_rgb[weights[k * TILE_PIXELS + i] * 256 + textures[k * TILE_PIXELS + i]];
        out[i] = rgb_to_index[((s >> 5) & 0x7C1F) | ((s >> 22) & 0x3E0)];
    }
}

// corners as Tile_Light24 takes them; tile lit in place.
inline void light24(const uint8_t* k, uint8_t* tile) {
    const int sP = 32 * (k[6] - k[0]) / 24, sQ = 32 * (k[7] - k[1]) / 24;
    const int tP = 32 * (k[4] - k[2]) / 24, tQ = 32 * (k[5] - k[3]) / 24;
    for (int r = 0; r < 24; ++r) {
        const int PL = 32 * k[0] + r * sP, QL = 32 * k[1] + r * sQ;
        const int hP = (32 * k[2] + r * tP - PL) / 24, hQ = (32 * k[3] + r * tQ - QL) / 24;
        for (int x = 0; x < 24; ++x) {
            const int P = (PL + x * hP) >> 5, Q = (QL + x * hQ) >> 5;
            uint8_t& v = tile[r * 24 + x];
            v = shade_table[gradient_table[Q][P]][v];
        }
    }
}

// Light_Gradient32 (anti: Light_Gradient32Anti) of the 32 x 32 block src.
inline void gradient32(bool anti, uint8_t* dst, int dst_pitch, const uint8_t* src, int a, int b, int c, int d) {
    const int base = 32 * (a + 128);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int level;
            if (!anti)
                level = (x >= y ? base + (c - a) * y + (b - a) * (x - y) : base + (d - a) * y + (c - d) * x) >> 13;
            else
                level = (x + y < 32 ? base + (d - a) * y + (b - a) * x
                                    : base + (d - a) * y + (b - a) * (32 - y) + (c - d) * (x + y - 32)) >>
                        13;
            dst[y * dst_pitch + x] = shade_table[level][src[y * 32 + x]];
        }
}

}  // namespace light_reference
