// SPDX-License-Identifier: Zlib
// The vector pixel kernels of lib/light against the scalar reference, on
// noise tables and random content.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "lib/light/light.h"
#include "lib/light/light_private.h"
#include "lib/palette/palette.h"
#include "tests/light/light_fixture.h"

namespace {

using light_private::PixelPaths;

// Feeds the same input to the blend4, light24 and gradient kernels of the vector and the scalar
// set and demands identical output bytes. SetUp fetches the vector set, and where there is one
// fills the global palette tables with noise and builds the helpers, which both sets then share. A
// new fixture object is made for each test and its generator has a fixed seed, so the case number
// in a failure message points at repeatable input.
class PixelPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vector_ = light_private::vector_pixel_paths();
        // GTEST_SKIP returns from SetUp, so neither the tables nor the test body are touched. The
        // blend4 pointer stands for the whole set.
        if (!vector_.blend4) GTEST_SKIP() << "no vector kernels here (processor or MORVIT_CPU=baseline)";
        light_tables::random(21);
        BuildLightHelpers();
    }
    template <size_t N>
    std::array<uint8_t, N> random_bytes(unsigned modulo = 256) {
        std::array<uint8_t, N> bytes;
        for (auto& b : bytes) b = static_cast<uint8_t>(rng_() % modulo);
        return bytes;
    }
    // Mostly anywhere in lo..hi, sometimes at either end.
    int value_in(int lo, int hi) {
        switch (rng_() % 4) {
            case 0:
                return lo;
            case 1:
                return hi;
            default:
                return lo + static_cast<int>(rng_() % static_cast<unsigned>(hi - lo + 1));
        }
    }

    const PixelPaths scalar_ = light_private::scalar_pixel_paths();
    PixelPaths vector_{};
    std::mt19937 rng_{22};
};

TEST_F(PixelPathsTest, Blend4MatchesTheScalarReference) {
    for (int n = 0; n < 50; ++n) {
        const auto weights = random_bytes<4 * TILE_PIXELS>(LIGHT_LEVELS);
        const auto textures = random_bytes<4 * TILE_PIXELS>();
        const uint8_t* t = textures.data();
        std::array<uint8_t, TILE_PIXELS> want{}, got{};
        scalar_.blend4(want.data(), weights.data(), t, t + TILE_PIXELS, t + 2 * TILE_PIXELS, t + 3 * TILE_PIXELS);
        vector_.blend4(got.data(), weights.data(), t, t + TILE_PIXELS, t + 2 * TILE_PIXELS, t + 3 * TILE_PIXELS);
        ASSERT_EQ(got, want) << "case " << n;
    }
}

// Tiles whose rows run from any left light pair to any right one, as
// Tile_Light24 walks them.
TEST_F(PixelPathsTest, Light24MatchesTheScalarReference) {
    constexpr int kMaxPosition = 32 * 127;
    for (int n = 0; n < 200; ++n) {
        light_private::LightRow rows[TILE_SIZE];
        for (auto& row : rows) {
            row.p = value_in(0, kMaxPosition), row.q = value_in(0, kMaxPosition);
            // Division truncates toward zero, so p + i * step_p for i up to TILE_SIZE never passes
            // the drawn right end and stays within 0..4064.
            row.step_p = (value_in(0, kMaxPosition) - row.p) / TILE_SIZE;
            row.step_q = (value_in(0, kMaxPosition) - row.q) / TILE_SIZE;
        }
        auto want = random_bytes<TILE_PIXELS>();
        // The kernel gets no separate source, so both must start from the same destination bytes.
        auto got = want;
        scalar_.light24(want.data(), rows);
        vector_.light24(got.data(), rows);
        ASSERT_EQ(got, want) << "case " << n;
    }
}

// Blocks of both splits for any corner levels, into a destination wider than the block.
TEST_F(PixelPathsTest, GradientMatchesTheScalarReference) {
    constexpr int kMaxLevel = 64 * 256, kPitch = 40;
    for (int n = 0; n < 200; ++n) {
        int corner[4];
        for (int& c : corner) c = value_in(0, kMaxLevel);
        const int across = corner[2] - corner[3], along = corner[1] - corner[0];
        const auto src = random_bytes<LIGHT_BLOCK_SIZE * LIGHT_BLOCK_SIZE>();
        for (const bool anti : {false, true}) {
            light_private::GradientRow rows[LIGHT_BLOCK_SIZE];
            for (int y = 0; y < LIGHT_BLOCK_SIZE; ++y) {
                // Levels are scaled by 32: with corner[0] = 256, corner[3] = 512 and y = 4 this
                // gives 32 * 384 + 256 * 4 = 13312.
                const int level = 32 * (corner[0] + 128) + (corner[3] - corner[0]) * y;
                rows[y] = anti ? light_private::GradientRow{level, LIGHT_BLOCK_SIZE - y, along, across}
                               : light_private::GradientRow{level, y, across, along};
            }
            // Both start at zero and are compared over the full pitch, so a stray non-zero byte
            // beside the block fails too.
            std::array<uint8_t, kPitch * LIGHT_BLOCK_SIZE> want{}, got{};
            scalar_.gradient(want.data(), kPitch, src.data(), rows);
            vector_.gradient(got.data(), kPitch, src.data(), rows);
            ASSERT_EQ(got, want) << "case " << n << (anti ? ", anti" : "");
        }
    }
}

}  // namespace
