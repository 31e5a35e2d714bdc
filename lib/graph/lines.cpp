// SPDX-License-Identifier: Zlib
// One-colour outlines on a bitmap: pixels, clipped lines (Bresenham),
// rectangles and 64-sided circles.
#include "lib/debug/debug.h"
#include "lib/graph/graph.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

struct Point {
    int x, y;
};

struct Window {
    int left, top, right, bottom;
};

struct OutCodes {
    int x, y;
};

OutCodes out_codes(const Window& w, const Point& p) {
    OutCodes codes;
    Graph_OutCode(w.left, w.top, w.right, w.bottom, p.x, p.y, &codes.x, &codes.y);
    return codes;
}

// Both end points beyond the same side: nothing of the line is visible.
bool beyond_one_side(const Window& w, const Point& a, const Point& b) {
    const OutCodes ca = out_codes(w, a), cb = out_codes(w, b);
    return ca.x * cb.x == 1 || ca.y * cb.y == 1;
}

bool inside(const Window& w, const Point& p) {
    const OutCodes c = out_codes(w, p);
    return c.x == 0 && c.y == 0;
}

int clamp_to_int(double value) {
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Moves an end point to the target column (or row) along the line, measured
// from end point 1: along = base + trunc(slope * (target - base)). Returns
// false when the line does not advance along that axis (nothing to cut).
bool move_along(int& moving_across, int& moving_along, int base_across, int base_along, int other_across,
                int other_along, int target) {
    const double run = static_cast<double>(other_across) - base_across;
    if (run == 0) return false;
    const double slope = (static_cast<double>(other_along) - base_along) / run;
    moving_along = clamp_to_int(base_along + std::trunc(slope * (static_cast<double>(target) - base_across)));
    moving_across = target;
    return true;
}

// Cuts one end point to the window: in x, then in y. p1 is end point 1 (the
// base of every measurement), p2 the other one. Returns false when the line
// proves to be invisible.
bool cut_end_point(const Window& w, Point& moving, Point& p1, Point& p2) {
    OutCodes codes = out_codes(w, moving);
    if (codes.x != 0) {
        if (beyond_one_side(w, p1, p2)) return false;
        const int target = codes.x > 0 ? w.right - 1 : w.left;
        if (!move_along(moving.x, moving.y, p1.x, p1.y, p2.x, p2.y, target)) return false;
        codes = out_codes(w, moving);
    }
    if (codes.y != 0) {
        if (beyond_one_side(w, p1, p2)) return false;
        const int target = codes.y > 0 ? w.bottom - 1 : w.top;
        if (!move_along(moving.y, moving.x, p1.y, p1.x, p2.y, p2.x, target)) return false;
    }
    return true;
}

// Cutting an end point can leave it outside near a corner (the truncation,
// or a line that passes the corner outside); the cut is repeated a few times,
// and a line whose end points are not both inside afterwards is dropped, so
// the workers never draw outside the window.
constexpr int kClipPasses = 4;

void set_pixel(BITMAP* bitmap, int x, int y, int colour) {
    bitmap->data[x + static_cast<std::ptrdiff_t>(y) * bitmap->x_size] = static_cast<unsigned char>(colour);
}

// Bresenham along the major axis: set(major, minor) for each step from
// (major1, minor1) to (major2, minor2), major1 <= major2.
template <typename Set>
void bresenham(int major1, int minor1, int major2, int minor2, Set set) {
    set(major1, minor1);
    const int delta_major = major2 - major1;
    const int step = minor1 < minor2 ? 1 : -1;
    const int d2 = 2 * std::abs(minor2 - minor1);
    int err = d2 - delta_major;
    int minor = minor1;
    for (int major = major1 + 1; major <= major2; ++major) {
        if (err >= 0) {
            minor += step;
            err += d2 - 2 * delta_major;
        } else {
            err += d2;
        }
        set(major, minor);
    }
}

}  // namespace

void Graph_OutCode(int left, int top, int right, int bottom, int px, int py, int* out_x, int* out_y) {
    *out_x = px < left ? -1 : (px >= right ? 1 : 0);
    *out_y = py < top ? -1 : (py >= bottom ? 1 : 0);
}

int Graph_ClipLine(int* x1, int* y1, int* x2, int* y2, int left, int top, int right, int bottom) {
    if (left >= right || top >= bottom) return 0;
    const Window w{left, top, right, bottom};
    Point p1{*x1, *y1}, p2{*x2, *y2};
    for (int pass = 0; pass < kClipPasses; ++pass) {
        if (inside(w, p1) && inside(w, p2)) break;
        if (beyond_one_side(w, p1, p2)) return 0;
        if (!cut_end_point(w, p1, p1, p2) || !cut_end_point(w, p2, p1, p2)) return 0;
    }
    if (!inside(w, p1) || !inside(w, p2)) return 0;
    *x1 = p1.x;
    *y1 = p1.y;
    *x2 = p2.x;
    *y2 = p2.y;
    return 1;
}

