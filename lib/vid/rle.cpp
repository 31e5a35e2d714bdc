// Run-length image drawing: frames with remapped runs, and shaded silhouettes.
//
// Rows (coded as lib/blit/blit.h describes under "Run-length rows") are read only as far as the
// right edge of the visible span; rows above the clip rectangle are reached
// through the row offset table without reading them.
#include <cstring>

#include "lib/blit/blit.h"
#include "lib/vid/vid.h"
#include "lib/vid/vid_private.h"

namespace {

// n from one to two words: the first and the last word, which may overlap.
template <typename Word>
inline void copy_head_and_tail(uint8_t* d, const uint8_t* s, int n) {
    Word head, tail;
    std::memcpy(&head, s, sizeof head);
    std::memcpy(&tail, s + n - sizeof tail, sizeof tail);
    std::memcpy(d, &head, sizeof head);
    std::memcpy(d + n - sizeof tail, &tail, sizeof tail);
}

// Copies a plain run. Runs are mostly a few pixels long, where a library
// call costs more than the copy: up to 16 bytes go as two overlapping
// fixed-size moves (or singly below 4).
inline void copy_run(uint8_t* d, const uint8_t* s, int n) {
    if (n > 16) {
        std::memcpy(d, s, static_cast<size_t>(n));
    } else if (n >= 8) {
        copy_head_and_tail<uint64_t>(d, s, n);
    } else if (n >= 4) {
        copy_head_and_tail<uint32_t>(d, s, n);
    } else {
        for (int k = 0; k < n; ++k) d[k] = s[k];
    }
}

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
                                    const uint8_t* src = source + first;
                                    for (int k = 0; k < n; ++k) d[k] = remap[src[k]];
                                });
                            } else {
                                s.span(offset, count,
                                       [&](uint8_t* d, int first, int n) { copy_run(d, source + first, n); });
                            }
                        });
    });
}

int Vid_DrawRleShadow(const unsigned char* data, int width, int height, const unsigned char* table) {
    return vid_private::with_current_surface(true, [&](auto& surface) {
        return draw_rle(surface, data, width, height,
                        [table](auto& s, long long offset, const uint8_t*, int count, bool) {
                            s.span(offset, count, [&](uint8_t* d, int, int n) {
                                for (int k = 0; k < n; ++k) d[k] = table[d[k]];
                            });
                        });
    });
}
