// SPDX-License-Identifier: Zlib
// The inner loops against a byte-by-byte reference: widths around the
// eight-byte steps, positive and negative skips, zero widths.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "lib/blit/blit.h"
#include "lib/blit/blit_private.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A buffer with guard bytes around a pitch x rows area.
struct Area {
    // Guard bytes lie on each side of the area. The tests compare or count the whole vector, so a
    // write up to 16 bytes before or after the area shows up as a difference.
    static constexpr int kGuard = 16;
    int pitch, rows;
    Bytes bytes;
    Area(int pitch_, int rows_, unsigned char fill)
        : pitch(pitch_), rows(rows_), bytes(static_cast<size_t>(pitch_ * rows_ + 2 * kGuard), fill) {}
    // Nothing is range-checked. Coordinates map straight to an offset past the leading guard, so
    // with pitch 16 at(1, 2) is byte 16 + 32 + 1 = 49.
    unsigned char* at(int x, int y) { return bytes.data() + kGuard + y * pitch + x; }
};

// Zero is the transparent pixel, so its share is set explicitly: 0 gives no zeros and 100 gives
// nothing else. Other bytes fall in 1 to 255 and cost a second draw, so changing a percentage also
// changes all data drawn later from the same generator.
Bytes random_bytes(std::mt19937& rng, size_t count, int zero_percent) {
    Bytes out(count);
    for (auto& b : out)
        b = (static_cast<int>(rng() % 100) < zero_percent) ? 0 : static_cast<unsigned char>(1 + rng() % 255);
    return out;
}

TEST(Blit, FillWritesTheLowByteAndHonoursTheSkip) {
    for (int width : {0, 1, 3, 4, 5, 8, 13}) {
        SCOPED_TRACE(width);
        Area area(16, 3, 7);
        // The skip is added after a row's last pixel. At width 13 a row covers columns 1 to 13,
        // and a skip of 3 lands on column 1 of the next row.
        Blit_Fill(area.at(1, 0), 16 - width, width, 3, 0x1AB);
        Area expected(16, 3, 7);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) *expected.at(1 + x, y) = 0xAB;
        EXPECT_EQ(area.bytes, expected.bytes);
    }
    Area contiguous(8, 4, 0);  // skip 0: rows follow each other
    Blit_Fill(contiguous.at(0, 0), 0, 8, 4, 5);
    EXPECT_EQ(std::count(contiguous.bytes.begin(), contiguous.bytes.end(), 5), 32);
}

TEST(Blit, CopyWalksRowsUpwardsWithANegativeSkip) {
    Area src(5, 3, 0);
    // Values run 1 to 5, 11 to 15 and 21 to 25: all distinct and none zero, so a copied pixel
    // reveals its origin and can't pass for untouched destination.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) *src.at(x, y) = static_cast<unsigned char>(10 * y + x + 1);
    Area dest(6, 3, 0);
    // From the last source row upwards: skip -pitch - width.
    Blit_Copy(src.at(1, 2), dest.at(2, 0), -5 - 3, 6 - 3, 3, 3);
    // Destination row y comes from source row 2 - y, one column further left; row 0 therefore
    // holds 22, 23, 24 in columns 2 to 4.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            const unsigned char want = (x >= 2 && x < 5) ? *src.at(x - 1, 2 - y) : 0;
            EXPECT_EQ(*dest.at(x, y), want) << x << "," << y;
        }
    // Also covers the guards: of 18 + 32 = 50 bytes, exactly the 9 copied ones may be non-zero.
    EXPECT_EQ(std::count(dest.bytes.begin(), dest.bytes.end(), 0), static_cast<long>(dest.bytes.size()) - 9);
}

