// SPDX-License-Identifier: Zlib
// Bitmaps in memory: the clip rule, the copies, scaling, the dirty grid and
// the assertion texts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "lib/graph/graph.h"
#include "tests/graph/assert_fixture.h"
#include "tests/graph/bitmap_fixture.h"

namespace {

using graph_test::GridFixture;
using graph_test::TestBitmap;

// Draws into small bitmaps held in memory and compares the pixels, and the cells marked in a dirty
// grid, with results worked out by hand. Most sources are numbered so that a pixel's value tells
// where it came from, which exposes a copy that is clipped properly but reads from the wrong
// place. Clipping, mirroring, transparency, remapping and scaling come first, then grid marking
// and the ownership of memory. The last tests break one argument rule at a time in a child process
// and match the assertion text, built from the module names here and the failed expression.
constexpr const char* kBitmapModule = "lib/graph/bitmap.cpp";
constexpr const char* kGridModule = "lib/graph/dirtygrid.cpp";

// Source whose pixel (x, y) is 1 + x + 10 * y.
TestBitmap numbered_source(int width, int height) {
    TestBitmap source(width, height);
    // The values start at 1, so a test can count drawn pixels as those that are not 0. They must
    // stay within a byte: a 20 x 20 source reaches 1 + 19 + 190 = 210. Beyond 10 columns values
    // repeat, as (10, 0) and (0, 1) are both 11.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            source.pixels[static_cast<size_t>(y * width + x)] = static_cast<unsigned char>(1 + x + 10 * y);
    // The bitmap record points into the vector's storage. Returning the local moves it or builds
    // it in place, which keeps that storage; a copied TestBitmap would have a record that still
    // points at the first one's pixels.
    return source;
}

using Vec = std::vector<unsigned char>;

// ---------------------------------------------------------------------------
// Clip rule

struct OutsideCase {
    const char* name;
    // Top left corner of a 4 x 4 rectangle.
    int x, y;
};

TEST(BitmapClip, RectanglesOutsideTheClipWindowDrawAndMarkNothing) {
    const RECT clip{8, 8, 16, 16};  // columns and rows 8..23
    // Each rectangle just touches the window from outside: "left" covers columns 4 to 7 and
    // "right" starts at 24, so a limit that is off by one would draw something.
    const OutsideCase cases[] = {
        {"left", 4, 10},
        {"right", 24, 10},
        {"above", 10, 4},
        {"below", 10, 24},
    };
    const TestBitmap source = numbered_source(4, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value 9 is neither the fill colour nor in the source nor in the remap table, so any
        // written pixel lowers the count below.
        TestBitmap dest(32, 32, 9);
        GridFixture g;
        Bitmap_FillRect(&dest.bitmap, &clip, &g.grid, c.x, c.y, 4, 4, 1);
        Bitmap_Copy(&dest.bitmap, &clip, &g.grid, c.x, c.y, &source.bitmap, 0, 0, 4, 4);
        Bitmap_Copy(&dest.bitmap, &clip, &g.grid, c.x, c.y, &source.bitmap, 0, 0, 4, -4);
        Bitmap_CopyTransparent(&dest.bitmap, &clip, &g.grid, c.x, c.y, &source.bitmap, 0, 0, 4, 4);
        // The remap copy asserts that its table starts on a 256-byte boundary.
        alignas(256) static std::array<unsigned char, 256> remap{};
        Bitmap_CopyRemap(&dest.bitmap, &clip, &g.grid, c.x, c.y, &source.bitmap, 0, 0, 4, 4, remap.data());
        EXPECT_EQ(std::count(dest.pixels.begin(), dest.pixels.end(), 9), 32 * 32);
        EXPECT_EQ(g.marked(), 0);
    }
}

// A copy that crosses one side of the clip window, with the part that should survive and the
// source pixel its first corner must show.
struct CutCase {
    const char* name;
    int x, y;           // destination of a 4 x 4 copy
    int left, top;      // first destination pixel drawn
    int width, height;  // drawn size
    int src_x, src_y;   // source pixel drawn there
};

TEST(BitmapClip, CopiesAreCutOnEachSideAndTheSourceFollows) {
    const RECT clip{8, 8, 16, 16};
    // In "left" the copy covers columns 6 to 9 and the window starts at 8, so two columns go and
    // source column 2 lands on 8. In "top" rows 5 to 7 are lost, which leaves one row, source row
    // 3.
    const CutCase cases[] = {
        {"left", 6, 10, 8, 10, 2, 4, 2, 0},
        {"right", 22, 10, 22, 10, 2, 4, 0, 0},
        {"top", 10, 5, 10, 8, 4, 1, 0, 3},
        {"bottom", 10, 22, 10, 22, 4, 2, 0, 0},
    };
    const TestBitmap source = numbered_source(4, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBitmap dest(32, 32, 0);
        Bitmap_Copy(&dest.bitmap, &clip, nullptr, c.x, c.y, &source.bitmap, 0, 0, 4, 4);
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (dest.at(x, y) != 0) {
                    ++drawn;
                    // The offset from the first drawn pixel is added to the expected source
                    // corner, so a cut that forgets to advance the source fails here.
                    EXPECT_EQ(dest.at(x, y), source.at(c.src_x + x - c.left, c.src_y + y - c.top));
                }
        // The loop looks only at pixels that were drawn, so the count is what catches missing or
        // surplus ones.
        EXPECT_EQ(drawn, c.width * c.height);
        EXPECT_EQ(dest.at(c.left, c.top), source.at(c.src_x, c.src_y));
    }
}

TEST(BitmapClip, ClipRectangleIsCutToTheBitmapAndFillMarksTheClippedCells) {
    TestBitmap dest(64, 64, 0);
    GridFixture g;
    const RECT clip{-10, 20, 1000, 1000};  // columns 0..63, rows 20..63
    // The fill asks for columns -5 to 14 and rows 10 to 29; what remains is columns 0 to 14 and
    // rows 20 to 29.
    Bitmap_FillRect(&dest.bitmap, &clip, &g.grid, -5, 10, 20, 20, 7);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) EXPECT_EQ(dest.at(x, y), (x < 15 && y >= 20 && y < 30) ? 7 : 0) << x << "," << y;
    // Rows 20..29, columns 0..14: cell rows 1, cell column 0.
    EXPECT_EQ(g.cells[1 * 4 + 0], GRAPH_DIRTY);
    // Marking the unclipped rectangle would also touch cell row 0, since it starts at row 10.
    EXPECT_EQ(g.marked(), 1);
}

