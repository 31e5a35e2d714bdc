// SPDX-License-Identifier: Zlib
// Pixels, Bresenham lines, the line clipper (never outside the window, also
// for lines passing a corner), rectangles and circles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "lib/graph/graph.h"
#include "tests/graph/bitmap_fixture.h"

namespace {

using graph_test::GridFixture;
using graph_test::TestBitmap;
using Pixels = std::set<std::pair<int, int>>;

// Draws on 64 x 64 bitmaps and compares the pixels that were set with written-out lists or
// geometric bounds. line() serves the cases that need just the pixels; tests that also check dirty
// marks pass a GridFixture's grid along. Since Pixels is a set, drawing order and repeated writes
// don't show in a comparison. The ClipLine tests check the clipping arithmetic apart from any
// bitmap, on windows given as left, top, right and bottom.
Pixels line(int x1, int y1, int x2, int y2, const RECT* clip = nullptr) {
    TestBitmap b(64, 64);
    Bitmap_Line(&b.bitmap, clip, nullptr, x1, y1, x2, y2, 7);
    return b.set_pixels();
}

TEST(Line, BresenhamPixelListsInBothMajorsAndDirections) {
    // Half-pixel ties fix the rounding: from 0,0 to 4,2 the line passes x = 1 at y = 0.5 and row 1
    // is expected, also with the end points swapped. From 0,4 to 4,2 the tie of 3.5 goes to row 3.
    const struct {
        int x1, y1, x2, y2;
        Pixels expected;
    } cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}}, {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}}, {0, 4, 4, 2, {{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}}},
        {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},         {3, 5, 3, 2, {{3, 2}, {3, 3}, {3, 4}, {3, 5}}},
        {6, 1, 2, 1, {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        EXPECT_EQ(line(c.x1, c.y1, c.x2, c.y2), c.expected);
    }
}

TEST(Line, SinglePointSetsOnePixelAndMarksOneCell) {
    TestBitmap b(64, 64);
    GridFixture g;
    Bitmap_Line(&b.bitmap, nullptr, &g.grid, 5, 5, 5, 5, 7);
    EXPECT_EQ(b.set_pixels(), (Pixels{{5, 5}}));
    EXPECT_EQ(g.cells[0], GRAPH_DIRTY);
    EXPECT_EQ(g.marked(), 1);
}

TEST(Line, ClippedEndPointsAndTheMarkedRectangle) {
    TestBitmap b(64, 64);
    GridFixture g;
    // The start lies 10 columns left of the bitmap. With no clip given, the bitmap's own bounds
    // cut the line to columns 0..10, all within the first cell.
    Bitmap_Line(&b.bitmap, nullptr, &g.grid, -10, 10, 10, 10, 7);
    Pixels expected;
    for (int x = 0; x <= 10; ++x) expected.insert({x, 10});
    EXPECT_EQ(b.set_pixels(), expected);
    EXPECT_EQ(g.marked(), 1);

    const RECT clip{20, 20, 10, 10};  // columns and rows 20..29
    Pixels diagonal;
    for (int i = 20; i <= 29; ++i) diagonal.insert({i, i});
    EXPECT_EQ(line(0, 0, 63, 63, &clip), diagonal);
}

TEST(Line, LinesOutsideTheWindowDrawAndMarkNothing) {
    const RECT clip{10, 10, 10, 10};  // columns and rows 10..19
    const struct {
        const char* name;
        int x1, y1, x2, y2;
    } cases[] = {
        {"left", 0, 0, 9, 30},
        {"right", 20, 0, 40, 30},
        {"above", 0, 9, 40, 5},
        {"below", 0, 20, 40, 25},
        {"past the top-left corner", 3, 15, 15, 3},        // x + y = 18 < 20
        {"past the bottom-right corner", 15, 30, 30, 15},  // x + y = 45 > 38
        {"past the top-right corner", 17, 0, 30, 13},      // y = x - 17: above at x 19, right at y 10
    };
    // In the corner cases the two ends lie beyond different sides, so no single side rules the
    // line out and the crossing has to be worked out: from 3,15 to 15,3 the line meets column 10
    // at row 8, above the window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBitmap b(64, 64);
        GridFixture g;
        Bitmap_Line(&b.bitmap, &clip, &g.grid, c.x1, c.y1, c.x2, c.y2, 7);
        EXPECT_TRUE(b.set_pixels().empty());
        EXPECT_EQ(g.marked(), 0);
    }
}

