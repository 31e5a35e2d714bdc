// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "lib/light/light.h"
#include "lib/palette/palette.h"
#include "tests/light/light_fixture.h"

namespace {

using Tile = std::array<uint8_t, TILE_PIXELS>;

// Each pixel takes one draw from the caller's generator, so the tiles depend on the seed and on
// every draw made before. Adding or reordering calls changes all later data of the test.
Tile random_tile(std::mt19937& rng) {
    Tile t;
    for (auto& v : t) v = static_cast<uint8_t>(rng());
    return t;
}

// Shade rows that reveal the level: colour c at level v becomes v + 128 (c & 1).
void probe_shade_table() {
    // Bit 7 carries the low bit of the source colour and the lower seven bits the level, which
    // holds while v is below 128. Colour 3 at level 32 becomes 160: 160 & 127 is 32 and 160 >> 7
    // is 1.
    for (int v = 0; v < SHADE_LEVELS; ++v)
        for (int c = 0; c < 256; ++c) shade_table[v][c] = static_cast<uint8_t>(v + 128 * (c & 1));
}

// A tile of alternating colours 0 and 1, to read probe levels from.
Tile checker_tile() {
    // The row number is added so that odd rows start with the other colour. Pixel 24, the first of
    // row 1, gives (1 + 24) & 1 = 1, while pixel 0 gives 0.
    Tile t;
    for (int i = 0; i < TILE_PIXELS; ++i) t[i] = static_cast<uint8_t>((i / TILE_SIZE + i) & 1);
    return t;
}

// C++ division truncates toward zero, so negative values need their own branch to round down: -1
// gives -((1 + 31) / 32) = -1, and -33 gives -2.
int floor_div32(int n) { return n >= 0 ? n / 32 : -((-n + 31) / 32); }
// Truncates toward zero, unlike floor_div32: -32 / 24 is -1, not -2. The interpolation steps
// depend on this rounding.
int d24(int n) { return n / 24; }

// Tile_Light24 written out with multiplications and divisions.
Tile light24_reference(const uint8_t* k, Tile tile) {
    // The eight bytes are four (P, Q) pairs going clockwise: top left, top right, bottom right,
    // bottom left.
    const int p0 = k[0], q0 = k[1], p1 = k[2], q1 = k[3], p2 = k[4], q2 = k[5], p3 = k[6], q3 = k[7];
    // Steps per row down the left edge (sP, sQ) and the right edge (tP, tQ), in 32nds. A left edge
    // from 0 to 96 steps by 32 * 96 / 24 = 128, which is 4 whole units a row.
    const int sP = d24(32 * (p3 - p0)), sQ = d24(32 * (q3 - q0)), tP = d24(32 * (p2 - p1)), tQ = d24(32 * (q2 - q1));
    for (int r = 0; r < 24; ++r) {
        const int PL = 32 * p0 + r * sP, QL = 32 * q0 + r * sQ, PR = 32 * p1 + r * tP, QR = 32 * q1 + r * tQ;
        // The horizontal step comes from this row's own two ends and is truncated again, so x
        // never passes the right end. A fall from 127 to 0 steps by -169 and stands at 4064 - 23 *
        // 169 = 177 in the last column.
        const int hP = d24(PR - PL), hQ = d24(QR - QL);
        for (int x = 0; x < 24; ++x) {
            const int P = floor_div32(PL + x * hP), Q = floor_div32(QL + x * hQ);
            uint8_t& v = tile[r * 24 + x];
            // Two lookups: the pair picks a level, with Q as the row and P as the column, and the
            // level picks the shade row for the pixel's old colour. The tile is both source and
            // destination.
            v = shade_table[gradient_table[Q][P]][v];
        }
    }
    return tile;
}

// Level at (x, y) of a 32 by 32 block with corners a top left, b top right, c bottom right and d
// bottom left. Each split makes two flat triangles, whose formulas agree on the shared diagonal,
// so the side that takes the diagonal doesn't matter.
int gradient_level(bool anti, int x, int y, int a, int b, int c, int d) {
    // Corners are levels times 256 and distances run to 32, so a whole level is 8192, hence the
    // shift by 13. The 128 adds half a level, 32 * 128 = 4096, for rounding to nearest.
    const int A = 32 * (a + 128);
    if (!anti) return (x >= y ? A + (c - a) * y + (b - a) * (x - y) : A + (d - a) * y + (c - d) * x) >> 13;
    return (x + y < 32 ? A + (d - a) * y + (b - a) * x
                       : A + (d - a) * y + (b - a) * (32 - y) + (c - d) * (x + y - 32)) >>
           13;
}

// Eight columns wider than the block, which leaves a strip at the right of every row where a stray
// write can be seen.
constexpr int kPitch = 40;
constexpr uint8_t kGuard = 0xA5;

// Runs one gradient blit into a 32-row surface of pitch kPitch filled with kGuard.
std::vector<uint8_t> run_gradient(bool anti, const std::vector<uint8_t>& src, int a, int b, int c, int d) {
    std::vector<uint8_t> dst(32 * kPitch, kGuard);
    (anti ? Light_Gradient32Anti : Light_Gradient32)(dst.data(), kPitch, src.data(), a, b, c, d);
    return dst;
}

std::vector<uint8_t> checker_block() {
    std::vector<uint8_t> src(1024);
    for (int i = 0; i < 1024; ++i) src[i] = static_cast<uint8_t>((i / 32 + i) & 1);
    return src;
}

// The level a probe-shaded pixel shows, checking it kept its source colour's bit.
int level_at(const std::vector<uint8_t>& dst, const std::vector<uint8_t>& src, int x, int y) {
    // The destination advances by kPitch and the source by 32. The colour check is an EXPECT, so
    // the level is still returned after a mismatch.
    const uint8_t v = dst[y * kPitch + x];
    EXPECT_EQ(v >> 7, src[y * 32 + x] & 1) << x << "," << y;
    return v & 127;
}

TEST(BlendTest, OnePlaneAtLevel32ReproducesItsTexture) {
    light_tables::reproducing();
    std::mt19937 rng(1);
    const Tile t[4] = {random_tile(rng), random_tile(rng), random_tile(rng), random_tile(rng)};
    for (int k = 0; k < 4; ++k) {
        // The four weight planes lie one after another, TILE_PIXELS bytes each. Weight 0 adds
        // nothing here, because the reproducing table has zero entries at level 0.
        std::vector<uint8_t> weights(4 * TILE_PIXELS, 0);
        std::memset(&weights[k * TILE_PIXELS], 32, TILE_PIXELS);
        Tile out{};
        Tile_Blend4(out.data(), 24, weights.data(), t[0].data(), t[1].data(), t[2].data(), t[3].data());
        EXPECT_EQ(out, t[k]) << "plane " << k;
        uint8_t w[4] = {0, 0, 0, 0};
        w[k] = 32;
        const int colours[4] = {11, 77, 150, 254};
        EXPECT_EQ(Tile_BlendColour4(w, colours[0], colours[1], colours[2], colours[3]), colours[k]);
    }
}

TEST(BlendTest, SumsFourPackedEntriesWithWrappingAndWritesExactly576Pixels) {
    light_tables::random(2);
    std::mt19937 rng(3);
    const Tile t[4] = {random_tile(rng), random_tile(rng), random_tile(rng), random_tile(rng)};
    std::vector<uint8_t> weights(4 * TILE_PIXELS);
    // Weights stay in 0..63, so the highest light_rgb entry read is 63 * 256 + 255 = 16383.
    for (auto& w : weights) w = static_cast<uint8_t>(rng() % 64);
    std::vector<uint8_t> out(TILE_PIXELS + 16, kGuard);
    // The second argument is 0 here and 24 in the test above, yet both expect the 576 pixels
    // without gaps.
    Tile_Blend4(out.data(), 0, weights.data(), t[0].data(), t[1].data(), t[2].data(), t[3].data());
    for (int i = 0; i < TILE_PIXELS; ++i) {
        // Unsigned addition wraps modulo 2^32, which noise entries often cause. The carries
        // between packed channels must come out the same in the blend.
        uint32_t sum = 0;
        for (int k = 0; k < 4; ++k) sum += light_rgb[weights[k * TILE_PIXELS + i] * 256 + t[k][i]];
        ASSERT_EQ(out[i], light_tables::index_of(sum)) << i;
    }
    for (int i = TILE_PIXELS; i < TILE_PIXELS + 16; ++i) EXPECT_EQ(out[i], kGuard);

    const uint8_t w[4] = {63, 0, 17, 40};
    // Weight 0 still has to add its entry, since row 0 of the noise table isn't zero.
    const uint32_t sum =
        light_rgb[63 * 256 + 200] + light_rgb[0 * 256 + 1] + light_rgb[17 * 256 + 255] + light_rgb[40 * 256 + 9];
    EXPECT_EQ(Tile_BlendColour4(w, 200, 1, 255, 9), light_tables::index_of(sum));
}

class Light24Test : public testing::Test {
protected:
    // The tests overwrite entries of gradient_table, so the helpers are built again before each
    // one. light_tables::random leaves that table alone and can follow.
    void SetUp() override { BuildLightHelpers(); }
};

TEST_F(Light24Test, Level32WritesNothing) {
    light_tables::random(4);  // row 32 is not the identity: any write would show
    std::mt19937 rng(5);
    const Tile before = random_tile(rng);
    Tile tile = before;
    const uint8_t corners[8] = {64, 64, 64, 64, 64, 64, 64, 64};
    // The test is only meaningful if these corners lead to level 32, so this is checked first.
    ASSERT_EQ(gradient_table[64][64], 32);
    Tile_Light24(corners, tile.data());
    EXPECT_EQ(tile, before);
}

TEST_F(Light24Test, UniformPairsShadeEveryPixelAtGradientTableQRowPColumn) {
    light_tables::random(6);
    // Different levels at the two mirrored places make a swap of P and Q visible: 17 is expected,
    // 40 would mean the indexes were exchanged.
    gradient_table[20][10] = 17;
    gradient_table[10][20] = 40;
    std::mt19937 rng(7);
    const Tile before = random_tile(rng);
    Tile tile = before;
    const uint8_t corners[8] = {10, 20, 10, 20, 10, 20, 10, 20};
    Tile_Light24(corners, tile.data());
    for (int i = 0; i < TILE_PIXELS; ++i) ASSERT_EQ(tile[i], shade_table[17][before[i]]) << i;
}

TEST_F(Light24Test, RowZeroStepsByFourFromTheTopLeftCorner) {
    probe_shade_table();
    // The level depends on P alone and wraps at 64. P rises by 4 a pixel, so x = 15 shows 60 and x
    // = 16 shows 0 again.
    for (auto& row : gradient_table)
        for (int p = 0; p < 128; ++p) row[p] = static_cast<uint8_t>(p & 63);
    Tile tile = checker_tile();
    const uint8_t corners[8] = {0, 0, 96, 0, 96, 0, 96, 0};
    Tile_Light24(corners, tile.data());
    for (int x = 0; x < 24; ++x) EXPECT_EQ(tile[x] & 127, (4 * x) & 63) << x;
    EXPECT_EQ(tile, light24_reference(corners, checker_tile()));
}

TEST_F(Light24Test, MatchesTheInterpolationFormulaForAnyCorners) {
    light_tables::random(8);
    std::mt19937 rng(9);
    for (auto& row : gradient_table)
        for (int p = 0; p < 128; ++p) row[p] = static_cast<uint8_t>(rng() % 65);
    const uint8_t fixed[][8] = {
        {127, 127, 0, 0, 127, 0, 0, 127},  // steepest falls and rises
        {0, 0, 0, 0, 0, 0, 0, 1},          // one fraction step
        {5, 90, 120, 3, 7, 60, 127, 0},
    };
    // A failed ASSERT leaves only this lambda, so the remaining corner sets are still tried.
    auto check = [&](const uint8_t* corners) {
        const Tile before = random_tile(rng);
        Tile tile = before;
        Tile_Light24(corners, tile.data());
        ASSERT_EQ(tile, light24_reference(corners, before));
    };
    for (const auto& corners : fixed) check(corners);
    for (int n = 0; n < 300; ++n) {
        uint8_t corners[8];
        for (auto& v : corners) v = static_cast<uint8_t>(rng() % 128);
        check(corners);
    }
}

TEST(GradientTest, CornerLevels) {
    probe_shade_table();
    const auto src = checker_block();
    for (bool anti : {false, true}) {
        auto dst = run_gradient(anti, src, 32 * 256, 32 * 256, 32 * 256, 32 * 256);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) ASSERT_EQ(level_at(dst, src, x, y), 32) << anti;
    }
    // The far corner lies at step 32, one past the last pixel. At step 31 the sum is 4096 + 31 *
    // 16384 = 512000, and shifted by 13 that is 62, not 64.
    const auto dst = run_gradient(false, src, 0, 64 * 256, 64 * 256, 64 * 256);
    EXPECT_EQ(level_at(dst, src, 0, 0), 0);
    EXPECT_EQ(level_at(dst, src, 31, 31), 62);
    EXPECT_EQ(level_at(dst, src, 31, 0), 62);
    const auto top = run_gradient(true, src, 64 * 256, 64 * 256, 64 * 256, 0);
    EXPECT_EQ(level_at(top, src, 0, 0), 64);
    EXPECT_EQ(level_at(top, src, 0, 31), 2);
}