TEST(BitmapClip, ClearFillsEverythingInsideTheClip) {
    TestBitmap dest(20, 10, 1);
    Bitmap_Clear(&dest.bitmap, nullptr, nullptr, 0x1234);  // low byte used
    EXPECT_EQ(std::count(dest.pixels.begin(), dest.pixels.end(), 0x34), 200);
    // A RECT holds a corner and a size, so this window is columns and rows 5 to 7, nine pixels.
    const RECT clip{5, 5, 3, 3};
    Bitmap_Clear(&dest.bitmap, &clip, nullptr, 2);
    EXPECT_EQ(std::count(dest.pixels.begin(), dest.pixels.end(), 2), 9);
    EXPECT_EQ(dest.at(5, 5), 2);
    EXPECT_EQ(dest.at(7, 7), 2);
}

// ---------------------------------------------------------------------------
// Mirrored, transparent and remapped copies

TEST(BitmapCopy, NegativeHeightMirrorsRows) {
    TestBitmap source(1, 3);
    // The list must be as long as the vector already is: the bitmap keeps a pointer to its
    // storage, which a longer list could replace.
    source.pixels = {1, 2, 3};
    TestBitmap dest(1, 3);
    Bitmap_Copy(&dest.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, 0, 0, 1, -3);
    EXPECT_EQ(dest.column(0), (Vec{3, 2, 1}));
}

