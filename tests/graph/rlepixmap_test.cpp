// SPDX-License-Identifier: Zlib
// Run-length pixmaps (stored, remapped, shaded; clipped on every side), fog
// buffers with both parities and visibility maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "lib/blit/blit.h"
#include "lib/graph/graph.h"
#include "tests/graph/assert_fixture.h"
#include "tests/graph/bitmap_fixture.h"
#include "tests/graph/rlepixmap_fixture.h"

namespace {

using Vec = std::vector<unsigned char>;
using graph_test::GridFixture;
using graph_test::TestBitmap;
using rle_test::Group;

// Draws pixmaps, fog buffers and visibility maps and compares the destination with rows written
// out by hand or with a plain per-pixel model. Pixmaps come from rle_test::build or
// rle_test::encode, fog buffers from fog() or from the test's own loop. The random tests copy the
// destination's pixels before the call, apply the model to the copy and compare whole bitmaps, so
// a stray write shows as well as a missing one. The death tests hand kModule and the condition's
// text to EXPECT_GRAPH_ASSERT.
constexpr const char* kModule = "lib/graph/rlepixmap.cpp";

// Drawing and shading assert that a table's address is a multiple of 256, hence alignas on both.
// Sums past 255 wrap in plus100: 200 becomes 300 - 256 = 44.
struct Tables {
    alignas(256) std::array<unsigned char, 256> plus100{};
    alignas(256) std::array<unsigned char, 256> halve{};
    Tables() {
        for (int c = 0; c < 256; ++c) {
            plus100[static_cast<size_t>(c)] = static_cast<unsigned char>(c + 100);
            halve[static_cast<size_t>(c)] = static_cast<unsigned char>(c / 2);
        }
    }
};

// Built at the first call and kept to the end of the program, so pointers into its tables stay
// valid across tests.
const Tables& tables() {
    static const Tables t;
    return t;
}

// skip 2, stored 10 11 12, skip 1, end: six pixels.
Vec six_pixel_row() { return rle_test::build({{{2, {10, 11, 12}}, {1, {}, false, true}}}); }

constexpr unsigned char kT = 99;  // the destination's colour where nothing is drawn

// ---------------------------------------------------------------------------
// Drawing

TEST(RlePixmap, SixPixelRowDrawsItsRunBetweenTheSkips) {
    TestBitmap dest(8, 1, kT);
    const Vec pixmap = six_pixel_row();
    Bitmap_DrawRlePixmap(&dest.bitmap, nullptr, nullptr, 0, 0, pixmap.data(), 6, 1, tables().plus100.data());
    EXPECT_EQ(dest.row(0), (Vec{kT, kT, 10, 11, 12, kT, kT, kT}));
}

TEST(RlePixmap, ClipAtColumnThreeShowsTheRestOfTheRun) {
    TestBitmap dest(8, 1, kT);
    const Vec pixmap = six_pixel_row();
    // The left edge hides column 2, the run's first pixel, so drawing has to start at the run's
    // second byte, 11. The size reaches far past the 8 x 1 bitmap, whose own edges then apply.
    const RECT clip{3, 0, 100, 100};
    GridFixture g;
    Bitmap_DrawRlePixmap(&dest.bitmap, &clip, &g.grid, 0, 0, pixmap.data(), 6, 1, tables().plus100.data());
    EXPECT_EQ(dest.row(0), (Vec{kT, kT, kT, 11, 12, kT, kT, kT}));
    EXPECT_EQ(g.cells[0], GRAPH_DIRTY);
    EXPECT_EQ(g.marked(), 1);
}

TEST(RlePixmap, RemappedRunsGoThroughTheTableAndStoredRunsAsTheyAre) {
    TestBitmap dest(6, 2, kT);
    // Both rows hold the same bytes and differ in the remapped flag alone: 1 becomes 1 + 100 = 101
    // in row 0 and stays 1 in row 1.
    const Vec pixmap = rle_test::build({
        {{0, {1, 2, 3}, true}, {0, {}, false, true}},
        {{0, {1, 2, 3}, false}, {0, {}, false, true}},
    });
    Bitmap_DrawRlePixmap(&dest.bitmap, nullptr, nullptr, 0, 0, pixmap.data(), 3, 2, tables().plus100.data());
    EXPECT_EQ(dest.row(0), (Vec{101, 102, 103, kT, kT, kT}));
    EXPECT_EQ(dest.row(1), (Vec{1, 2, 3, kT, kT, kT}));
}

TEST(RlePixmap, ShadeDarkensUnderEveryRunAndLeavesSkips) {
    TestBitmap dest(8, 1, 40);
    alignas(256) std::array<unsigned char, 256> shades{};
    for (int c = 0; c < 256; ++c) shades[static_cast<size_t>(c)] = static_cast<unsigned char>(c);
    shades[40] = 20;
    // The runs cover columns 1..2 and 5..6. Their values, 7 and 8, must not show up in the result:
    // shading takes the runs' lengths and looks up the colour already in the destination, 40 to
    // 20.
    const Vec pixmap = rle_test::build({{{1, {7, 7}, false}, {2, {8, 8}, true}, {1, {}, false, true}}});
    Bitmap_ShadeRlePixmap(&dest.bitmap, nullptr, nullptr, 0, 0, pixmap.data(), 8, 1, shades.data());
    EXPECT_EQ(dest.row(0), (Vec{40, 20, 20, 40, 40, 20, 20, 40}));
}

TEST(RlePixmap, HiddenLeftEdgeEndingInsideSkipsRunsAndAtTheEndMarker) {
    // skip 3, stored 1 2 3, skip 0, remapped 4 5, end after 1: 9 pixels.
    const Vec pixmap = rle_test::build({{{3, {1, 2, 3}}, {0, {4, 5}, true}, {1, {}, false, true}}});
    // Columns 0..2 are skipped, 3..5 stored, 6..7 remapped, and 8 is the skip before the end. The
    // left edges fall inside the skip (1), at its end (3), inside the stored run (4), between the
    // runs (6), inside the remapped run (7) and past the last run (8).
    struct Case {
        int clip_left;
        Vec row;
    } cases[] = {
        {1, {kT, kT, kT, 1, 2, 3, 104, 105, kT}},   {3, {kT, kT, kT, 1, 2, 3, 104, 105, kT}},
        {4, {kT, kT, kT, kT, 2, 3, 104, 105, kT}},  {6, {kT, kT, kT, kT, kT, kT, 104, 105, kT}},
        {7, {kT, kT, kT, kT, kT, kT, kT, 105, kT}}, {8, {kT, kT, kT, kT, kT, kT, kT, kT, kT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip_left);
        TestBitmap dest(9, 1, kT);
        const RECT clip{c.clip_left, 0, 9, 1};
        Bitmap_DrawRlePixmap(&dest.bitmap, &clip, nullptr, 0, 0, pixmap.data(), 9, 1, tables().plus100.data());
        EXPECT_EQ(dest.row(0), c.row);
    }
}

TEST(RlePixmap, NothingVisibleDrawsAndMarksNothing) {
    const Vec pixmap = six_pixel_row();
    const struct { int x, y; } places[] = {{-6, 0}, {64, 0}, {0, -1}, {0, 64}};
    for (const auto& p : places) {
        TestBitmap dest(64, 64, kT);
        GridFixture g;
        Bitmap_DrawRlePixmap(&dest.bitmap, nullptr, &g.grid, p.x, p.y, pixmap.data(), 6, 1, tables().plus100.data());
        Bitmap_ShadeRlePixmap(&dest.bitmap, nullptr, &g.grid, p.x, p.y, pixmap.data(), 6, 1, tables().halve.data());
        EXPECT_EQ(std::count(dest.pixels.begin(), dest.pixels.end(), kT), 64 * 64);
        EXPECT_EQ(g.marked(), 0);
    }
}

// Random images (long skips, runs of both kinds) drawn at random places
// through random clips must match the obvious per-pixel drawing.
TEST(RlePixmap, RandomImagesMatchTheReferenceDrawingUnderEveryClip) {
    std::mt19937 rng(12345);
    constexpr int kDest = 160;  // wide enough to show whole 127-byte runs
    for (int trial = 0; trial < 300; ++trial) {
        // Widths up to 600 let a clear stretch pass 255, the most one skip byte holds, so the
        // encoder has to split it.
        const int width = 1 + static_cast<int>(rng() % 600), height = 1 + static_cast<int>(rng() % 12);
        Vec image(static_cast<size_t>(width * height));
        std::vector<bool> remapped(image.size());
        // These runs go over the flat pixel array and may cross row ends; encode cuts them there,
        // and cuts coloured ones at 127 bytes.
        for (size_t i = 0; i < image.size();) {
            const size_t run = 1 + rng() % (rng() % 4 == 0 ? 300 : 20);
            const bool clear = rng() % 3 == 0, remap = rng() % 2 == 0;
            for (size_t j = 0; j < run && i < image.size(); ++j, ++i) {
                // Colour 0 would read as transparent, so coloured pixels take 1..150, which
                // plus100 maps to 101..250 without wrapping.
                image[i] = clear ? 0 : static_cast<unsigned char>(1 + rng() % 150);
                remapped[i] = remap;
            }
        }
        const Vec pixmap = rle_test::encode(image, remapped, width, height);
        // x goes from -width, wholly off the left side, to kDest - 1, where one column can still
        // show; y does the same with height.
        const int x = static_cast<int>(rng() % (width + kDest)) - width;
        const int y = static_cast<int>(rng() % (height + kDest)) - height;
        // The clip may start up to 10 pixels outside the bitmap and may have a size of 0, and then
        // nothing may change.
        const RECT clip{static_cast<int>(rng() % 40) - 10, static_cast<int>(rng() % 40) - 10,
                        static_cast<int>(rng() % 100), static_cast<int>(rng() % 100)};
        const bool shade = trial % 2 == 1;
        const unsigned char* table = shade ? tables().halve.data() : tables().plus100.data();
        SCOPED_TRACE(trial);

        TestBitmap dest(kDest, kDest, 0);
        for (size_t i = 0; i < dest.pixels.size(); ++i) dest.pixels[i] = static_cast<unsigned char>(i * 7);
        Vec expected = dest.pixels;
        // reference_draw writes wherever its window allows and has no bounds of its own, so the
        // window must first be cut to the bitmap.
        const int left = std::max(clip.x, 0), top = std::max(clip.y, 0);
        rle_test::reference_draw(expected, kDest, image, remapped, width, height, x, y, left, top,
                                 std::min(clip.x + clip.x_size, kDest), std::min(clip.y + clip.y_size, kDest), table,
                                 shade);
        if (shade)
            Bitmap_ShadeRlePixmap(&dest.bitmap, &clip, nullptr, x, y, pixmap.data(), width, height, table);
        else
            Bitmap_DrawRlePixmap(&dest.bitmap, &clip, nullptr, x, y, pixmap.data(), width, height, table);
        ASSERT_EQ(dest.pixels, expected);
    }
}

TEST(RlePixmap, ClippedRectangleIsMarked) {
    TestBitmap dest(64, 64, 0);
    GridFixture g;
    Vec image(40 * 2, 5);
    const Vec pixmap = rle_test::encode(image, std::vector<bool>(image.size()), 40, 2);
    Bitmap_DrawRlePixmap(&dest.bitmap, nullptr, &g.grid, 40, 17, pixmap.data(), 40, 2, tables().plus100.data());
    // Columns 40..63, row 17..18: cell row 1, cell columns 2 and 3.
    EXPECT_EQ(g.cells[1 * 4 + 2], GRAPH_DIRTY);
    EXPECT_EQ(g.cells[1 * 4 + 3], GRAPH_DIRTY);
    EXPECT_EQ(g.marked(), 2);
}

TEST(RlePixmapDeathTest, ArgumentsAreAsserted) {
    TestBitmap dest(8, 8, 0);
    const Vec pixmap = six_pixel_row();
    // One byte off leaves a low address byte of 1 and fails the first half of the condition; a
    // null table passes that half and is caught by the second.
    const unsigned char* misaligned = tables().plus100.data() + 1;
    EXPECT_GRAPH_ASSERT(Bitmap_DrawRlePixmap(&dest.bitmap, nullptr, nullptr, 0, 0, pixmap.data(), 6, 1, misaligned),
                        kModule, "(((int) remap & 0x000000ff) == 0) && (int) remap");
    EXPECT_GRAPH_ASSERT(Bitmap_ShadeRlePixmap(&dest.bitmap, nullptr, nullptr, 0, 0, pixmap.data(), 6, 1, nullptr),
                        kModule, "(((int) shades & 0x000000ff) == 0) && (int) shades");
    EXPECT_GRAPH_ASSERT(
        Bitmap_DrawRlePixmap(&dest.bitmap, nullptr, nullptr, 0, 0, nullptr, 6, 1, tables().plus100.data()), kModule,
        "rlepixmap");
    EXPECT_GRAPH_ASSERT(
        Bitmap_DrawRlePixmap(&dest.bitmap, nullptr, nullptr, 0, 0, pixmap.data(), 0, 1, tables().plus100.data()),
        kModule, "x_size > 0");
}

// ---------------------------------------------------------------------------
// Fog

// 16-bit fog codes, little-endian.
Vec fog(std::initializer_list<std::pair<int, int>> codes) {
    Vec out;
    for (const auto& [kind, count] : codes) {
        // The kind takes the top two bits and the count the lower 14: kind 2 with count 35 is
        // 0x8023, stored as 23 80. A count of 16384 or more would spill into the kind.
        const unsigned value = static_cast<unsigned>(kind) << 14 | static_cast<unsigned>(count);
        out.push_back(static_cast<unsigned char>(value));
        out.push_back(static_cast<unsigned char>(value >> 8));
    }
    return out;
}

TEST(Fog, DitherParityPicksTheCheckerboardPhase) {
    // Bitmap_DrawFog gets no row count; one more end code after the last row's own closes the
    // buffer.
    const Vec buffer = fog({{FOG_DITHER, 8}, {FOG_END_OF_ROW, 0}, {FOG_END_OF_ROW, 0}});
    TestBitmap even(8, 1, 5), odd(8, 1, 5);
    // The phase follows the pixel's address, not its column, so the rows expected below hold when
    // column 0 has an even address.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(even.bitmap.data) % 2, 0u);
    Bitmap_DrawFog(&even.bitmap, nullptr, nullptr, 0, 0, 0, buffer.data(), 8);
    Bitmap_DrawFog(&odd.bitmap, nullptr, nullptr, 0, 0, 1, buffer.data(), 8);
    EXPECT_EQ(even.row(0), (Vec{0, 5, 0, 5, 0, 5, 0, 5}));
    EXPECT_EQ(odd.row(0), (Vec{5, 0, 5, 0, 5, 0, 5, 0}));
}

TEST(Fog, RowsAlternatePhaseAndKindsApplyInOrderAndTheWholeBitmapIsMarked) {
    // An area of 40 columns at (2, 1): clear 3, black 2, dither 35 per row.
    const Vec buffer = fog({{FOG_CLEAR, 3},
                            {FOG_BLACK, 2},
                            {FOG_DITHER, 35},
                            {FOG_END_OF_ROW, 0},
                            {FOG_CLEAR, 3},
                            {FOG_BLACK, 2},
                            {FOG_DITHER, 35},
                            {FOG_END_OF_ROW, 0},
                            {FOG_END_OF_ROW, 0}});
    TestBitmap dest(64, 4, 5);
    GridFixture g;
    Bitmap_DrawFog(&dest.bitmap, nullptr, &g.grid, 2, 1, 0, buffer.data(), 40);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x) {
            // The phase counts from the area's first row, k, not from y: at y = 1, k is 0 and even
            // columns go black from x = 8; at y = 2 odd ones do from x = 7. x can stand for the
            // address because the bitmap's width, 64, is even.
            const int k = y - 1, column = x - 2;
            int expected = 5;
            if (k >= 0 && k < 2 && column >= 3 && column < 5) expected = 0;
            if (k >= 0 && k < 2 && column >= 5 && column < 40 && (x + 0 + k) % 2 == 0) expected = 0;
            EXPECT_EQ(dest.at(x, y), expected) << x << "," << y;
        }
    // The fog ends at column 41, yet the fourth cell, columns 48..63, is expected dirty as well.
    EXPECT_EQ(std::count(g.cells.begin(), g.cells.begin() + 4, GRAPH_DIRTY), 4);
}

// Random rows of clear, black and dither runs of every length (1 to 70) at
// random columns and parities must match the per-pixel rule: a dithered
// pixel becomes 0 when its address plus the row's parity is even.
TEST(Fog, RandomBuffersMatchThePerPixelRule) {
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        const int width = 1 + static_cast<int>(rng() % 150), rows = 1 + static_cast<int>(rng() % 4);
        const int x = static_cast<int>(rng() % 7), parity = static_cast<int>(rng() % 2);
        // Odd bitmap widths flip the address parity from one row to the next, and the spare row
        // and columns catch writes past the area.
        TestBitmap dest(x + width + 5, rows + 1, 0);
        // No pixel starts at 0, so each blackened one shows as a change.
        for (auto& p : dest.pixels) p = static_cast<unsigned char>(1 + rng() % 255);
        Vec expected = dest.pixels;
        Vec buffer;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < width;) {
                const int kind = static_cast<int>(rng() % 3);
                const int count = std::min(width - c, 1 + static_cast<int>(rng() % 70));
                const unsigned value = static_cast<unsigned>(kind) << 14 | static_cast<unsigned>(count);
                buffer.push_back(static_cast<unsigned char>(value));
                buffer.push_back(static_cast<unsigned char>(value >> 8));
                for (int i = c; i < c + count; ++i) {
                    const size_t at = static_cast<size_t>(r * dest.bitmap.x_size + x + i);
                    // The address is taken in dest, the buffer drawn into; expected is a separate
                    // buffer and its addresses don't count.
                    const auto address = reinterpret_cast<uintptr_t>(dest.pixels.data() + at);
                    if (kind == FOG_BLACK ||
                        (kind == FOG_DITHER && (address + static_cast<uintptr_t>(parity + r)) % 2 == 0))
                        expected[at] = 0;
                }
                c += count;
            }
            // The bytes 00 C0 are 0xC000, kind 3 with count 0: the end of a row.
            buffer.insert(buffer.end(), {0x00, 0xC0});
        }
        buffer.insert(buffer.end(), {0x00, 0xC0});
        Bitmap_DrawFog(&dest.bitmap, nullptr, nullptr, x, 0, parity, buffer.data(), width);
        ASSERT_EQ(dest.pixels, expected);
    }
}

