// SPDX-License-Identifier: Zlib
// The byte-coded fog loop: hidden pixels, merged spans and the opposite
// phase on the next row.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lib/blit/blit.h"

namespace {

using Vec = std::vector<unsigned char>;

// Byte codes: kind in bits 6-7, count in 0-5.
unsigned char fog_byte(int kind, int count) { return static_cast<unsigned char>(kind << 6 | count); }

TEST(FogBytes, HiddenPixelsMergedSpansAndTheOppositePhase) {
    alignas(16) std::array<unsigned char, 2 * 16> dest{};
    dest.fill(5);
    // Two rows 8 bytes apart: clear 3, dither 4 + dither 3, black 6 (kind 3 clear 2).
    const unsigned char buffer[] = {
        fog_byte(0, 3), fog_byte(1, 4), fog_byte(1, 3), fog_byte(2, 6), fog_byte(3, 2), 0, 0, 0,
        fog_byte(0, 3), fog_byte(1, 4), fog_byte(1, 3), fog_byte(2, 6), fog_byte(3, 2), 0, 0, 0,
    };
    // Skip 2 pixels, draw 12 of each row; destination rows 16 bytes apart.
    Blit_FogBytes(dest.data(), buffer, 2, 12, 2, 4, 8, 0);
    // Visible pixels 2..13 of the code row: 2 = clear, 3..9 = dither, 10..13 = black.
    // Row 0, parity 0: dither blackens odd addresses (dest is 16-aligned).
    const Vec row0(dest.begin(), dest.begin() + 16), row1(dest.begin() + 16, dest.end());
    EXPECT_EQ(row0, (Vec{5, 0, 5, 0, 5, 0, 5, 0, 0, 0, 0, 0, 5, 5, 5, 5}));
    EXPECT_EQ(row1, (Vec{5, 5, 0, 5, 0, 5, 0, 5, 0, 0, 0, 0, 5, 5, 5, 5}));
}

}  // namespace