TEST(BitmapCopy, MirroredCopyCutAtTheTopDropsTheLastSourceRows) {
    TestBitmap source(1, 5);
    source.pixels = {1, 2, 3, 4, 5};
    TestBitmap dest(1, 6, 0);
    // Mirrored, the rows are 5, 4, 3, 2, 1 at y = -2 to 2. The two above the bitmap hold 5 and 4,
    // so drawing starts with 3 at row 0.
    Bitmap_Copy(&dest.bitmap, nullptr, nullptr, 0, -2, &source.bitmap, 0, 0, 1, -5);
    EXPECT_EQ(dest.column(0), (Vec{3, 2, 1, 0, 0, 0}));
}

TEST(BitmapCopy, MirroredCopyCutAtTheBottomDropsTheFirstSourceRows) {
    TestBitmap source(1, 5);
    source.pixels = {1, 2, 3, 4, 5};
    TestBitmap dest(1, 5, 0);
    // The mirrored rows fall on y = 2 to 6, and only 5, 4 and 3 fit above the bottom edge at 5.
    Bitmap_Copy(&dest.bitmap, nullptr, nullptr, 0, 2, &source.bitmap, 0, 0, 1, -5);
    EXPECT_EQ(dest.column(0), (Vec{0, 0, 5, 4, 3}));
}

TEST(BitmapCopy, CopyMarksTheClippedRectangle) {
    TestBitmap dest(64, 64);
    const TestBitmap source = numbered_source(20, 20);
    GridFixture g;
    // The request runs to column 69, which would be cell column 4 and outside the grid, so the
    // marking has to use the clipped width.
    Bitmap_Copy(&dest.bitmap, nullptr, &g.grid, 50, 10, &source.bitmap, 0, 0, 20, 20);
    // Columns 50..63, rows 10..29: cell columns 3, cell rows 0 and 1.
    EXPECT_EQ(g.cells[0 * 4 + 3], GRAPH_DIRTY);
    EXPECT_EQ(g.cells[1 * 4 + 3], GRAPH_DIRTY);
    EXPECT_EQ(g.marked(), 2);
}

TEST(BitmapCopy, TransparentAndRemappedCopiesSkipZero) {
    TestBitmap source(4, 1);
    source.pixels = {0, 5, 0, 7};
    TestBitmap dest(4, 1, 9);
    Bitmap_CopyTransparent(&dest.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, 0, 0, 4, 1);
    EXPECT_EQ(dest.row(0), (Vec{9, 5, 9, 7}));

    alignas(256) std::array<unsigned char, 256> remap{};
    // Starting from the identity table, only the two source values change, so a looked-up pixel
    // differs from a plain copy.
    std::iota(remap.begin(), remap.end(), 0);
    remap[5] = 50;
    remap[7] = 70;
    remap[0] = 99;  // never used: zero is transparent
    TestBitmap dest2(4, 1, 9);
    Bitmap_CopyRemap(&dest2.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, 0, 0, 4, 1, remap.data());
    EXPECT_EQ(dest2.row(0), (Vec{9, 50, 9, 70}));
}

TEST(BitmapCopy, RemapCopyIsClippedWithTheSource) {
    const TestBitmap source = numbered_source(4, 4);
    alignas(256) std::array<unsigned char, 256> remap{};
    for (int i = 0; i < 256; ++i) remap[static_cast<size_t>(i)] = static_cast<unsigned char>(i + 100);
    TestBitmap dest(4, 4, 0);
    const RECT clip{1, 1, 10, 10};
    // Source pixel (1, 1) would land on (0, 0), but the window starts at (1, 1), so the first
    // pixel drawn is source (2, 2): 23 + 100 = 123. The source ends at destination column 2, which
    // leaves column 3 at 0.
    Bitmap_CopyRemap(&dest.bitmap, &clip, nullptr, -1, -1, &source.bitmap, 0, 0, 4, 4, remap.data());
    EXPECT_EQ(dest.row(0), (Vec{0, 0, 0, 0}));
    EXPECT_EQ(dest.row(1), (Vec{0, static_cast<unsigned char>(source.at(2, 2) + 100),
                                static_cast<unsigned char>(source.at(3, 2) + 100), 0}));
}