TEST(GradientTest, BothSplitsMatchTheirPlanesAndStayInsideTheBlock) {
    light_tables::random(10);
    std::mt19937 rng(11);
    std::vector<uint8_t> src(1024);
    for (auto& v : src) v = static_cast<uint8_t>(rng());
    const int fixed[][4] = {
        {0, 64 * 256, 64 * 256, 64 * 256}, {64 * 256, 0, 64 * 256, 0}, {0, 0, 0, 64 * 256}, {12345, 77, 16384, 9000}};
    auto check = [&](const int* k) {
        for (bool anti : {false, true}) {
            const auto dst = run_gradient(anti, src, k[0], k[1], k[2], k[3]);
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const int level = gradient_level(anti, x, y, k[0], k[1], k[2], k[3]);
                    ASSERT_EQ(dst[y * kPitch + x], shade_table[level][src[y * 32 + x]]) << anti << " " << x << "," << y;
                }
                for (int x = 32; x < kPitch; ++x) ASSERT_EQ(dst[y * kPitch + x], kGuard);
            }
        }
    };
    for (const auto& k : fixed) check(k);
    for (int n = 0; n < 200; ++n) {
        int k[4];
        // The + 1 makes 64 * 256 itself, the full level, a possible corner.
        for (auto& v : k) v = static_cast<int>(rng() % (64 * 256 + 1));
        check(k);
    }
}

