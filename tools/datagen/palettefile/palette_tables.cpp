// SPDX-License-Identifier: Zlib
#include "tools/datagen/palettefile/palette_tables.h"

#include <cmath>

#include "lib/palette/palette.h"

namespace {

constexpr int kIdentityRow = 32;

void fill_channels(const std::array<PALETTE_TABLES_RGB, 256>& p) {
    for (int c = 0; c < 256; ++c) {
        pal_red[c] = static_cast<uint8_t>(p[c].r);
        pal_green[c] = static_cast<uint8_t>(p[c].g);
        pal_blue[c] = static_cast<uint8_t>(p[c].b);
        const int grey = (p[c].r * 30 + p[c].g * 59 + p[c].b * 11) / 100;
        alt_red[c] = alt_green[c] = alt_blue[c] = static_cast<uint8_t>(grey);
    }
}

// 15-bit colour: blue in bits 0..4, green 5..9, red 10..14 (5-bit channels).
void fill_colour_map(const std::array<PALETTE_TABLES_RGB, 256>& p, int count) {
    for (int v = 0; v < 32768; ++v) {
        const double b = (v & 31) * 63.0 / 31, g = ((v >> 5) & 31) * 63.0 / 31, r = ((v >> 10) & 31) * 63.0 / 31;
        rgb_to_index[v] = static_cast<uint8_t>(PaletteTables_Nearest(p, count, r, g, b));
    }
}

// Packed components with 5 fraction bits: blue at bits 0..9, red at 10..19,
// green at 22..31, so that a sum maps back through rgb_to_index. Level 63
// is a quarter share (channel x 8): four entries add up to at most
// 4 x 248 < 1024 per field, so a four-way sum never carries.
void fill_light(const std::array<PALETTE_TABLES_RGB, 256>& p) {
    for (int level = 0; level < LIGHT_LEVELS; ++level) {
        for (int c = 0; c < 256; ++c) {
            auto share = [&](int channel6) { return static_cast<uint32_t>(((channel6 >> 1) * 8 * level + 31) / 63); };
            light_rgb[level * 256 + c] = share(p[c].b) | share(p[c].r) << 10 | share(p[c].g) << 22;
        }
    }
}

// Row 32 is the identity; lower rows fade towards the ramp's dark colour,
// higher rows towards its light colour. Colour 0 stays 0.
void fill_shades(const std::array<PALETTE_TABLES_RGB, 256>& p, int count, const PALETTE_TABLES_RAMP& ramp) {
    for (int v = 0; v < SHADE_LEVELS; ++v) {
        for (int c = 0; c < 256; ++c) {
            if (v == kIdentityRow || c == 0) {
                shade_table[v][c] = static_cast<uint8_t>(c);
                continue;
            }
            auto scale = [&](int x, int dark, int light) {
                return v < kIdentityRow ? x * v / 32.0 + dark * (kIdentityRow - v) / 32.0
                                        : x + (light - x) * (v - kIdentityRow) / 32.0;
            };
            shade_table[v][c] = static_cast<uint8_t>(PaletteTables_Nearest(
                p, count, scale(p[c].r, ramp.dark.r, ramp.light.r), scale(p[c].g, ramp.dark.g, ramp.light.g),
                scale(p[c].b, ramp.dark.b, ramp.light.b)));
        }
    }
}

}  // namespace

int PaletteTables_Nearest(const std::array<PALETTE_TABLES_RGB, 256>& p, int count, double r, double g, double b) {
    int best = 1;
    double best_distance = 1e30;
    for (int i = 1; i < count; ++i) {
        const double dr = p[i].r - r, dg = p[i].g - g, db = p[i].b - b;
        const double distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < best_distance) best_distance = distance, best = i;
    }
    return best;
}

void PaletteTables_Fill(const std::array<PALETTE_TABLES_RGB, 256>& colours, int count,
                        const PALETTE_TABLES_RAMP& ramp) {
    fill_channels(colours);
    fill_colour_map(colours, count);
    fill_light(colours);
    fill_shades(colours, count, ramp);
}
