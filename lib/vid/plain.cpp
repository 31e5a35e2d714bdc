// SPDX-License-Identifier: Zlib
// Plain images (width x height bytes, rows top to bottom) placed with their
// lower-left pixel at the graphics cursor and clipped to the clip rectangle:
// transparent copies, remapped copies and shading under a mask.
#include "lib/vid/vid.h"
#include "lib/vid/vid_private.h"

namespace {

// Calls pixel(destination byte, image byte) for every visible pixel, row by
// row; the image's rows are line_length bytes apart.
template <class Surface, class Pixel>
int draw_plain(Surface& surface, const uint8_t* image, int width, int height, long long line_length, Pixel&& pixel) {
    vid_private::Placement at;
    if (!vid_private::place_at_cursor(width, height, kit_intersect_clip(kit_get_clip(), surface.extent), &at))
        return -1;
    for (int i = 0; i < at.rows; ++i) {
        const uint8_t* source = image + (at.skip_rows + i) * line_length + at.skip_columns;
        surface.span(surface.offset(at.first_column, at.first_row + i), at.columns, [&](uint8_t* d, int first, int n) {
            const uint8_t* src = source + first;
            for (int k = 0; k < n; ++k) pixel(d[k], src[k]);
        });
    }
    return 0;
}

void copy_unless_zero(uint8_t& d, uint8_t p) {
    if (p != 0) d = p;
}

}  // namespace

int Vid_DrawTransparent(const unsigned char* image, int width, int height) {
    return vid_private::with_current_surface(
        false, [&](auto& surface) { return draw_plain(surface, image, width, height, width, copy_unless_zero); });
}

int Vid_DrawTransparentPart(const unsigned char* image, int width, int height, int line_length) {
    return vid_private::with_current_surface(
        false, [&](auto& surface) { return draw_plain(surface, image, width, height, line_length, copy_unless_zero); });
}

int Vid_ShadeUnder(const unsigned char* image, int width, int height, const unsigned char* table) {
    return vid_private::with_current_surface(true, [&](auto& surface) {
        return draw_plain(surface, image, width, height, width, [table](uint8_t& d, uint8_t p) {
            if (p != 0) d = table[d];
        });
    });
}

int Vid_DrawRemapped(const unsigned char* image, int width, int height, const unsigned char* table) {
    return vid_private::with_current_surface(true, [&](auto& surface) {
        return draw_plain(surface, image, width, height, width, [table](uint8_t& d, uint8_t p) {
            if (p != 0) d = table[p];
        });
    });
}