TEST(GradientTest, SplitsAgreeForEqualCornersAndDifferOnTheDiagonalsOtherwise) {
    light_tables::random(12);
    std::mt19937 rng(13);
    std::vector<uint8_t> src(1024);
    for (auto& v : src) v = static_cast<uint8_t>(rng());
    // With equal corners all differences are zero and the split can't matter. Corner 1000 gives
    // (1000 + 128) >> 8 = level 4 throughout.
    for (int level : {0, 1000, 32 * 256, 64 * 256})
        EXPECT_EQ(run_gradient(false, src, level, level, level, level),
                  run_gradient(true, src, level, level, level, level));
    probe_shade_table();
    const auto flat = checker_block();
    const auto main = run_gradient(false, flat, 0, 64 * 256, 64 * 256, 64 * 256);
    const auto anti = run_gradient(true, flat, 0, 64 * 256, 64 * 256, 64 * 256);
    EXPECT_NE(main, anti);
    // On the main diagonal one split climbs straight toward c, 2 levels a pixel, while the other
    // adds the b and d slopes, 4 a pixel. From x = 16 the second stays at 64, and at 0 both show
    // 0.
    for (int x = 1; x < 16; ++x) {
        EXPECT_EQ(level_at(main, flat, x, x), 2 * x);
        EXPECT_EQ(level_at(anti, flat, x, x), 4 * x);
    }
}

}  // namespace
