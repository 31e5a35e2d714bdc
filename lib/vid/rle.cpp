// SPDX-License-Identifier: Zlib
// Run-length image drawing: frames with remapped runs, and shaded silhouettes.
//
// Rows (coded as lib/blit/blit.h describes under "Run-length rows") are read only as far as the
// right edge of the visible span; rows above the clip rectangle are reached
// through the row offset table without reading them.
#include "lib/blit/blit.h"
#include "lib/vid/vid.h"
#include "lib/vid/vid_private.h"

namespace {

// Places and clips the image, then decodes every drawn row, handing each
// visible run piece to emit(surface, offset of its first pixel, source,
// count, remapped).
template <class Surface, class Emit>
int draw_rle(Surface& surface, const uint8_t* data, int width, int height, Emit&& emit) {
    vid_private::Placement at;
    if (!vid_private::place_at_cursor(width, height, kit_intersect_clip(kit_get_clip(), surface.extent), &at))
        return -1;
    for (int i = 0; i < at.rows; ++i) {
        const int image_row = at.skip_rows + i;
        const long long start = surface.offset(at.first_column, at.first_row + i);
        Blit_ReadRleRow(Blit_RleRow(data, image_row), at.skip_columns, at.columns,
                        [&](int column, const uint8_t* source, int count, bool remapped) {
                            emit(surface, start + column, source, count, remapped);
                        });
    }
    return 0;
}

}  // namespace

int Vid_DrawRleFrame(const unsigned char* data, int width, int height, const unsigned char* remap) {
    return vid_private::with_current_surface(true, [&](auto& surface) {
        return draw_rle(surface, data, width, height,
                        [remap](auto& s, long long offset, const uint8_t* source, int count, bool remapped) {
                            if (remapped) {
                                s.span(offset, count, [&](uint8_t* d, int first, int n) {
                                    Blit_LookupRun(d, source + first, static_cast<size_t>(n), remap);
                                });
                            } else {
                                s.span(offset, count, [&](uint8_t* d, int first, int n) {
                                    Blit_CopyRun(d, source + first, static_cast<size_t>(n));
                                });
                            }
                        });
    });
}

int Vid_DrawRleShadow(const unsigned char* data, int width, int height, const unsigned char* table) {
    return vid_private::with_current_surface(true, [&](auto& surface) {
        return draw_rle(
            surface, data, width, height, [table](auto& s, long long offset, const uint8_t*, int count, bool) {
                s.span(offset, count,
                       [&](uint8_t* d, int, int n) { Blit_LookupRun(d, d, static_cast<size_t>(n), table); });
            });
    });
}