// Random lines, many far outside: nothing is written outside the window,
// lines inside it are drawn whole, and a line whose middle stretch crosses
// the window well inside is not dropped.
TEST(Line, RandomLinesNeverLeaveTheWindow) {
    std::mt19937 rng(99);
    // Spread 60 gives coordinates of -28..92; spread 1000000 gives -999968..1000032, where the
    // product of two of them can pass the 32-bit range.
    const auto coordinate = [&](int spread) { return static_cast<int>(rng() % (2 * spread + 1)) - spread + 32; };
    for (int trial = 0; trial < 20000; ++trial) {
        // Position 0..29 plus size 1..34 ends at 63 at the latest, so the window is never empty
        // and lies wholly in the bitmap. Checking pixels against the window alone is therefore
        // enough.
        const RECT clip{static_cast<int>(rng() % 30), static_cast<int>(rng() % 30), 1 + static_cast<int>(rng() % 34),
                        1 + static_cast<int>(rng() % 34)};
        const int spread = trial % 3 == 0 ? 1000000 : 60;
        const int x1 = coordinate(spread), y1 = coordinate(spread), x2 = coordinate(spread), y2 = coordinate(spread);
        SCOPED_TRACE(testing::Message() << trial << ": " << x1 << "," << y1 << " - " << x2 << "," << y2);
        TestBitmap b(64, 64);
        Bitmap_Line(&b.bitmap, &clip, nullptr, x1, y1, x2, y2, 7);
        const Pixels drawn = b.set_pixels();
        for (const auto& [x, y] : drawn) {
            ASSERT_TRUE(x >= clip.x && x < clip.x + clip.x_size && y >= clip.y && y < clip.y + clip.y_size)
                << x << "," << y;
        }
        const auto inside = [&](double x, double y, int margin) {
            return x >= clip.x + margin && x <= clip.x + clip.x_size - 1 - margin && y >= clip.y + margin &&
                   y <= clip.y + clip.y_size - 1 - margin;
        };
        if (inside(x1, y1, 0) && inside(x2, y2, 0)) {
            TestBitmap whole(64, 64);
            Bitmap_Line(&whole.bitmap, nullptr, nullptr, x1, y1, x2, y2, 7);
            ASSERT_EQ(drawn, whole.set_pixels());
        }
        // The midpoint belongs to the ideal line, so if it lies at least two pixels inside the
        // window's edges something must be drawn, however far out the ends are. The margin leaves
        // room for rounding; windows under 5 pixels wide or high can't meet it.
        if (inside((x1 + x2) / 2.0, (y1 + y2) / 2.0, 2)) {
            ASSERT_FALSE(drawn.empty());
        }
    }
}

TEST(ClipLine, OutCodesAndAnEmptyWindow) {
    int ox, oy;
    // Right and bottom are exclusive: 10 is already past the window while 9 is inside. Each axis
    // gets its own code, -1 before, 0 within and 1 past.
    Graph_OutCode(0, 0, 10, 10, -1, 10, &ox, &oy);
    EXPECT_EQ(ox, -1);
    EXPECT_EQ(oy, 1);
    Graph_OutCode(0, 0, 10, 10, 9, 0, &ox, &oy);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
    Graph_OutCode(0, 0, 10, 10, 10, -3, &ox, &oy);
    EXPECT_EQ(ox, 1);
    EXPECT_EQ(oy, -1);
    int x1 = 1, y1 = 1, x2 = 2, y2 = 2;
    // Equal left and right (5 and 5), or a bottom above the top (3 and 2), leave no pixels to
    // show, and the answer is 0.
    EXPECT_EQ(Graph_ClipLine(&x1, &y1, &x2, &y2, 5, 0, 5, 10), 0);
    EXPECT_EQ(Graph_ClipLine(&x1, &y1, &x2, &y2, 0, 3, 10, 2), 0);
}

