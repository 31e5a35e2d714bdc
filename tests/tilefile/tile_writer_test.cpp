// SPDX-License-Identifier: Zlib
// The tile file writer that builds the tests' inputs, against offsets worked
// out by hand: the header, texture records value-major (each a colour byte
// and 576 pixels), replacements and masks in index order (masks after their
// four weights), the mask pictures last; and writing the file out.
#include "tools/datagen/tilefile/tile_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/pc/temp_dir_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kFileSize = 223880;

// Marks the first and last byte of the blocks the offsets below look at.
std::unique_ptr<TileSetData> marked_data() {
    auto data = std::make_unique<TileSetData>();
    data->texture_colour[1] = 0x11;  // set 0, value 1
    data->texture[1].front() = 0x12;
    data->texture_colour[8] = 0x21;  // set 1, value 0
    data->texture[8].back() = 0x22;
    data->texture_colour[63] = 0x31;  // set 7, value 7
    data->texture[63].back() = 0x32;
    data->replacement_colour[5] = 0x41;
    data->replacement[5].back() = 0x42;
    data->mask_weights[2] = {0x51, 0x52, 0x53, 0x54};
    data->mask[2].back() = 0x55;
    data->mask_pixmap[3].front() = 0x61;
    data->mask_pixmap[3].back() = 0x62;
    return data;
}

struct Marked {
    size_t offset;
    uint8_t value;
};

// Records of 577 bytes from 8; replacements from 36936; masks of 2308 bytes
// from 73864; mask pictures of 576 bytes from 221576.
constexpr Marked kMarks[] = {
    // set 1, value 0: record 1
    {8 + 1 * 577, 0x21},
    {8 + 1 * 577 + 576, 0x22},
    // set 0, value 1: record 8
    {8 + 8 * 577, 0x11},
    {8 + 8 * 577 + 1, 0x12},
    // set 7, value 7: the last record
    {8 + 63 * 577, 0x31},
    {8 + 63 * 577 + 576, 0x32},
    // replacement 5
    {36936 + 5 * 577, 0x41},
    {36936 + 5 * 577 + 576, 0x42},
    // mask 2: its weights, then its last weight byte
    {73864 + 2 * 2308, 0x51},
    {73864 + 2 * 2308 + 1, 0x52},
    {73864 + 2 * 2308 + 2, 0x53},
    {73864 + 2 * 2308 + 3, 0x54},
    {73864 + 2 * 2308 + 4 + 2303, 0x55},
    // mask picture 3, ending the file
    {221576 + 3 * 576, 0x61},
    {221576 + 3 * 576 + 575, 0x62},
};

TEST(TileWriter, BlocksSitAtTheirFileOffsets) {
    const Bytes file = tile_file_bytes(*marked_data());
    ASSERT_EQ(file.size(), kFileSize);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{'T', 'I', 'L', 'E', 0x20, 0x02, 0, 0}));
    size_t nonzero = 0;
    for (uint8_t byte : file) nonzero += byte != 0;
    EXPECT_EQ(nonzero, 4 + 2 + std::size(kMarks));  // the magic, the version's 0x20 and 0x02, the marks
    for (const Marked& mark : kMarks) EXPECT_EQ(file[mark.offset], mark.value) << mark.offset;
}

TEST(TileWriter, VersionIsWrittenLittleEndian) {
    const Bytes file = tile_file_bytes(TileSetData{}, 0x12345678);
    EXPECT_EQ(Bytes(file.begin() + 4, file.begin() + 8), (Bytes{0x78, 0x56, 0x34, 0x12}));
}

class TileWriterFile : public TempDirTest {};

TEST_F(TileWriterFile, WriteStoresTheBytesOrFailsWithErrno) {
    const auto data = marked_data();
    ASSERT_TRUE(tile_file_write("set.til", *data));
    const std::string written = read_file("set.til");
    EXPECT_EQ(Bytes(written.begin(), written.end()), tile_file_bytes(*data));
    errno = 0;
    EXPECT_FALSE(tile_file_write("missing/set.til", *data));
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
