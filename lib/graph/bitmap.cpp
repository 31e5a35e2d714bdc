// SPDX-License-Identifier: Zlib
// Off-screen bitmaps: set-up, the clip window, and the clipped block
// operations built on the blit loops.
#include "lib/blit/blit.h"
#include "lib/debug/debug.h"
#include "lib/graph/graph.h"
#include "lib/graph/graph_private.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// A rectangle being cut to a window, with the source position that follows it.
struct Span {
    int x, y, width, height;
    int src_x, src_y;
};

int clamp_to_int(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// Cuts span to the window (left, right, top, bottom in that order). A top cut
// advances the source for a normal copy, a bottom cut for a mirrored one.
// Returns false when nothing remains. Worked in 64 bits so that positions and
// sizes far off the bitmap (the unchecked paste variants) cannot overflow.
bool cut_to_window(Span& span, int left, int top, int right, int bottom, bool mirrored) {
    using Wide = long long;
    Wide x = span.x, y = span.y, width = span.width, height = span.height;
    Wide src_x = span.src_x, src_y = span.src_y;
    if (x < left) {
        width -= left - x;
        src_x += left - x;
        x = left;
    }
    if (x + width > right) width = right - x;
    if (y < top) {
        height -= top - y;
        if (!mirrored) src_y += top - y;
        y = top;
    }
    if (y + height > bottom) {
        if (mirrored) src_y += y + height - bottom;
        height = bottom - y;
    }
    if (width <= 0 || height <= 0) return false;
    // What remains lies inside the window and, for the checked copies, inside
    // the source, so every value fits in int again.
    span = {static_cast<int>(x),      static_cast<int>(y),     static_cast<int>(width),
            static_cast<int>(height), static_cast<int>(src_x), static_cast<int>(src_y)};
    return true;
}

bool clip_span(const BITMAP* bitmap, const RECT* clip, Span& span, bool mirrored) {
    int left, top, right, bottom;
    Graph_ClipWindow(bitmap, clip, &left, &top, &right, &bottom);
    return cut_to_window(span, left, top, right, bottom, mirrored);
}

unsigned char* pixel(const BITMAP* bitmap, int x, int y) {
    return bitmap->data + x + static_cast<std::ptrdiff_t>(y) * bitmap->x_size;
}

void mark(DIRTY_GRID* grid, const Span& span) {
    if (grid) DirtyGrid_Mark(grid, span.x, span.y, span.width, span.height, GRAPH_DIRTY);
}

// Source pointer and skip of a clipped copy; a mirrored copy starts at the
// last source row and walks upwards.
struct SourceWalk {
    const unsigned char* start;
    int skip;
};

SourceWalk source_walk(const BITMAP* source, const Span& span, bool mirrored) {
    if (mirrored) return {pixel(source, span.src_x, span.src_y + span.height - 1), -source->x_size - span.width};
    return {pixel(source, span.src_x, span.src_y), source->x_size - span.width};
}

enum class CopyKind { Opaque, Transparent };

void blit(CopyKind kind, const unsigned char* src, unsigned char* dest, int src_skip, int dest_skip, int width,
          int height) {
    if (kind == CopyKind::Opaque)
        Blit_Copy(src, dest, src_skip, dest_skip, width, height);
    else
        Blit_CopyTransparent(src, dest, src_skip, dest_skip, width, height);
}

// The copies' source rectangle lies inside the source bitmap.
void assert_source_rectangle(const BITMAP* source, int src_x, int src_y, int x_size, int y_size) {
    DEBUG_ASSERT(src_x >= 0);
    DEBUG_ASSERT(src_y >= 0);
    DEBUG_ASSERT(src_x + x_size <= source->x_size);
    DEBUG_ASSERT(src_y + y_size <= source->y_size);
}

// The shared tail of Bitmap_Copy and Bitmap_CopyTransparent: clip, walk, mark.
void copy_clipped(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const BITMAP* source, int src_x,
                  int src_y, int x_size, int y_size, bool mirrored, CopyKind kind) {
    Span span{x, y, x_size, y_size, src_x, src_y};
    if (!clip_span(bitmap, clip, span, mirrored)) return;
    const SourceWalk walk = source_walk(source, span, mirrored);
    unsigned char* dest = pixel(bitmap, span.x, span.y);
    blit(kind, walk.start, dest, walk.skip, bitmap->x_size - span.width, span.width, span.height);
    mark(grid, span);
}

// Cuts to the destination's bounds only (the paste variants).
void paste(BITMAP* bitmap, int x, int y, const BITMAP* source, int src_x, int src_y, int x_size, int y_size,
           CopyKind kind) {
    Span span{x, y, x_size, y_size, src_x, src_y};
    if (!cut_to_window(span, 0, 0, bitmap->x_size, bitmap->y_size, false)) return;
    const unsigned char* src = pixel(source, span.src_x, span.src_y);
    unsigned char* dest = pixel(bitmap, span.x, span.y);
    blit(kind, src, dest, source->x_size - span.width, bitmap->x_size - span.width, span.width, span.height);
}

}  // namespace