TEST(ClipLine, EndPointsMoveOntoTheWindowEdges) {
    int x1 = -10, y1 = 0, x2 = 30, y2 = 40;  // slope 1, window 0..19
    ASSERT_EQ(Graph_ClipLine(&x1, &y1, &x2, &y2, 0, 0, 20, 20), 1);
    // The line is y = x + 10: it meets column 0 at row 10 and the last row, 19, at column 9.
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 10);
    EXPECT_EQ(x2, 9);
    EXPECT_EQ(y2, 19);
}

TEST(PutPixel, ClipAndBitmapBoundsAndTheMark) {
    TestBitmap b(64, 64);
    GridFixture g;
    const RECT clip{10, 10, 5, 5};
    Bitmap_PutPixel(&b.bitmap, &clip, &g.grid, 9, 12, 7);
    Bitmap_PutPixel(&b.bitmap, &clip, &g.grid, 15, 12, 7);
    Bitmap_PutPixel(&b.bitmap, nullptr, &g.grid, 64, 0, 7);
    Bitmap_PutPixel(&b.bitmap, nullptr, &g.grid, 0, -1, 7);
    EXPECT_TRUE(b.set_pixels().empty());
    EXPECT_EQ(g.marked(), 0);
    Bitmap_PutPixel(&b.bitmap, &clip, &g.grid, 14, 14, 7);
    Bitmap_PutPixel(&b.bitmap, nullptr, &g.grid, 63, 63, 7);
    EXPECT_EQ(b.set_pixels(), (Pixels{{14, 14}, {63, 63}}));
    EXPECT_EQ(g.cells[0], GRAPH_DIRTY);
    // Cells are 16 pixels wide and high, four to a row, so 63,63 falls in cell 3 * 4 + 3 = 15.
    EXPECT_EQ(g.cells[15], GRAPH_DIRTY);
    EXPECT_EQ(g.marked(), 2);
}

TEST(Rect, OutlinesOfSmallSizes) {
    const struct {
        int x_size, y_size;
        Pixels expected;
    } cases[] = {
        {1, 1, {{3, 3}}},
        {5, 2, {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}}},
        {1, 3, {{3, 3}, {3, 4}, {3, 5}}},
        {3, 3, {{3, 3}, {4, 3}, {5, 3}, {3, 4}, {5, 4}, {3, 5}, {4, 5}, {5, 5}}},
        {0, 3, {}},
        {3, -1, {}},
    };
    // From 3,3 a 3 x 3 outline leaves out 4,4, a 5 x 2 one is two full rows, and a size of 0 or
    // below draws nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x_size << " x " << c.y_size);
        TestBitmap b(64, 64);
        Bitmap_Rect(&b.bitmap, nullptr, nullptr, 3, 3, c.x_size, c.y_size, 7);
        EXPECT_EQ(b.set_pixels(), c.expected);
    }
}

TEST(Circle, RadiusZeroSetsOnlyTheCentre) {
    TestBitmap b(64, 64);
    Bitmap_Circle(&b.bitmap, nullptr, nullptr, 30, 20, 0, 7);
    EXPECT_EQ(b.set_pixels(), (Pixels{{30, 20}}));
}

TEST(Circle, OutlineStaysNearTheRadiusAndIsClipped) {
    TestBitmap b(64, 64);
    Bitmap_Circle(&b.bitmap, nullptr, nullptr, 32, 32, 20, 7);
    const Pixels whole = b.set_pixels();
    EXPECT_GT(whole.size(), 100u);
    for (const auto& [x, y] : whole) {
        const double r = std::hypot(x - 32, y - 32);
        EXPECT_GE(r, 18.5);  // points are truncated, up to a pixel off per axis
        EXPECT_LE(r, 21.5);
    }
    EXPECT_TRUE(whole.count({52, 32}) || whole.count({51, 32}));
    TestBitmap clipped(64, 64);
    // This window runs to column 95, past the bitmap's 64 columns, so the bitmap's edge still has
    // to limit the drawing.
    const RECT clip{32, 0, 64, 64};
    Bitmap_Circle(&clipped.bitmap, &clip, nullptr, 32, 32, 20, 7);
    for (const auto& p : clipped.set_pixels()) EXPECT_GE(p.first, 32);
    // The farthest pixel, 63,63, is about 89 from the centre, so an outline of radius 1000 misses
    // the bitmap.
    Bitmap_Circle(&clipped.bitmap, nullptr, nullptr, 0, 0, 1000, 7);  // wholly outside: no harm
}

}  // namespace