TEST(Blit, TransparentAndRemapMatchTheReference) {
    std::mt19937 rng(1234);
    // On a 256-byte boundary the table's address has a zero low byte, so adding a pixel value
    // never carries beyond it.
    alignas(256) std::array<unsigned char, 256> remap{};
    // The inverted table maps 255 to 0, so transparency has to be decided on the source pixel, not
    // on the remapped result.
    for (int i = 0; i < 256; ++i) remap[static_cast<size_t>(i)] = static_cast<unsigned char>(255 - i);
    for (int width = 0; width <= 41; ++width)
        for (int zero_percent : {0, 30, 90, 100}) {
            SCOPED_TRACE(std::to_string(width) + " " + std::to_string(zero_percent));
            const int pitch = 48, rows = 3;
            // Pixels are read from column 2 and written from column 1, so source and destination
            // differ in alignment. The widest row ends at column 42, inside the pitch of 48.
            const Bytes src = random_bytes(rng, static_cast<size_t>(pitch * rows), zero_percent);
            const Bytes background = random_bytes(rng, static_cast<size_t>(pitch * rows), 10);
            Bytes want_transparent = background, want_remap = background;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x) {
                    const unsigned char p = src[static_cast<size_t>(y * pitch + 2 + x)];
                    if (p) {
                        want_transparent[static_cast<size_t>(y * pitch + 1 + x)] = p;
                        want_remap[static_cast<size_t>(y * pitch + 1 + x)] = remap[p];
                    }
                }
            Bytes transparent = background, remapped = background;
            Blit_CopyTransparent(src.data() + 2, transparent.data() + 1, pitch - width, pitch - width, width, rows);
            Blit_CopyRemap(remapped.data() + 1, src.data() + 2, width, rows, pitch - width, pitch - width,
                           remap.data());
            ASSERT_EQ(transparent, want_transparent);
            ASSERT_EQ(remapped, want_remap);
        }
}

TEST(Blit, RemapTakesDestinationFirstAndSizesBeforeSkips) {
    alignas(256) std::array<unsigned char, 256> remap{};
    remap[1] = 11;
    remap[2] = 22;
    // The skips differ here, 2 for the destination and 1 for the source, so exchanging them
    // changes the result. The 9s are padding; their table entry is 0, which would show up among
    // the 5s if one were drawn.
    const std::array<unsigned char, 6> src{1, 0, 9, 2, 1, 9};  // pitch 3, width 2
    std::array<unsigned char, 8> dest{};
    dest.fill(5);
    Blit_CopyRemap(dest.data(), src.data(), 2, 2, 4 - 2, 3 - 2, remap.data());
    // The parentheses keep the commas of the braced list from splitting the macro's arguments.
    EXPECT_EQ(dest, (std::array<unsigned char, 8>{11, 5, 5, 5, 22, 11, 5, 5}));
}

// The vector table kernels against the scalar ones, the reference, on
// random rows of every width up to three vectors and a bit, in place too.
TEST(BlitTablePaths, VectorKernelsMatchTheScalarReference) {
    const blit_private::TablePaths vector = blit_private::vector_table_paths();
    if (!vector.remap_row) GTEST_SKIP() << "no vector kernels here (processor or MORVIT_CPU=baseline)";
    const blit_private::TablePaths scalar = blit_private::scalar_table_paths();
    std::mt19937 rng(14);
    alignas(256) std::array<unsigned char, 256> table;
    for (int width = 0; width <= 200; ++width) {
        for (auto& b : table) b = static_cast<unsigned char>(rng());
        // The extra byte lies past the row and is compared too, which catches a one-byte overrun.
        // It also keeps the vectors non-empty at width 0.
        const Bytes src = random_bytes(rng, static_cast<size_t>(width) + 1, 40);
        const Bytes dest = random_bytes(rng, static_cast<size_t>(width) + 1, 0);
        Bytes want = dest, got = dest;
        scalar.remap_row(want.data(), src.data(), width, table.data());
        vector.remap_row(got.data(), src.data(), width, table.data());
        EXPECT_EQ(got, want) << "remap, width " << width;
        scalar.lookup(want.data(), src.data(), width, table.data());
        vector.lookup(got.data(), src.data(), width, table.data());
        EXPECT_EQ(got, want) << "lookup, width " << width;
        // Works on the previous lookup's output, so a mismatch there can carry over into this
        // comparison.
        scalar.lookup(want.data(), want.data(), width, table.data());
        vector.lookup(got.data(), got.data(), width, table.data());
        EXPECT_EQ(got, want) << "lookup in place, width " << width;
    }
}

