// SPDX-License-Identifier: Zlib
// mktiles DEMO_PAL OUTDIR: writes the demo tile set OUTDIR/demo.til and
// OUTDIR/tiles.pal, the demo palettestuff file with a blend table for tiles.
// Everything is computed, so the files are the same on every run.
//
// tiles.pal keeps the palette, colour map and shade rows of DEMO_PAL; its
// light_rgb holds each colour's 5-bit channels times the light level (levels
// above 32 count as 32), with 5 fraction bits: blue at bits 0..9, red at
// 10..19, green at 22..31. Level 32 is the whole colour, so mask weights
// that add up to 32 per pixel blend without carries.
//
// Tile set: values 1..7 of every set are deep water, shallow water, sand,
// grass, forest floor, rock and snow; value 0 is a dark chasm. The sets are
// climates (temperate, autumn, desert, winter, swamp, volcanic, alien,
// night). The replacement textures are the chasm with a lit rim towards the
// corners that have terrain, tinted by group. Corner 0 is the top-left
// corner, then clockwise: top-right, bottom-right, bottom-left. Mask
// variation 0 blends bilinearly, 1 and 3 ever sharper, 2 along a ragged edge.
// Mask pixmaps show each variation in red, green, blue and yellow for the
// four corners.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "lib/palette/palette.h"
#include "tools/datagen/tilefile/tile_writer.h"

namespace {

constexpr int kSide = 24;

struct Rgb {
    double r, g, b;  // 0..63
};
Rgb operator*(Rgb c, double s) { return {c.r * s, c.g * s, c.b * s}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Palette index nearest to a colour, through the colour map.
uint8_t index_of(Rgb c) {
    auto channel = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 63.0)) >> 1; };
    return rgb_to_index[channel(c.b) | channel(c.g) << 5 | channel(c.r) << 10];
}
Rgb colour_of(uint8_t index) { return {double(pal_red[index]), double(pal_green[index]), double(pal_blue[index])}; }

uint32_t hash(uint32_t x) {
    x ^= x >> 16, x *= 0x7FEB352Du, x ^= x >> 15, x *= 0x846CA68Bu, x ^= x >> 16;
    return x;
}

// Value noise in 0..1 that repeats every tile, with cells of kSide / cells pixels.
double tile_noise(int x, int y, int cells, uint32_t seed) {
    const double fx = (x + 0.5) * cells / kSide, fy = (y + 0.5) * cells / kSide;
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = fx - ix, ty = fy - iy;
    auto at = [&](int cx, int cy) {
        return (hash(seed * 7919u + uint32_t((cx % cells) * 131 + (cy % cells))) & 0xFFFF) / 65535.0;
    };
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    return lerp(lerp(at(ix, iy), at(ix + 1, iy), sx), lerp(at(ix, iy + 1), at(ix + 1, iy + 1), sx), sy);
}

constexpr Rgb kTerrain[8] = {{6, 4, 8},    {6, 14, 40}, {14, 34, 48}, {54, 48, 28},
                             {18, 42, 12}, {8, 26, 8},  {30, 28, 26}, {58, 60, 63}};
enum { kChasm, kDeep, kShallow, kSand, kGrass, kForest, kRock, kSnow };

Rgb climate(int set, int value, Rgb c) {
    const bool water = value == kDeep || value == kShallow, green = value == kGrass || value == kForest;
    switch (set) {
        case 1:
            return green ? Rgb{c.r * 2.6 + 8, c.g * 0.75, c.b * 0.5} : c;
        case 2:
            return green ? mix(c, kTerrain[kSand], 0.65) : value == kRock ? Rgb{c.r * 1.3, c.g * 1.1, c.b * 0.8} : c;
        case 3:
            return water ? mix(c, {40, 52, 62}, 0.7) : value == kChasm ? c : mix(c, kTerrain[kSnow], 0.55);
        case 4:
            return water ? Rgb{14, 24, 12} + c * 0.1 : green ? c * 0.7 + Rgb{6, 4, 0} : c;
        case 5:
            return water ? Rgb{63, 18 + c.g * 0.2, 0} : value == kRock ? c * 0.45 : green ? Rgb{24, 22, 20} : c;
        case 6:
            return green ? Rgb{c.g * 0.85, c.r * 0.6, c.g * 1.1} : water ? Rgb{c.b * 0.6, c.g * 1.2, c.b * 0.9} : c;
        case 7:
            return c * 0.45;
        default:
            return c;
    }
}

// Brightness factor of pixel (x, y) for a terrain's surface pattern.
double pattern(int value, int x, int y, uint32_t seed) {
    const double coarse = tile_noise(x, y, 4, seed), fine = tile_noise(x, y, 12, seed + 1);
    switch (value) {
        case kDeep:
        case kShallow:
            return 0.85 + 0.3 * tile_noise(x, y * 3 % kSide, 6, seed) * (0.6 + 0.4 * coarse);
        case kSand:
            return 0.9 + 0.2 * fine;
        case kGrass:
            return 0.75 + 0.25 * coarse + 0.3 * fine;
        case kForest:
            return coarse > 0.55 ? 1.25 + 0.2 * fine : 0.7 + 0.2 * fine;
        case kRock:
            return std::fabs(coarse - 0.5) < 0.06 ? 0.55 : 0.8 + 0.35 * fine;
        case kSnow:
            return 0.93 + 0.07 * fine;
        default:
            return 0.6 + 0.8 * fine;
    }
}

