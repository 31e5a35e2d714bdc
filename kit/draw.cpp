// SPDX-License-Identifier: Zlib
// Drawing state and the drawing operations: text in the built-in 8x16 set,
// clipped lines, fills. Every write goes to the current surface (the open
// virtual buffer or the active page, bank by bank) and stays
// inside it, also for the operations that ignore the clip rectangle.
#include <algorithm>
#include <cstring>

#include "kit/kit_private.h"

namespace kit_private {
namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// Walks a span of the page bank by bank (see pc_walk_banked_span).
template <typename Piece>
void banked_span(Surface& s, int x, int y, int count, Piece&& piece) {
    const uint32_t offset = s.page_offset + uint32_t(y) * s.stride + uint32_t(x);
    pc_walk_banked_span(s.bank, kBankSize, offset, count, kit_switch_bank, piece);
}

int64_t floor_div(__int128 a, __int128 b) {  // b > 0
    __int128 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return int64_t(std::clamp<__int128>(q, INT64_MIN, INT64_MAX));
}
int64_t ceil_div(__int128 a, __int128 b) { return -floor_div(-a, b); }

// The pixels of a Bresenham line are major = a0 + sa * i and
// minor = b0 + sb * floor((2 db i + da) / (2 da)) for i = 0 .. da. The clip is
// applied by working out the range of i whose pixels lie inside, so the
// visible pixels are exactly those of the unclipped line.
struct Axis {
    int64_t start, delta, sign, lo, hi;  // lo..hi: the visible range on this axis
};

bool step_range_major(const Axis& a, int64_t* first, int64_t* last) {
    const int64_t lo = a.sign > 0 ? a.lo - a.start : a.start - a.hi;
    const int64_t hi = a.sign > 0 ? a.hi - a.start : a.start - a.lo;
    *first = std::max<int64_t>(*first, lo);
    *last = std::min<int64_t>(*last, hi);
    return *first <= *last;
}

bool step_range_minor(const Axis& b, int64_t da, int64_t* first, int64_t* last) {
    const int64_t klo = b.sign > 0 ? b.lo - b.start : b.start - b.hi;
    const int64_t khi = b.sign > 0 ? b.hi - b.start : b.start - b.lo;
    if (klo > khi) return false;
    if (b.delta == 0) return klo <= 0 && 0 <= khi;
    const __int128 two_da = __int128(2) * da, two_db = __int128(2) * b.delta;
    *first = std::max(*first, ceil_div(two_da * klo - da, two_db));
    *last = std::min(*last, ceil_div(two_da * (__int128(khi) + 1) - da, two_db) - 1);
    return *first <= *last;
}

void draw_clipped_line(int x1, int y1, int x2, int y2, KIT_CLIP clip) {
    if (clip.minx > clip.maxx || clip.miny > clip.maxy) return;
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    Axis ax{x1, dx < 0 ? -dx : dx, dx < 0 ? -1 : 1, clip.minx, clip.maxx};
    Axis ay{y1, dy < 0 ? -dy : dy, dy < 0 ? -1 : 1, clip.miny, clip.maxy};
    const Axis& major = x_major ? ax : ay;
    const Axis& minor = x_major ? ay : ax;
    const int64_t da = major.delta;
    int64_t first = 0, last = da;
    if (!step_range_major(major, &first, &last)) return;
    if (da == 0) {
        if (minor.start < minor.lo || minor.start > minor.hi) return;
    } else if (!step_range_minor(minor, da, &first, &last)) {
        return;
    }
    Surface s = current_surface();
    const uint8_t color = uint8_t(state().color);
    const int64_t two_da = 2 * da, two_db = 2 * minor.delta;
    int64_t k = 0, r = 0;
    if (da > 0) {
        const __int128 num = __int128(two_db) * first + da;
        k = int64_t(num / two_da);
        r = int64_t(num % two_da);
    }
    for (int64_t i = first; i <= last; ++i) {
        const int64_t a = major.start + major.sign * i;
        const int64_t b = minor.start + minor.sign * k;
        surface_put(s, int(x_major ? a : b), int(x_major ? b : a), color);
        r += two_db;
        if (r >= two_da) {
            r -= two_da;
            ++k;
        }
    }
}

}  // namespace

Surface current_surface() {
    const State& st = state();
    if (st.open_buffer >= 0) {
        const VirtualBuffer& vb = st.buffers[size_t(st.open_buffer)];
        return {vb.memory, vb.width, vb.height, uint32_t(vb.width), 0, {nullptr, -1}};
    }
    if (!kit_is_banked_mode(st.mode->number)) return {nullptr, 0, 0, 0, 0, {nullptr, -1}};
    const uint32_t page_offset = uint32_t(kit_get_page_first_bank(st.active_page)) * kBankSize;
    return {nullptr, st.mode->width, st.mode->height, uint32_t(st.bytes_per_line), page_offset, {nullptr, -1}};
}

