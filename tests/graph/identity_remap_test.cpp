// SPDX-License-Identifier: Zlib
// The identity remap table: aligned for the remapping loops, and a frame
// drawn through it shows its stored colours, remapped runs and plain alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lib/graph/graph.h"
#include "tests/graph/bitmap_fixture.h"
#include "tests/graph/rlepixmap_fixture.h"

namespace {

using graph_test::TestBitmap;

constexpr int kWidth = 20, kHeight = 6;
constexpr unsigned char kBackground = 7;

TEST(IdentityRemap, IsAlignedAndMapsEveryColourToItself) {
    const unsigned char* table = Graph_IdentityRemap();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % 256, 0u);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(table[c], c) << "colour " << c;
}

TEST(IdentityRemap, FrameDrawnThroughItEqualsItsPixels) {
    // Colours 1..255 over the frame, a transparent diagonal, and every other
    // run remapped.
    std::vector<unsigned char> pixels(kWidth * kHeight);
    std::vector<bool> remapped(pixels.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y * kWidth + x);
            pixels[i] = x == y ? 0 : static_cast<unsigned char>(1 + (i * 37) % 255);
            remapped[i] = (x / 3) % 2 == 1;
        }
    const std::vector<unsigned char> frame = rle_test::encode(pixels, remapped, kWidth, kHeight);

    TestBitmap dest(kWidth, kHeight, kBackground);
    Bitmap_DrawRlePixmap(&dest.bitmap, nullptr, nullptr, 0, 0, frame.data(), kWidth, kHeight, Graph_IdentityRemap());
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(dest.pixels[i], pixels[i] == 0 ? kBackground : pixels[i]) << "pixel " << i;
}

}  // namespace