TEST(FogDeathTest, ClipAndPlacementAreAsserted) {
    TestBitmap dest(8, 8, 0);
    const Vec buffer = fog({{FOG_CLEAR, 8}, {FOG_END_OF_ROW, 0}, {FOG_END_OF_ROW, 0}});
    // This clip covers the whole bitmap and would cut nothing, yet it is refused: the clip has to
    // be null.
    const RECT clip{0, 0, 8, 8};
    EXPECT_GRAPH_ASSERT(Bitmap_DrawFog(&dest.bitmap, &clip, nullptr, 0, 0, 0, buffer.data(), 8), kModule,
                        "clip == NULL");
    EXPECT_GRAPH_ASSERT(Bitmap_DrawFog(&dest.bitmap, nullptr, nullptr, 1, 0, 0, buffer.data(), 8), kModule,
                        "x + x_size <= bitmap->x_size");
}

// ---------------------------------------------------------------------------
// Visibility

TEST(Seeing, UnseenBlackensRememberedShadesAndVisibleStays) {
    TestBitmap dest(6, 3, 40);
    alignas(256) std::array<unsigned char, 256> shades{};
    shades[40] = 20;
    // 3 by 2 area at (2, 1); rows of the map 4 entries (8 bytes) apart.
    const uint16_t map[] = {0x8000, 0x8001, 0x0001, 0xFFFF, 0x7FFF, 0x8000, 0xFFFF, 0x1234};
    GridFixture g;
    // The pitch of 8 is in bytes, so the fourth entry of each map row, 0xFFFF and 0x1234, is
    // padding. In the first row 0x8000 shades 40 to 20, 0x8001 keeps 40, and 0x0001 lacks the top
    // bit and gives 0.
    Bitmap_DrawSeeing(&dest.bitmap, nullptr, &g.grid, 2, 1, 3, 2, map, 8, shades.data());
    EXPECT_EQ(dest.row(0), (Vec{40, 40, 40, 40, 40, 40}));
    EXPECT_EQ(dest.row(1), (Vec{40, 40, 20, 40, 0, 40}));
    EXPECT_EQ(dest.row(2), (Vec{40, 40, 0, 20, 40, 40}));
    EXPECT_EQ(g.cells[0], GRAPH_DIRTY);
    EXPECT_EQ(g.marked(), 1);
}

