// SPDX-License-Identifier: Zlib
// The sprite file encoder that builds the tests' inputs, against bytes worked
// out by hand: image blocks (row offsets, transparent counts, plain and
// remapped runs, end-of-row codes, long stretches split), whole files with
// and without hot spots, and writing them out.
#include "tools/datagen/spritefile/sprite_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/pc/temp_dir_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kT = SPRITE_PIXEL_TRANSPARENT;
// Or-ed into a colour: 9 | kR is colour 9 in a remapped run, expected in the block as run code
// 0x81 (0x80 plus a length of 1) and then 9.
constexpr int kR = SPRITE_PIXEL_REMAPPED;

// The parentheses pick the constructor that takes a count and a value; braces would ask for a list
// of two elements.
std::vector<int> repeated(int count, int pixel) { return std::vector<int>(static_cast<size_t>(count), pixel); }

std::vector<int> joined(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Taking first by value keeps constants such as kHeaderAndImages unchanged.
Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct ImageCase {
    const char* name;
    std::vector<int> pixels;
    int width, height;
    Bytes block;
};

TEST(SpriteEncoder, ImageBlocksHoldRowOffsetsThenEachRowsGroups) {
    // A block opens with one 16-bit little-endian offset per row, counted from the start of the
    // block. With two rows the offsets fill bytes 0 to 3, row 0 takes bytes 4 to 6, and row 1
    // starts at 7. A gap of 299 is written as 255, an empty run, then 44.
    const ImageCase cases[] = {
        {"gap then a plain run to the edge", {kT, 5, 6}, 3, 1, {2, 0, 1, 2, 5, 6}},
        {"trailing transparency ends the row", {7, kT, kT}, 3, 1, {2, 0, 0, 1, 7, 0, 0x80}},
        {"transparent row", {kT, kT}, 2, 1, {2, 0, 0, 0x80}},
        {"remapped and plain runs apart", {9 | kR, 4, 3 | kR}, 3, 1, {2, 0, 0, 0x81, 9, 0, 1, 4, 0, 0x81, 3}},
        {"offsets of two rows", {3, kT}, 1, 2, {4, 0, 7, 0, 0, 1, 3, 0, 0x80}},
        {"gap of 255 in one count", joined(repeated(255, kT), {8}), 256, 1, {2, 0, 255, 1, 8}},
        {"gap over 255 carried by an empty run", joined(repeated(299, kT), {8}), 300, 1, {2, 0, 255, 0, 44, 1, 8}},
        {"run over 127 split", repeated(130, 1), 130, 1,
         joined(joined({2, 0, 0, 127}, Bytes(127, 1)), {0, 3, 1, 1, 1})},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpriteEncoder_EncodeImage(c.pixels, c.width, c.height), c.block);
    }
}

SPRITE_FILE_LAYOUT two_rotations() {
    SPRITE_FILE_LAYOUT layout;
    layout.fsize = 1;
    layout.rsize = 2;
    layout.xsize = 3;
    layout.ysize = -4;  // stored as given
    layout.images = {{0xA1, 0xA2}, {0xB1}};
    return layout;
}

// The four sizes are 32-bit little-endian, so a ysize of -4 ends up as FC FF FF FF. The size table
// has 16 bits per image, here 2 and 1.
const Bytes kHeaderAndImages = {'R', 'S', 'P', 'R', 0x00, 0x01, 0,    0,    1, 0, 0, 0, 2,    0,    0,   0,
                                3,   0,   0,   0,   0xFC, 0xFF, 0xFF, 0xFF, 2, 0, 1, 0, 0xA1, 0xA2, 0xB1};

TEST(SpriteEncoder, FilesHoldTheHeaderSizeTableAndImagesThenTheHotSpots) {
    SPRITE_FILE_LAYOUT layout = two_rotations();
    EXPECT_EQ(SpriteEncoder_BuildFile(layout), kHeaderAndImages);

    // With the flag set, hsize follows the images as four bytes, then the hot spot bytes
    // unchanged.
    layout.write_hotspots = true;
    layout.hsize = 1;
    layout.hotspots = {1, 2, 0, 3, 4, 1};
    EXPECT_EQ(SpriteEncoder_BuildFile(layout), joined(kHeaderAndImages, {1, 0, 0, 0, 1, 2, 0, 3, 4, 1}));
}

class SpriteEncoderFile : public TempDirTest {};

TEST_F(SpriteEncoderFile, WriteBytesWritesThemAllOrReportsFailure) {
    ASSERT_TRUE(SpriteEncoder_WriteBytes("two.spr", kHeaderAndImages));
    const std::string written = read_file("two.spr");
    EXPECT_EQ(Bytes(written.begin(), written.end()), kHeaderAndImages);
    // The parent folder does not exist, so the file cannot be opened.
    EXPECT_FALSE(SpriteEncoder_WriteBytes("missing/two.spr", kHeaderAndImages));
}

}  // namespace