void Bitmap_PutPixel(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int colour) {
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    if (clip &&
        (x < clip->x || y < clip->y || static_cast<long long>(x) >= static_cast<long long>(clip->x) + clip->x_size ||
         static_cast<long long>(y) >= static_cast<long long>(clip->y) + clip->y_size))
        return;
    if (x < 0 || x >= bitmap->x_size || y < 0 || y >= bitmap->y_size) return;
    set_pixel(bitmap, x, y, colour);
    if (grid) DirtyGrid_Mark(grid, x, y, 1, 1, GRAPH_DIRTY);
}

void Bitmap_Line(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x1, int y1, int x2, int y2, int colour) {
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    int left, top, right, bottom;
    Graph_ClipWindow(bitmap, clip, &left, &top, &right, &bottom);
    if (!Graph_ClipLine(&x1, &y1, &x2, &y2, left, top, right, bottom)) return;
    if (grid)
        DirtyGrid_Mark(grid, std::min(x1, x2), std::min(y1, y2), std::abs(x1 - x2) + 1, std::abs(y1 - y2) + 1,
                       GRAPH_DIRTY);
    if (x1 == x2 && y1 == y2)
        Bitmap_PutPixel(bitmap, clip, grid, x1, y1, colour);
    else if (x1 == x2)
        Bitmap_VLine(bitmap, clip, grid, x1, y1, y2, colour);
    else if (y1 == y2)
        Bitmap_HLine(bitmap, clip, grid, x1, x2, y1, colour);
    else if (std::abs(y1 - y2) < std::abs(x1 - x2))
        Bitmap_LineXMajor(bitmap, clip, grid, x1, y1, x2, y2, colour);
    else
        Bitmap_LineYMajor(bitmap, clip, grid, x1, y1, x2, y2, colour);
}

void Bitmap_HLine(BITMAP* bitmap, const RECT*, DIRTY_GRID*, int x1, int x2, int y, int colour) {
    const int from = std::min(x1, x2), to = std::max(x1, x2);
    std::memset(bitmap->data + from + static_cast<std::ptrdiff_t>(y) * bitmap->x_size,
                static_cast<unsigned char>(colour), static_cast<size_t>(to - from) + 1);
}

void Bitmap_VLine(BITMAP* bitmap, const RECT*, DIRTY_GRID*, int x, int y1, int y2, int colour) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) set_pixel(bitmap, x, y, colour);
}

void Bitmap_LineXMajor(BITMAP* bitmap, const RECT*, DIRTY_GRID*, int x1, int y1, int x2, int y2, int colour) {
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    bresenham(x1, y1, x2, y2, [&](int x, int y) { set_pixel(bitmap, x, y, colour); });
}

void Bitmap_LineYMajor(BITMAP* bitmap, const RECT*, DIRTY_GRID*, int x1, int y1, int x2, int y2, int colour) {
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    bresenham(y1, x1, y2, x2, [&](int y, int x) { set_pixel(bitmap, x, y, colour); });
}

void Bitmap_Rect(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int x_size, int y_size, int colour) {
    if (x_size <= 0 || y_size <= 0) return;
    const int right = x + x_size - 1, bottom = y + y_size - 1;
    Bitmap_Line(bitmap, clip, grid, x, y, right, y, colour);
    if (y_size >= 2) Bitmap_Line(bitmap, clip, grid, x, bottom, right, bottom, colour);
    if (y_size >= 3) {
        Bitmap_Line(bitmap, clip, grid, x, y + 1, x, bottom - 1, colour);
        if (x_size >= 2) Bitmap_Line(bitmap, clip, grid, right, y + 1, right, bottom - 1, colour);
    }
}

void Bitmap_Circle(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int radius, int colour) {
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    // 64 chords between points pi / 32 apart, starting half a step before 0.
    constexpr double kFirstAngle = -0.04908738521875;
    constexpr double kStep = 0.0981747704375;
    constexpr double kFullTurn = 6.283185308;
    const auto point = [&](double angle) {
        return Point{clamp_to_int(std::trunc(x + radius * std::cos(angle))),
                     clamp_to_int(std::trunc(y + radius * std::sin(angle)))};
    };
    Point previous = point(kFirstAngle);
    for (double angle = -kFirstAngle; angle < kFullTurn; angle += kStep) {
        const Point next = point(angle);
        Bitmap_Line(bitmap, clip, grid, previous.x, previous.y, next.x, next.y, colour);
        previous = next;
    }
}
