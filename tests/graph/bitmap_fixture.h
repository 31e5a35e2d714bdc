// SPDX-License-Identifier: Zlib
// Bitmaps and dirty grids over their own memory, for the drawing tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "lib/graph/graph.h"

namespace graph_test {

// A bitmap with its own pixel vector, filled with one value.
struct TestBitmap {
    std::vector<unsigned char> pixels;
    BITMAP bitmap{};
    TestBitmap(int width, int height, unsigned char fill = 0) : pixels(static_cast<size_t>(width * height), fill) {
        Bitmap_Init(&bitmap, width, height, pixels.data());
    }
    unsigned char at(int x, int y) const { return pixels[static_cast<size_t>(y * bitmap.x_size + x)]; }
    std::vector<unsigned char> row(int y) const {
        return {pixels.begin() + y * bitmap.x_size, pixels.begin() + (y + 1) * bitmap.x_size};
    }
    std::vector<unsigned char> column(int x) const {
        std::vector<unsigned char> out;
        for (int y = 0; y < bitmap.y_size; ++y) out.push_back(at(x, y));
        return out;
    }
    // The places of every pixel that is not 0.
    std::set<std::pair<int, int>> set_pixels() const {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < bitmap.y_size; ++y)
            for (int x = 0; x < bitmap.x_size; ++x)
                if (at(x, y) != 0) out.insert({x, y});
        return out;
    }
};

// A 64 x 64 pixel area in a 4 x 4 grid of 16-pixel cells, all clean.
struct GridFixture {
    std::array<unsigned char, 4 * 4> cells{};
    DIRTY_GRID grid{};
    GridFixture() {
        DirtyGrid_Init(&grid, 64, 64, cells.data());
        cells.fill(0);
    }
    int marked() const { return static_cast<int>(std::count(cells.begin(), cells.end(), GRAPH_DIRTY)); }
};

}  // namespace graph_test