graph_private::ClipWindow graph_private::clip_window(const ClipWindow& bounds, const RECT* clip) {
    if (!clip) return bounds;
    const long long right = static_cast<long long>(clip->x) + clip->x_size;
    const long long bottom = static_cast<long long>(clip->y) + clip->y_size;
    return {std::max(clip->x, bounds.left), std::max(clip->y, bounds.top),
            clamp_to_int(std::min<long long>(right, bounds.right)),
            clamp_to_int(std::min<long long>(bottom, bounds.bottom))};
}

void Graph_ClipWindow(const BITMAP* bitmap, const RECT* clip, int* left, int* top, int* right, int* bottom) {
    const graph_private::ClipWindow window = graph_private::clip_window({0, 0, bitmap->x_size, bitmap->y_size}, clip);
    *left = window.left;
    *top = window.top;
    *right = window.right;
    *bottom = window.bottom;
}

int Bitmap_Init(BITMAP* bitmap, int x_size, int y_size, unsigned char* data) {
    DEBUG_ASSERT(bitmap);
    bitmap->x_size = x_size;
    bitmap->y_size = y_size;
    if (data) {
        bitmap->data = data;
        bitmap->external = 1;
    } else {
        const bool sizes_valid = x_size >= 0 && y_size >= 0;
        const size_t bytes = sizes_valid ? static_cast<size_t>(x_size) * static_cast<size_t>(y_size) : 0;
        bitmap->data = sizes_valid ? static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1)) : nullptr;
        bitmap->external = 0;
    }
    return bitmap->data != nullptr;
}

void Bitmap_Done(BITMAP* bitmap) {
    DEBUG_ASSERT(bitmap);
    if (bitmap->data && !bitmap->external) {
        std::free(bitmap->data);
        bitmap->data = nullptr;
    }
}

void Bitmap_Clear(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int colour) {
    DEBUG_ASSERT(bitmap);
    Bitmap_FillRect(bitmap, clip, grid, 0, 0, bitmap->x_size, bitmap->y_size, colour);
}

void Bitmap_FillRect(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int x_size, int y_size,
                     int colour) {
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    DEBUG_ASSERT(x_size > 0);
    DEBUG_ASSERT(y_size > 0);
    Span span{x, y, x_size, y_size, 0, 0};
    if (!clip_span(bitmap, clip, span, false)) return;
    Blit_Fill(pixel(bitmap, span.x, span.y), bitmap->x_size - span.width, span.width, span.height, colour);
    mark(grid, span);
}

void Bitmap_Copy(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const BITMAP* source, int src_x,
                 int src_y, int x_size, int y_size) {
    DEBUG_ASSERT(x_size >= 0);
    const bool mirrored = y_size < 0;
    if (mirrored) y_size = -y_size;
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    DEBUG_ASSERT(source);
    DEBUG_ASSERT(source->data);
    assert_source_rectangle(source, src_x, src_y, x_size, y_size);
    copy_clipped(bitmap, clip, grid, x, y, source, src_x, src_y, x_size, y_size, mirrored, CopyKind::Opaque);
}