// Stores an image and returns the palette index of its mean colour.
uint8_t store(TileSetData::Image* image, auto&& colour_at) {
    Rgb sum{0, 0, 0};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint8_t index = index_of(colour_at(x, y));
            (*image)[y * kSide + x] = index;
            sum = sum + colour_of(index);
        }
    return index_of(sum * (1.0 / (kSide * kSide)));
}

// Bilinear share of corner k (0 top-left, clockwise) at pixel (x, y).
double bilinear(int k, double u, double v) {
    const double su = (k == 1 || k == 2) ? u : 1 - u, sv = (k >= 2) ? v : 1 - v;
    return su * sv;
}

// Four weights adding up to exactly 32 in the proportions of share.
std::array<uint8_t, 4> weights_of(const std::array<double, 4>& share) {
    const double total = share[0] + share[1] + share[2] + share[3];
    std::array<uint8_t, 4> w{};
    std::array<double, 4> rest{};
    int given = 0;
    for (int k = 0; k < 4; ++k) {
        const double exact = 32 * share[k] / total;
        w[k] = static_cast<uint8_t>(exact);
        rest[k] = exact - w[k];
        given += w[k];
    }
    for (; given < 32; ++given) {
        const int k = static_cast<int>(std::max_element(rest.begin(), rest.end()) - rest.begin());
        ++w[k], rest[k] = -1;
    }
    return w;
}

void make_mask(int variation, int pattern_bits, TileSetData* data) {
    const int index = variation * 16 + pattern_bits;
    constexpr double kSharpness[4] = {1, 2.5, 2, 6};
    std::array<double, 4> mean{};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            double u = (x + 0.5) / kSide, v = (y + 0.5) / kSide;
            if (variation == 2) {  // ragged inside, exact at the border so neighbours still meet
                const double inside = 16 * u * (1 - u) * v * (1 - v);
                u = std::clamp(u + 0.35 * inside * (tile_noise(x, y, 6, 77) - 0.5), 0.0, 1.0);
                v = std::clamp(v + 0.35 * inside * (tile_noise(x, y, 6, 78) - 0.5), 0.0, 1.0);
            }
            std::array<double, 4> share;
            for (int k = 0; k < 4; ++k) share[k] = std::pow(bilinear(k, u, v), kSharpness[variation]) + 1e-9;
            const auto w = weights_of(share);
            for (int k = 0; k < 4; ++k) {
                data->mask[index][k * 576 + y * kSide + x] = w[k];
                mean[k] += w[k];
            }
        }
    data->mask_weights[index] = weights_of(mean);
}

std::unique_ptr<TileSetData> demo_tile_set() {
    auto data = std::make_unique<TileSetData>();
    for (int set = 0; set < 8; ++set)
        for (int value = 0; value < 8; ++value) {
            const int index = set * 8 + value;
            const Rgb base = climate(set, value, kTerrain[value]);
            data->texture_colour[index] = store(&data->texture[index], [&](int x, int y) {
                return base * pattern(value, x, y, uint32_t(100 + value));
            });
        }
    constexpr Rgb kRim[4] = {{34, 30, 28}, {40, 26, 14}, {52, 44, 26}, {36, 46, 58}};
    for (int group = 0; group < 4; ++group)
        for (int bits = 0; bits < 16; ++bits) {
            const int index = group * 16 + bits;
            data->replacement_colour[index] = store(&data->replacement[index], [&](int x, int y) {
                double near_terrain = 0;
                for (int k = 0; k < 4; ++k)
                    if ((bits >> k & 1) == 0) near_terrain += bilinear(k, (x + 0.5) / kSide, (y + 0.5) / kSide);
                const double dark = pattern(kChasm, x, y, 300);
                return mix(kTerrain[kChasm] * dark, kRim[group] * (0.8 + 0.4 * dark), std::pow(near_terrain, 1.5));
            });
        }
    for (int variation = 0; variation < 4; ++variation)
        for (int bits = 0; bits < 16; ++bits) make_mask(variation, bits, data.get());
    constexpr Rgb kCorner[4] = {{63, 8, 8}, {8, 63, 8}, {16, 16, 63}, {63, 63, 0}};
    for (int variation = 0; variation < 4; ++variation) {
        const auto& mask = data->mask[variation * 16];
        store(&data->mask_pixmap[variation], [&](int x, int y) {
            Rgb c{0, 0, 0};
            for (int k = 0; k < 4; ++k) c = c + kCorner[k] * (mask[k * 576 + y * kSide + x] / 32.0);
            return c;
        });
    }
    return data;
}

void fill_blend_table() {
    for (int level = 0; level < LIGHT_LEVELS; ++level) {
        const uint32_t l = static_cast<uint32_t>(std::min(level, 32));
        for (int c = 0; c < 256; ++c)
            light_rgb[level * 256 + c] =
                (pal_blue[c] >> 1) * l | ((pal_red[c] >> 1) * l) << 10 | ((pal_green[c] >> 1) * l) << 22;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: mktiles demo.pal outdir\n");
        return 1;
    }
    if (PaletteStuff_Load(argv[1]) != 1) return 1;
    const std::string dir = argv[2];
    fill_blend_table();
    const std::string pal = dir + "/tiles.pal", til = dir + "/demo.til";
    if (PaletteStuff_Save(pal.c_str()) != 0) {
        std::printf("mktiles: cannot write %s\n", pal.c_str());
        return 1;
    }
    if (!tile_file_write(til.c_str(), *demo_tile_set())) {
        std::perror(til.c_str());
        return 1;
    }
    return 0;
}
