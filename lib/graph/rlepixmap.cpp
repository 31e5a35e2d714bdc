// SPDX-License-Identifier: Zlib
// Run-length pixmaps (drawn as stored or remapped, or as a shadow through a
// shade table), fog buffers and visibility maps on a bitmap: the checks and
// the clip; the blit loops do the walking.
#include "lib/blit/blit.h"
#include "lib/debug/debug.h"
#include "lib/graph/graph.h"

#include <algorithm>
#include <cstdint>

namespace {

// The loops put the pixel value into the low byte of the table's address.
bool table_aligned(const unsigned char* table) {
    const auto address = reinterpret_cast<uintptr_t>(table);
    return (address & 0xff) == 0 && address != 0;
}

// The alignment check, naming the table as the caller's parameter is named.
void assert_table_aligned(const unsigned char* table, const char* expression) {
    Debug_Assert(table_aligned(table) ? 1 : 0, __LINE__, __FILE__, expression);
}

// The fog and visibility maps are drawn unclipped, from a place inside the
// bitmap and no wider than it.
void assert_unclipped(const BITMAP* bitmap, const RECT* clip, int x, int y, int x_size) {
    DEBUG_ASSERT(clip == NULL);
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    DEBUG_ASSERT(x >= 0);
    DEBUG_ASSERT(y >= 0);
    DEBUG_ASSERT(x + x_size <= bitmap->x_size);
}

enum class PixmapKind { Remap, Shade };

void draw_pixmap(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const void* rlepixmap, int x_size,
                 int y_size, const unsigned char* table, PixmapKind kind) {
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    DEBUG_ASSERT(rlepixmap);
    assert_table_aligned(table, kind == PixmapKind::Remap ? "(((int) remap & 0x000000ff) == 0) && (int) remap"
                                                          : "(((int) shades & 0x000000ff) == 0) && (int) shades");
    DEBUG_ASSERT(x_size > 0);
    DEBUG_ASSERT(y_size > 0);
    int left, top, right, bottom;
    Graph_ClipWindow(bitmap, clip, &left, &top, &right, &bottom);
    const long long x0 = std::max<long long>(x, left), y0 = std::max<long long>(y, top);
    const long long x1 = std::min<long long>(static_cast<long long>(x) + x_size, right);
    const long long y1 = std::min<long long>(static_cast<long long>(y) + y_size, bottom);
    if (x1 <= x0 || y1 <= y0) return;
    const int width = static_cast<int>(x1 - x0), height = static_cast<int>(y1 - y0);
    const int skip_x = static_cast<int>(x0 - x), first_row = static_cast<int>(y0 - y);
    unsigned char* dest = bitmap->data + x0 + y0 * bitmap->x_size;
    const int dest_skip = bitmap->x_size - width;
    if (kind == PixmapKind::Remap)
        Blit_RlePixmapRemap(dest, dest_skip, rlepixmap, skip_x, first_row, width, height, table);
    else
        Blit_RlePixmapShade(dest, dest_skip, rlepixmap, skip_x, first_row, width, height, table);
    if (grid) DirtyGrid_Mark(grid, static_cast<int>(x0), static_cast<int>(y0), width, height, GRAPH_DIRTY);
}

}  // namespace

void Bitmap_DrawRlePixmap(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const void* rlepixmap,
                          int x_size, int y_size, const unsigned char* remap) {
    draw_pixmap(bitmap, clip, grid, x, y, rlepixmap, x_size, y_size, remap, PixmapKind::Remap);
}

void Bitmap_ShadeRlePixmap(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const void* rlepixmap,
                           int x_size, int y_size, const unsigned char* shades) {
    draw_pixmap(bitmap, clip, grid, x, y, rlepixmap, x_size, y_size, shades, PixmapKind::Shade);
}

void Bitmap_DrawFog(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int parity,
                    const void* fogrlebuffer, int x_size) {
    assert_unclipped(bitmap, clip, x, y, x_size);
    DEBUG_ASSERT(fogrlebuffer);
    unsigned char* dest = bitmap->data + x + static_cast<std::ptrdiff_t>(y) * bitmap->x_size;
    Blit_FogRle(dest, bitmap->x_size - x_size, parity, fogrlebuffer, x_size);
    if (grid) DirtyGrid_Mark(grid, 0, 0, bitmap->x_size, bitmap->y_size, GRAPH_DIRTY);
}

void Bitmap_DrawSeeing(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int x_size, int y_size,
                       const void* seeing, int seeing_pitch, const unsigned char* shades) {
    assert_unclipped(bitmap, clip, x, y, x_size);
    DEBUG_ASSERT(y + y_size <= bitmap->y_size);
    assert_table_aligned(shades, "(((int) shades & 0x000000ff) == 0) && (int) shades");
    DEBUG_ASSERT(seeing);
    if (x_size <= 0 || y_size <= 0) return;
    Blit_Seeing(bitmap->data, bitmap->x_size, x, y, x_size, y_size, seeing, seeing_pitch, shades);
    if (grid) DirtyGrid_Mark(grid, x, y, x_size, y_size, GRAPH_DIRTY);
}