TEST(BitmapCopy, PasteIsCutToTheDestinationOnly) {
    const TestBitmap source = numbered_source(4, 4);
    TestBitmap dest(3, 3, 0);
    // Source column 0 falls left of the bitmap and source rows 2 and 3 fall below it, so six
    // pixels remain.
    Bitmap_Paste(&dest.bitmap, -1, 1, &source.bitmap, 0, 0, 4, 4);
    EXPECT_EQ(dest.row(0), (Vec{0, 0, 0}));
    EXPECT_EQ(dest.row(1), (Vec{source.at(1, 0), source.at(2, 0), source.at(3, 0)}));
    EXPECT_EQ(dest.row(2), (Vec{source.at(1, 1), source.at(2, 1), source.at(3, 1)}));

    TestBitmap holes(4, 1);
    holes.pixels = {0, 5, 0, 7};
    TestBitmap dest2(3, 1, 9);
    // Reading starts at source column 1, which gives 5, 0, 7; the zero leaves the 9 in place.
    Bitmap_PasteTransparent(&dest2.bitmap, 0, 0, &holes.bitmap, 1, 0, 3, 1);
    EXPECT_EQ(dest2.row(0), (Vec{5, 9, 7}));
    Bitmap_PasteTransparent(&dest2.bitmap, 3, 0, &holes.bitmap, 0, 0, 4, 1);  // wholly outside
    EXPECT_EQ(dest2.row(0), (Vec{5, 9, 7}));
}

TEST(BitmapCopy, CopyOntoItselfDownwardsKeepsTheRows) {
    TestBitmap b = numbered_source(8, 1);
    // Source columns 0 to 5 overlap destination columns 2 to 7. Copying byte by byte from the left
    // would read pixels already overwritten and give 1, 2, 1, 2, 1, 2, 1, 2.
    Bitmap_Copy(&b.bitmap, nullptr, nullptr, 2, 0, &b.bitmap, 0, 0, 6, 1);
    EXPECT_EQ(b.row(0), (Vec{1, 2, 1, 2, 3, 4, 5, 6}));
}

// ---------------------------------------------------------------------------
// Scaled copy