// Random maps (per pixel, and in spans of one kind so whole blocks are
// visible, unseen or remembered) at random places and pitches must match
// the per-pixel rule.
TEST(Seeing, RandomMapsMatchThePerPixelRule) {
    std::mt19937 rng(99);
    const auto& shades = tables().halve;
    // The values sit around the limits of the rule: 0x7FFF is the last with the top bit clear,
    // 0x8000 the one shaded entry, 0x8001 the first that leaves its pixel alone.
    const uint16_t kinds[] = {0x0000, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0x0123};
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const int width = 1 + static_cast<int>(rng() % 70), height = 1 + static_cast<int>(rng() % 5);
        const int x = static_cast<int>(rng() % 10), y = static_cast<int>(rng() % 3);
        const int entries_per_row = width + static_cast<int>(rng() % 5);
        std::vector<uint16_t> map(static_cast<size_t>(entries_per_row * height) + 1);
        // Even trials pick a kind for every entry; odd ones repeat it over spans of up to 40
        // entries, which may run on into the next row.
        const int span = trial % 2 == 0 ? 1 : 1 + static_cast<int>(rng() % 40);
        for (size_t i = 0; i < map.size(); i += static_cast<size_t>(span))
            std::fill_n(map.begin() + static_cast<std::ptrdiff_t>(i), std::min<size_t>(span, map.size() - i),
                        kinds[rng() % 6]);
        // Odd offset: entries need not be 2-byte aligned.
        Vec bytes(map.size() * 2 + 1);
        std::memcpy(bytes.data() + 1, map.data(), map.size() * 2);
        TestBitmap dest(x + width + 3, y + height + 2, 0);
        for (auto& p : dest.pixels) p = static_cast<unsigned char>(rng());
        Vec expected = dest.pixels;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                const uint16_t e = map[static_cast<size_t>(r * entries_per_row + c)];
                unsigned char& d = expected[static_cast<size_t>((y + r) * dest.bitmap.x_size + x + c)];
                // A clear top bit gives 0; exactly 0x8000 halves, so 200 becomes 100; with a lower
                // bit set as well the pixel stays.
                d = (e & 0x8000) == 0 ? 0 : e == 0x8000 ? shades[d] : d;
            }
        Bitmap_DrawSeeing(&dest.bitmap, nullptr, nullptr, x, y, width, height, bytes.data() + 1, 2 * entries_per_row,
                          shades.data());
        ASSERT_EQ(dest.pixels, expected);
    }
}

TEST(SeeingDeathTest, ClipAndAreaAreAsserted) {
    TestBitmap dest(6, 3, 40);
    const uint16_t map[4] = {};
    const RECT clip{0, 0, 6, 3};
    EXPECT_GRAPH_ASSERT(Bitmap_DrawSeeing(&dest.bitmap, &clip, nullptr, 0, 0, 1, 1, map, 2, tables().halve.data()),
                        kModule, "clip == NULL");
    // Two rows starting at row 2 need a height of 4, and the bitmap has 3.
    EXPECT_GRAPH_ASSERT(Bitmap_DrawSeeing(&dest.bitmap, nullptr, nullptr, 0, 2, 1, 2, map, 2, tables().halve.data()),
                        kModule, "y + y_size <= bitmap->y_size");
}

}  // namespace
