// SPDX-License-Identifier: Zlib
// Run-length image drawing: frames with remapped runs, and shaded silhouettes.
//
// A block with a run table (lib/blit/blit.h, "Run tables": the sprite loader
// builds one for every block it loads) is drawn from its table; any other
// block is decoded as it is drawn: rows (coded as lib/blit/blit.h describes
// under "Run-length rows") are read only as far as the right edge of the
// visible span, and rows above the clip rectangle are reached through the
// row offset table without reading them.
//
// A row that lies in one bank of a banked page is written through one
// pointer, its bank selected once, at its first write; only rows that cross
// a bank boundary are walked bank by bank, run by run.
#include "lib/blit/blit.h"
#include "lib/vid/vid.h"
#include "lib/vid/vid_private.h"

namespace {

// What a drawer writes: put(destination, colours, count, remapped) for a
// run's visible part, runs(table, span, hidden, width, row) for a row's runs
// from a run table.
template <class Surface, class Put, class Runs>
int draw_rle(Surface& surface, const uint8_t* data, int width, int height, Put&& put, Runs&& runs) {
    vid_private::Placement at;
    if (!vid_private::place_at_cursor(width, height, kit_intersect_clip(kit_get_clip(), surface.extent), &at))
        return -1;
    const BLIT_RUN_TABLE* table = Blit_FindRunTable(data, width, height);
    for (int i = 0; i < at.rows; ++i) {
        const int image_row = at.skip_rows + i;
        const long long start = surface.offset(at.first_column, at.first_row + i);
        auto walk = [&](int column, const uint8_t* source, int count, bool remapped) {
            surface.span(start + column, count,
                         [&](uint8_t* d, int first, int n) { put(d, source + first, n, remapped); });
        };
        const bool one_bank = surface.one_bank(start, at.columns);
        if (table != nullptr) {
            const BLIT_RUN_SPAN span = Blit_VisibleRuns(table, image_row, at.skip_columns, at.columns);
            if (span.first == span.last) continue;
            if (one_bank)
                runs(table, span, at.skip_columns, at.columns, surface.memory_at(start));
            else
                Blit_ForEachRun(table, span, at.skip_columns, at.columns, walk);
        } else if (one_bank) {
            uint8_t* row = nullptr;
            Blit_ReadRleRow(Blit_RleRow(data, image_row), at.skip_columns, at.columns,
                            [&](int column, const uint8_t* source, int count, bool remapped) {
                                if (count == 0) return;  // no write, so no bank selection
                                if (row == nullptr) row = surface.memory_at(start);
                                put(row + column, source, count, remapped);
                            });
        } else {
            Blit_ReadRleRow(Blit_RleRow(data, image_row), at.skip_columns, at.columns, walk);
        }
    }
    return 0;
}

}  // namespace

int Vid_DrawRleFrame(const unsigned char* data, int width, int height, const unsigned char* remap) {
    return vid_private::with_current_surface(true, [&](auto& surface) {
        return draw_rle(
            surface, data, width, height,
            [remap](uint8_t* d, const uint8_t* source, int n, bool remapped) {
                Blit_PutRun(d, source, static_cast<size_t>(n), remapped, remap);
            },
            [remap](const BLIT_RUN_TABLE* t, BLIT_RUN_SPAN span, int hidden, int columns, uint8_t* row) {
                Blit_WriteRuns(t, span, hidden, columns, row, remap);
            });
    });
}

int Vid_DrawRleShadow(const unsigned char* data, int width, int height, const unsigned char* table) {
    return vid_private::with_current_surface(true, [&](auto& surface) {
        return draw_rle(
            surface, data, width, height,
            [table](uint8_t* d, const uint8_t*, int n, bool) { Blit_LookupRun(d, d, static_cast<size_t>(n), table); },
            [table](const BLIT_RUN_TABLE* t, BLIT_RUN_SPAN span, int hidden, int columns, uint8_t* row) {
                Blit_ShadeRuns(t, span, hidden, columns, row, table);
            });
    });
}