// A run-length image of random rows: transparent stretches, plain and
// remapped runs of 0 to 127 pixels (long ones often), touching runs, rows
// that end early and rows that reach the width without an end code.
Bytes random_rle_image(std::mt19937& rng, int width, int height) {
    Bytes image(2 * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        // Each row's start offset, counted from the image's first byte, goes low byte first: 300
        // is stored as 44, 1. Sixteen bits limit row starts to 65535.
        image[2 * row] = static_cast<unsigned char>(image.size());
        image[2 * row + 1] = static_cast<unsigned char>(image.size() >> 8);
        for (int column = 0; column < width;) {
            const int gap = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % 12);
            image.push_back(static_cast<unsigned char>(gap));
            column += gap;
            // The gap is already stored, so such a row ends on a gap code that reaches or passes
            // the width.
            if (column >= width) break;
            if (rng() % 16 == 0) {
                image.push_back(BLIT_RLE_END_OF_ROW);
                break;
            }
            // The run isn't clipped to the width, so its pixels may extend beyond the right edge.
            const int n = static_cast<int>(rng() % 4 == 0 ? rng() % 128 : rng() % 9);
            image.push_back(static_cast<unsigned char>(n | (rng() % 2 ? BLIT_RLE_REMAPPED : 0)));
            for (int k = 0; k < n; ++k) image.push_back(static_cast<unsigned char>(rng()));
            column += n;
        }
    }
    // Requests that spare capacity be dropped, so that a read past the last code would leave the
    // allocation.
    image.shrink_to_fit();
    return image;
}

// The vector run writers against the scalar ones, the reference, on random
// images at every clipping of a few widths, each row both written and shaded.
TEST(BlitRunWriters, VectorWritersMatchTheScalarReference) {
    const blit_private::RunWriters vector = blit_private::vector_run_writers();
    if (!vector.write) GTEST_SKIP() << "no vector writers here (processor or MORVIT_CPU=baseline)";
    const blit_private::RunWriters scalar = blit_private::scalar_run_writers();
    std::mt19937 rng(20);
    alignas(256) std::array<unsigned char, 256> table;
    for (auto& b : table) b = static_cast<unsigned char>(rng());
    for (int width : {1, 7, 64, 65, 200, 300}) {
        const int height = 12;
        const Bytes image = random_rle_image(rng, width, height);
        std::vector<unsigned char> memory(Blit_RunTableBytes(image.data(), width, height));
        const BLIT_RUN_TABLE* runs = Blit_BuildRunTable(memory.data(), image.data(), width, height);
        // Steps grow with the width: 1 and 7 get every pair, while at 300 hidden advances by 8 and
        // visible by 11.
        for (int hidden = 0; hidden < width; hidden += 1 + width / 40) {
            for (int visible = 1; hidden + visible <= width; visible += 1 + width / 30) {
                const int pitch = visible + 64;  // rows apart, with room for a vector past the last pixel
                const int first_row = hidden % 3, rows = height - first_row;
                const Bytes dest = random_bytes(rng, static_cast<size_t>(pitch) * rows, 0);
                // A pointer to member selects the field, so one body runs both writers, each on
                // fresh copies of dest.
                for (blit_private::RunWriter blit_private::RunWriters::*writer :
                     {&blit_private::RunWriters::write, &blit_private::RunWriters::shade}) {
                    Bytes want = dest, got = dest;
                    (scalar.*writer)(runs, first_row, rows, hidden, visible, want.data(), pitch, table.data());
                    (vector.*writer)(runs, first_row, rows, hidden, visible, got.data(), pitch, table.data());
                    ASSERT_EQ(got, want) << "width " << width << " hidden " << hidden << " visible " << visible;
                }
            }
        }
    }
}

// The vector fill against memset at every start within a vector and lengths
// around the vector steps, with guard bytes either side.
TEST(BlitTablePaths, VectorFillMatchesMemset) {
    const blit_private::FillBytes vector = blit_private::vector_fill_bytes();
    if (!vector) GTEST_SKIP() << "no vector fill here (processor or MORVIT_CPU=baseline)";
    // The furthest write ends at 63 + 300 = 363, leaving at least 149 bytes to expose an overrun.
    alignas(64) std::array<unsigned char, 512> want, got;
    for (size_t start = 0; start < 64; ++start)
        for (size_t count = 0; count <= 300; ++count) {
            want.fill(3), got.fill(3);
            std::memset(want.data() + start, 0xC4, count);
            vector(got.data() + start, 0xC4, count);
            ASSERT_EQ(got, want) << "start " << start << ", count " << count;
        }
}

}  // namespace