TEST(BitmapScaled, PicksNearestColumnsAndRows) {
    TestBitmap four(4, 1);
    four.pixels = {1, 2, 3, 4};
    TestBitmap eight(8, 1);
    Bitmap_CopyScaled(&eight.bitmap, nullptr, nullptr, 0, 0, 8, 1, &four.bitmap, 0, 0, 4, 1);
    EXPECT_EQ(eight.row(0), (Vec{1, 1, 2, 2, 3, 3, 4, 4}));

    eight.pixels = {10, 11, 12, 13, 14, 15, 16, 17};
    // Halving takes every second column, starting with the first; neighbours are not averaged.
    Bitmap_CopyScaled(&four.bitmap, nullptr, nullptr, 0, 0, 4, 1, &eight.bitmap, 0, 0, 8, 1);
    EXPECT_EQ(four.row(0), (Vec{10, 12, 14, 16}));

    const TestBitmap source = numbered_source(5, 4);
    TestBitmap same(7, 6, 0);
    // At equal size the scaled copy must match the source exactly, and the untouched border shows
    // that the destination offset is kept.
    Bitmap_CopyScaled(&same.bitmap, nullptr, nullptr, 1, 1, 5, 4, &source.bitmap, 0, 0, 5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(same.at(x + 1, y + 1), source.at(x, y));
    EXPECT_EQ(same.at(0, 0), 0);
    EXPECT_EQ(same.at(6, 5), 0);
}

TEST(BitmapScaled, UnevenRatioUsesTheFloorOfTheFixedPointStep) {
    // 3 onto 7: step floor(3 * 65536 / 7) = 28086; column j takes floor(j * 28086 / 65536).
    const TestBitmap source = numbered_source(3, 3);
    TestBitmap dest(7, 7);
    Bitmap_CopyScaled(&dest.bitmap, nullptr, nullptr, 0, 0, 7, 7, &source.bitmap, 0, 0, 3, 3);
    // Columns 0 to 6 take source columns 0, 0, 0, 1, 1, 2, 2. Rounding the step down keeps the
    // last index in range: 6 * 28086 = 168516, which is 2 after the shift.
    const uint32_t step = (3u << 16) / 7;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(dest.at(x, y), source.at(static_cast<int>((x * step) >> 16), static_cast<int>((y * step) >> 16)));
}

// ---------------------------------------------------------------------------
// Dirty grid and records

TEST(DirtyGrid, InitCoversTheAreaWithDirtyCells) {
    DIRTY_GRID grid;
    // Null memory makes the grid provide its own cells. The test stops here on failure, because
    // the lines below read them.
    ASSERT_EQ(DirtyGrid_Init(&grid, 640, 480, nullptr), 1);
    EXPECT_EQ(grid.x_grid_size, 40);
    EXPECT_EQ(grid.y_grid_size, 30);
    EXPECT_EQ(grid.external, 0);
    EXPECT_EQ(std::count(grid.data, grid.data + 40 * 30, GRAPH_DIRTY), 40 * 30);
    DirtyGrid_Done(&grid);
    EXPECT_EQ(grid.data, nullptr);
}

// A horizontal span and the cell columns it should mark.
struct MarkCase {
    int x, x_size;
    std::vector<int> columns;
};

TEST(DirtyGrid, MarkTouchesEveryCellOfTheRectangle) {
    // The last pixel is x + x_size - 1. A span of 2 from 15 ends at 16 and crosses into cell 1,
    // while 16 pixels from 16 end at 31 and stay in cell 1.
    const MarkCase cases[] = {
        {15, 2, {0, 1}}, {16, 16, {1}}, {0, 1, {0}}, {31, 2, {1, 2}}, {0, 64, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        GridFixture g;
        // Row 40 lies in cell row 2, as 40 / 16 = 2.
        DirtyGrid_Mark(&g.grid, c.x, 40, c.x_size, 1, GRAPH_DIRTY);
        for (int column = 0; column < 4; ++column) {
            const bool expected = std::find(c.columns.begin(), c.columns.end(), column) != c.columns.end();
            EXPECT_EQ(g.cells[static_cast<size_t>(2 * 4 + column)], expected ? GRAPH_DIRTY : 0) << column;
        }
        // The loop reads one cell row, so the total shows that no other row was marked.
        EXPECT_EQ(g.marked(), static_cast<int>(c.columns.size()));
    }
    GridFixture g;
    // A value other than GRAPH_DIRTY shows that the cells receive the value passed in.
    DirtyGrid_Mark(&g.grid, 17, 15, 30, 2, 5);  // rows 15..16: cell rows 0 and 1; columns 1, 2
    EXPECT_EQ(g.cells[0 * 4 + 1], 5);
    EXPECT_EQ(g.cells[0 * 4 + 2], 5);
    EXPECT_EQ(g.cells[1 * 4 + 1], 5);
    EXPECT_EQ(g.cells[1 * 4 + 2], 5);
    EXPECT_EQ(std::count(g.cells.begin(), g.cells.end(), 5), 4);
}

TEST(DirtyGrid, CallerMemoryIsKept) {
    std::array<unsigned char, 4> cells{};
    DIRTY_GRID grid;
    EXPECT_EQ(DirtyGrid_Init(&grid, 32, 32, cells.data()), 1);
    EXPECT_EQ(grid.external, 1);
    // Init overwrites the caller's cells too, so a caller who wants a clean grid must clear them
    // afterwards.
    EXPECT_EQ(cells, (std::array<unsigned char, 4>{2, 2, 2, 2}));
    DirtyGrid_Done(&grid);
    // Done leaves the pointer to the caller's memory, whereas it sets the pointer to a grid's own
    // cells to null.
    EXPECT_EQ(grid.data, cells.data());
}

TEST(BitmapRecord, InitAndDoneFollowOwnership) {
    BITMAP own;
    ASSERT_EQ(Bitmap_Init(&own, 7, 3, nullptr), 1);
    EXPECT_EQ(own.external, 0);
    EXPECT_EQ(own.x_size, 7);
    EXPECT_EQ(own.y_size, 3);
    Bitmap_Done(&own);
    EXPECT_EQ(own.data, nullptr);
    // Done drops the pixel pointer but leaves the sizes, so the data pointer, not the size, tells
    // whether a bitmap is usable.
    EXPECT_EQ(own.x_size, 7);

    unsigned char memory[6];
    BITMAP given;
    ASSERT_EQ(Bitmap_Init(&given, 3, 2, memory), 1);
    EXPECT_EQ(given.external, 1);
    Bitmap_Done(&given);
    EXPECT_EQ(given.data, memory);

    BITMAP impossible;
    // An impossible size is reported by the return value, not by an assertion, and leaves a null
    // data pointer.
    EXPECT_EQ(Bitmap_Init(&impossible, -1, 5, nullptr), 0);
    EXPECT_EQ(impossible.data, nullptr);
}

// ---------------------------------------------------------------------------
// Assertion texts

TEST(BitmapDeath, RemapTableMustBeAlignedAndPresent) {
    const TestBitmap source = numbered_source(4, 4);
    TestBitmap dest(4, 4);
    // With 512 bytes, the table that starts one byte in still has 256 entries, so alignment is the
    // only rule it breaks.
    alignas(256) static std::array<unsigned char, 512> remap{};
    const char* text = "(((int) remap & 0x000000ff) == 0) && (int) remap";
    EXPECT_GRAPH_ASSERT(
        Bitmap_CopyRemap(&dest.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, 0, 0, 4, 4, remap.data() + 1),
        kBitmapModule, text);
    EXPECT_GRAPH_ASSERT(Bitmap_CopyRemap(&dest.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, 0, 0, 4, 4, nullptr),
                        kBitmapModule, text);
    // 256-aligned in its low 32 bits only is not enough on a 64-bit host.
    const auto* high_only = reinterpret_cast<const unsigned char*>(uintptr_t{1} << 40 | 0x80);
    if (sizeof(uintptr_t) == 8) {
        EXPECT_GRAPH_ASSERT(
            Bitmap_CopyRemap(&dest.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, 0, 0, 4, 4, high_only),
            kBitmapModule, text);
    }
}

// One bad call and the expression its assertion must print. The call is a plain function pointer,
// so only lambdas without captures fit.
struct DeathCase {
    const char* expression;
    void (*call)();
};

TEST(BitmapDeath, ArgumentChecksPrintTheirExpression) {
    // Static objects can be used inside lambdas that capture nothing.
    static TestBitmap dest(8, 8);
    static TestBitmap source(4, 4);
    // It has a size but no pixels, so the size checks hold and the data check is the one that
    // fails.
    static BITMAP empty{nullptr, 0, 4, 4};
    // Every call breaks the rule named beside it. The height of -3 from source row 2 must count as
    // 3, as 2 + 3 exceeds 4 while 2 - 3 would pass. A negative height mirrors in Bitmap_Copy but
    // is refused by the fill and the transparent copy.
    const DeathCase cases[] = {
        {"bitmap", [] { Bitmap_Init(nullptr, 1, 1, nullptr); }},
        {"bitmap", [] { Bitmap_Clear(nullptr, nullptr, nullptr, 0); }},
        {"bitmap->data", [] { Bitmap_FillRect(&empty, nullptr, nullptr, 0, 0, 1, 1, 0); }},
        {"x_size > 0", [] { Bitmap_FillRect(&dest.bitmap, nullptr, nullptr, 0, 0, 0, 1, 0); }},
        {"y_size > 0", [] { Bitmap_FillRect(&dest.bitmap, nullptr, nullptr, 0, 0, 1, -1, 0); }},
        {"x_size >= 0", [] { Bitmap_Copy(&dest.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, 0, 0, -1, 1); }},
        {"source->data", [] { Bitmap_Copy(&dest.bitmap, nullptr, nullptr, 0, 0, &empty, 0, 0, 1, 1); }},
        {"src_x >= 0", [] { Bitmap_Copy(&dest.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, -1, 0, 1, 1); }},
        {"src_y + y_size <= source->y_size",
         [] { Bitmap_Copy(&dest.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, 0, 2, 1, -3); }},
        {"src_x + x_size <= source->x_size",
         [] { Bitmap_CopyTransparent(&dest.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, 1, 0, 4, 1); }},
        {"y_size > 0",
         [] { Bitmap_CopyTransparent(&dest.bitmap, nullptr, nullptr, 0, 0, &source.bitmap, 0, 0, 1, -1); }},
        {"clip == NULL",
         [] {
             // The window covers the whole bitmap and would cut nothing, yet a scaled copy accepts
             // no clip at all.
             const RECT clip{0, 0, 8, 8};
             Bitmap_CopyScaled(&dest.bitmap, &clip, nullptr, 0, 0, 8, 8, &source.bitmap, 0, 0, 4, 4);
         }},
        {"dest_x_size > 0",
         [] { Bitmap_CopyScaled(&dest.bitmap, nullptr, nullptr, 0, 0, 0, 8, &source.bitmap, 0, 0, 4, 4); }},
        {"dest_y + dest_y_size <= bitmap->y_size",
         [] { Bitmap_CopyScaled(&dest.bitmap, nullptr, nullptr, 0, 1, 8, 8, &source.bitmap, 0, 0, 4, 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_GRAPH_ASSERT(c.call(), kBitmapModule, c.expression);
    }
}

TEST(BitmapDeath, GridChecksPrintTheirExpression) {
    DIRTY_GRID grid;
    // 600 leaves 8 over when divided by the 16-pixel cell, and 470 below leaves 6; each call
    // breaks the rule for one axis only.
    EXPECT_GRAPH_ASSERT(DirtyGrid_Init(&grid, 600, 480, nullptr), kGridModule,
                        "x_size % GRAPH_DIRTY_GRID_X_CELL_SIZE == 0");
    EXPECT_GRAPH_ASSERT(DirtyGrid_Init(&grid, 640, 470, nullptr), kGridModule,
                        "y_size % GRAPH_DIRTY_GRID_Y_CELL_SIZE == 0");
    EXPECT_GRAPH_ASSERT(DirtyGrid_Done(nullptr), kGridModule, "grid");
    GridFixture g;
    // The last pixel is 60 + 5 - 1 = 64, in cell column 4, one past the end of a grid with four
    // columns. Marking does not clip, so callers must pass a rectangle already cut to the area.
    EXPECT_GRAPH_ASSERT(DirtyGrid_Mark(&g.grid, 60, 0, 5, 1, GRAPH_DIRTY), kGridModule,
                        "((x + x_size - 1) / GRAPH_DIRTY_GRID_X_CELL_SIZE) < grid->x_grid_size");
    EXPECT_GRAPH_ASSERT(DirtyGrid_Mark(&g.grid, 0, -1, 5, 1, GRAPH_DIRTY), kGridModule, "y >= 0");
}

}  // namespace