KIT_CLIP surface_extent(const Surface& s) { return {0, s.width - 1, 0, s.height - 1}; }

void surface_put(Surface& s, int x, int y, uint8_t color) {
    if (s.memory) {
        s.memory[size_t(y) * s.stride + size_t(x)] = color;
        return;
    }
    banked_span(s, x, y, 1, [color](uint8_t* p, int, int) { *p = color; });
}

void surface_fill(Surface& s, int x, int y, int count, uint8_t color) {
    if (s.memory) {
        std::memset(s.memory + size_t(y) * s.stride + size_t(x), color, size_t(count));
        return;
    }
    banked_span(s, x, y, count, [color](uint8_t* p, int, int n) { std::memset(p, color, size_t(n)); });
}

void surface_copy(Surface& s, int x, int y, const uint8_t* pixels, int count) {
    if (s.memory) {
        std::memcpy(s.memory + size_t(y) * s.stride + size_t(x), pixels, size_t(count));
        return;
    }
    banked_span(s, x, y, count, [pixels](uint8_t* p, int first, int n) { std::memcpy(p, pixels + first, size_t(n)); });
}

}  // namespace kit_private

using kit_private::state;

void kit_set_color(int index) { state().color = index & 0xFF; }

void kit_move_to(int x, int y) {
    state().cursor_x = x;
    state().cursor_y = y;
}

void kit_set_text_justify(int horizontal, int vertical) {
    state().justify_h = std::clamp(horizontal, -1, 1);
    state().justify_v = std::clamp(vertical, -1, 1);
}

// Text is placed by its bottom-left pixel: the justification moves that
// point from the cursor (v -1: bottom row at the cursor, 0: centred, 1: the
// text hangs below it). The cursor ends at the bottom-right end of the text,
// also for an empty text.
void kit_print_text(const char* text, int count) {
    if (!text || count < 0) return;
    const size_t length = strnlen(text, size_t(count));
    kit_private::State& st = state();
    const int64_t width = int64_t(kit_private::kGlyphWidth) * int64_t(length);
    const int64_t left = st.cursor_x - (st.justify_h + 1) * width / 2;
    const int64_t bottom = st.cursor_y + (st.justify_v + 1) * kit_private::kGlyphHeight / 2;
    const int64_t top = bottom - (kit_private::kGlyphHeight - 1);

    kit_private::Surface s = kit_private::current_surface();
    const KIT_CLIP ext = kit_private::surface_extent(s);
    const uint8_t color = uint8_t(st.color);
    for (size_t i = 0; i < length; ++i) {
        const int64_t x0 = left + int64_t(i) * kit_private::kGlyphWidth;
        if (x0 > ext.maxx || x0 + kit_private::kGlyphWidth - 1 < ext.minx) continue;
        const uint8_t* glyph = kit_get_glyph8x16(static_cast<unsigned char>(text[i]));
        for (int row = 0; row < kit_private::kGlyphHeight; ++row) {
            const int64_t y = top + row;
            if (y < ext.miny || y > ext.maxy || glyph[row] == 0) continue;
            for (int col = 0; col < kit_private::kGlyphWidth; ++col) {
                const int64_t x = x0 + col;
                if ((glyph[row] & (0x80 >> col)) && x >= ext.minx && x <= ext.maxx)
                    kit_private::surface_put(s, int(x), int(y), color);
            }
        }
    }
    st.cursor_x = int(std::clamp<int64_t>(left + width, INT32_MIN, INT32_MAX));
    st.cursor_y = int(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX));
}

void kit_draw_line_to(int x, int y) {
    kit_private::State& st = state();
    const kit_private::Surface s = kit_private::current_surface();
    const KIT_CLIP clip = kit_intersect_clip(st.clip, kit_private::surface_extent(s));
    kit_private::draw_clipped_line(st.cursor_x, st.cursor_y, x, y, clip);
    st.cursor_x = x;
    st.cursor_y = y;
}

void kit_fill_rect(int minx, int maxx, int miny, int maxy) {
    kit_private::Surface s = kit_private::current_surface();
    const KIT_CLIP r = kit_intersect_clip({minx, maxx, miny, maxy}, kit_private::surface_extent(s));
    if (r.minx > r.maxx) return;
    const uint8_t color = uint8_t(state().color);
    for (int y = r.miny; y <= r.maxy; ++y) kit_private::surface_fill(s, r.minx, y, r.maxx - r.minx + 1, color);
}

// The clip rectangle is kept inside the current surface, so that the direct
// drawing routines that read it never write outside the surface.
void kit_set_clip_rect(int minx, int maxx, int miny, int maxy) {
    const kit_private::Surface s = kit_private::current_surface();
    state().clip = kit_intersect_clip({minx, maxx, miny, maxy}, kit_private::surface_extent(s));
}
