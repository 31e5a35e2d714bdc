// SPDX-License-Identifier: Zlib
// Rectangles between bitmaps and video memory in its 64 KB banks, row by
// row; a row that crosses the end of a bank is split around the bank switch.
#include "lib/blit/blit.h"
#include "lib/debug/debug.h"
#include "lib/graph/graph.h"
#include "lib/graph/graph_private.h"
#include "pc/pc.h"

#include <algorithm>

using graph_private::clip_window;
using graph_private::ClipWindow;
using graph_private::screen;

namespace {

enum class Direction { ToScreen, FromScreen };
enum class Banks { Write, Read, Both };

// One transfer after clipping: a bitmap rectangle and its screen position.
struct Transfer {
    int x, y, screen_x, screen_y, width, height;
};

constexpr RECT kScreen{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

ClipWindow screen_window() { return {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}; }

ClipWindow bitmap_window(const BITMAP* bitmap) { return {0, 0, bitmap->x_size, bitmap->y_size}; }

// The bitmap's positions that are also positions on the screen.
ClipWindow bitmap_within_screen(const BITMAP* bitmap) { return clip_window(bitmap_window(bitmap), &kScreen); }

// Clipping works on the bitmap-side position and moves the screen position
// with it: the bitmap side is cut to bitmap_side (the clip window), and, so
// that no transfer leaves the page, the screen side to screen_side. Each cut
// moves both positions. Returns false when nothing remains.
bool cut(Transfer& t, const ClipWindow& bitmap_side, const ClipWindow& screen_side) {
    using Wide = long long;  // positions far off the page must not overflow
    const Wide left = std::max({Wide{0}, Wide{bitmap_side.left} - t.x, Wide{screen_side.left} - t.screen_x});
    const Wide top = std::max({Wide{0}, Wide{bitmap_side.top} - t.y, Wide{screen_side.top} - t.screen_y});
    const Wide x = t.x + left, screen_x = t.screen_x + left;
    const Wide y = t.y + top, screen_y = t.screen_y + top;
    const Wide width = std::min({t.width - left, bitmap_side.right - x, screen_side.right - screen_x});
    const Wide height = std::min({t.height - top, bitmap_side.bottom - y, screen_side.bottom - screen_y});
    if (width <= 0 || height <= 0) return false;
    // Whatever remains lies inside both windows, so it fits in int again.
    t = {static_cast<int>(x),        static_cast<int>(y),     static_cast<int>(screen_x),
         static_cast<int>(screen_y), static_cast<int>(width), static_cast<int>(height)};
    return true;
}

void select_bank(Banks banks, int bank) {
    switch (banks) {
        case Banks::Write:
            Vesa_SetWriteBank(bank);
            break;
        case Banks::Read:
            Vesa_SetReadBank(bank);
            break;
        case Banks::Both:
            Vesa_SetBank(bank);
            break;
    }
}

// Copies n bytes between a bitmap row and video memory.
void copy_piece(Direction direction, unsigned char* bitmap_pixels, unsigned char* window_pixels, int n) {
    if (direction == Direction::ToScreen)
        Blit_Copy(bitmap_pixels, window_pixels, 0, 0, n, 1);
    else
        Blit_Copy(window_pixels, bitmap_pixels, 0, 0, n, 1);
}

void transfer(const BITMAP* bitmap, Transfer t, int page, Direction direction, Banks banks) {
    const int line = screen.bytes_per_line;
    const int window_size = screen.window_size;
    if (line <= 0 || window_size <= 0)  // no graphics mode set: no video memory layout
        return;
    PC_BANK_WINDOW window{nullptr, -1};  // the VESA calls skip a bank already selected
    const long long first_line = static_cast<long long>(page) * screen.lines_per_page + t.screen_y;
    for (int row = 0; row < t.height; ++row) {
        unsigned char* bitmap_row = bitmap->data + t.x + static_cast<std::ptrdiff_t>(t.y + row) * bitmap->x_size;
        const long long offset = t.screen_x + (first_line + row) * line;
        pc_walk_banked_span(
            window, static_cast<uint32_t>(window_size), static_cast<uint64_t>(offset), t.width,
            [banks](int bank) { select_bank(banks, bank); },
            [&](unsigned char* window_pixels, int first, int n) {
                copy_piece(direction, bitmap_row + first, window_pixels, n);
            });
    }
}

}  // namespace

void Bitmap_ToScreen(const BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int screen_x, int screen_y,
                     int x_size, int y_size) {
    (void)grid;  // video memory has no dirty grid
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    DEBUG_ASSERT(x_size > 0);
    DEBUG_ASSERT(y_size > 0);
    DEBUG_ASSERT(x >= 0);
    DEBUG_ASSERT(y >= 0);
    DEBUG_ASSERT(x + x_size <= bitmap->x_size);
    DEBUG_ASSERT(y + y_size <= bitmap->y_size);
    // The clip rectangle cut to the screen is applied to the bitmap-side position.
    Transfer t{x, y, screen_x, screen_y, x_size, y_size};
    if (cut(t, clip_window(bitmap_within_screen(bitmap), clip), screen_window()))
        transfer(bitmap, t, screen.work_page, Direction::ToScreen, Banks::Write);
}

void Bitmap_FromScreen(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int screen_x, int screen_y,
                       int x_size, int y_size) {
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    DEBUG_ASSERT(x_size > 0);
    DEBUG_ASSERT(y_size > 0);
    DEBUG_ASSERT(screen_x >= 0);
    DEBUG_ASSERT(screen_y >= 0);
    DEBUG_ASSERT(screen_x + x_size <= SCREEN_WIDTH);
    DEBUG_ASSERT(screen_y + y_size <= SCREEN_HEIGHT);
    Transfer t{x, y, screen_x, screen_y, x_size, y_size};
    if (!cut(t, clip_window(bitmap_window(bitmap), clip), screen_window())) return;
    if (grid) DirtyGrid_Mark(grid, t.x, t.y, t.width, t.height, GRAPH_DIRTY);
    transfer(bitmap, t, screen.work_page, Direction::FromScreen, Banks::Read);
}

void Bitmap_ToVisible(const BITMAP* bitmap, int x, int y, int screen_x, int screen_y, int x_size, int y_size) {
    Transfer t{x, y, screen_x, screen_y, x_size, y_size};
    if (cut(t, bitmap_within_screen(bitmap), screen_window()))
        transfer(bitmap, t, screen.visible_page, Direction::ToScreen, Banks::Both);
}

void Bitmap_FromVisible(BITMAP* bitmap, int x, int y, int screen_x, int screen_y, int x_size, int y_size) {
    Transfer t{x, y, screen_x, screen_y, x_size, y_size};
    if (cut(t, bitmap_window(bitmap), screen_window()))
        transfer(bitmap, t, screen.visible_page, Direction::FromScreen, Banks::Both);
}