void Bitmap_CopyTransparent(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const BITMAP* source,
                            int src_x, int src_y, int x_size, int y_size) {
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    DEBUG_ASSERT(source);
    DEBUG_ASSERT(source->data);
    DEBUG_ASSERT(x_size > 0);
    DEBUG_ASSERT(y_size > 0);
    DEBUG_ASSERT(x_size >= 0);
    assert_source_rectangle(source, src_x, src_y, x_size, y_size);
    copy_clipped(bitmap, clip, grid, x, y, source, src_x, src_y, x_size, y_size, false, CopyKind::Transparent);
}

void Bitmap_CopyRemap(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const BITMAP* source, int src_x,
                      int src_y, int x_size, int y_size, const unsigned char* remap) {
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    DEBUG_ASSERT(source);
    DEBUG_ASSERT(source->data);
    // The loop forms an entry's address from the table's base with the pixel
    // as low byte, so the base must be 256-aligned (tested on the full width).
    const auto remap_address = reinterpret_cast<uintptr_t>(remap);
    Debug_Assert(((remap_address & 0xff) == 0 && remap_address != 0) ? 1 : 0, __LINE__, __FILE__,
                 "(((int) remap & 0x000000ff) == 0) && (int) remap");
    DEBUG_ASSERT(x_size > 0);
    DEBUG_ASSERT(y_size > 0);
    assert_source_rectangle(source, src_x, src_y, x_size, y_size);
    Span span{x, y, x_size, y_size, src_x, src_y};
    if (!clip_span(bitmap, clip, span, false)) return;
    Blit_CopyRemap(pixel(bitmap, span.x, span.y), pixel(source, span.src_x, span.src_y), span.width, span.height,
                   bitmap->x_size - span.width, source->x_size - span.width, remap);
    mark(grid, span);
}

void Bitmap_CopyScaled(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int dest_x, int dest_y, int dest_x_size,
                       int dest_y_size, const BITMAP* source, int src_x, int src_y, int src_x_size, int src_y_size) {
    (void)grid;  // a scaled copy marks nothing
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    DEBUG_ASSERT(dest_x >= 0);
    DEBUG_ASSERT(dest_y >= 0);
    DEBUG_ASSERT(dest_x_size > 0);
    DEBUG_ASSERT(dest_y_size > 0);
    DEBUG_ASSERT(dest_x + dest_x_size <= bitmap->x_size);
    DEBUG_ASSERT(dest_y + dest_y_size <= bitmap->y_size);
    DEBUG_ASSERT(source);
    DEBUG_ASSERT(source->data);
    DEBUG_ASSERT(src_x >= 0);
    DEBUG_ASSERT(src_y >= 0);
    DEBUG_ASSERT(src_x_size > 0);
    DEBUG_ASSERT(src_y_size > 0);
    DEBUG_ASSERT(src_x + src_x_size <= source->x_size);
    DEBUG_ASSERT(src_y + src_y_size <= source->y_size);
    DEBUG_ASSERT(clip == NULL);
    // 16.16 steps, computed once the sizes are known to be positive; the
    // positions accumulate by addition and their integer parts pick the pixels.
    const uint64_t x_step = (static_cast<uint64_t>(src_x_size) << 16) / static_cast<uint64_t>(dest_x_size);
    const uint64_t y_step = (static_cast<uint64_t>(src_y_size) << 16) / static_cast<uint64_t>(dest_y_size);
    uint64_t y_position = 0;
    for (int row = 0; row < dest_y_size; ++row, y_position += y_step) {
        unsigned char* dest = pixel(bitmap, dest_x, dest_y + row);
        const unsigned char* src = pixel(source, src_x, src_y + static_cast<int>(y_position >> 16));
        uint64_t x_position = 0;
        for (int column = 0; column < dest_x_size; ++column, x_position += x_step) dest[column] = src[x_position >> 16];
    }
}

void Bitmap_Paste(BITMAP* bitmap, int x, int y, const BITMAP* source, int src_x, int src_y, int x_size, int y_size) {
    paste(bitmap, x, y, source, src_x, src_y, x_size, y_size, CopyKind::Opaque);
}

void Bitmap_PasteTransparent(BITMAP* bitmap, int x, int y, const BITMAP* source, int src_x, int src_y, int x_size,
                             int y_size) {
    paste(bitmap, x, y, source, src_x, src_y, x_size, y_size, CopyKind::Transparent);
}
