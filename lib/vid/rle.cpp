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

// Whether any run of drawn rows first .. end - 1 has a visible pixel.
bool any_visible(const BLIT_RUN_TABLE* table, const vid_private::Placement& at, int first, int end) {
    for (int i = first; i < end; ++i) {
        const BLIT_RUN_SPAN span = Blit_VisibleRuns(table, at.skip_rows + i, at.skip_columns, at.columns);
        if (span.first != span.last) return true;
    }
    return false;
}

// From the run table, in groups of rows that lie in one bank (all of them in
// a virtual buffer): each group through one pointer, its bank selected only
// when something of it is written, as the walk would; a row that crosses a
// bank boundary is walked run by run.
template <class Surface, class Put, class Runs>
void draw_from_table(Surface& surface, const BLIT_RUN_TABLE* table, const vid_private::Placement& at, Put&& put,
                     Runs&& runs) {
    const long long start = surface.offset(at.first_column, at.first_row);
    for (int i = 0; i < at.rows;) {
        const long long row_start = start + i * surface.pitch;
        if (surface.one_bank(row_start, at.columns)) {
            int end = i + 1;
            while (end < at.rows && surface.one_bank(row_start, (end - i) * surface.pitch + at.columns)) ++end;
            if (any_visible(table, at, i, end))
                runs(table, at.skip_rows + i, end - i, at.skip_columns, at.columns, surface.memory_at(row_start),
                     surface.pitch);
            i = end;
            continue;
        }
        const BLIT_RUN_SPAN span = Blit_VisibleRuns(table, at.skip_rows + i, at.skip_columns, at.columns);
        Blit_ForEachRun(table, span, at.skip_columns, at.columns,
                        [&](int column, const uint8_t* source, int count, bool remapped) {
                            surface.span(row_start + column, count,
                                         [&](uint8_t* d, int first, int n) { put(d, source + first, n, remapped); });
                        });
        ++i;
    }
}

// From the codes, row by row: a row in one bank through one pointer, the
// others walked run by run.
template <class Surface, class Put>
void draw_from_codes(Surface& surface, const uint8_t* data, const vid_private::Placement& at, Put&& put) {
    for (int i = 0; i < at.rows; ++i) {
        const uint8_t* codes = Blit_RleRow(data, at.skip_rows + i);
        const long long start = surface.offset(at.first_column, at.first_row + i);
        if (surface.one_bank(start, at.columns)) {
            uint8_t* row = nullptr;
            Blit_ReadRleRow(codes, at.skip_columns, at.columns,
                            [&](int column, const uint8_t* source, int count, bool remapped) {
                                if (count == 0) return;  // no write, so no bank selection
                                if (row == nullptr) row = surface.memory_at(start);
                                put(row + column, source, count, remapped);
                            });
            continue;
        }
        Blit_ReadRleRow(codes, at.skip_columns, at.columns,
                        [&](int column, const uint8_t* source, int count, bool remapped) {
                            surface.span(start + column, count,
                                         [&](uint8_t* d, int first, int n) { put(d, source + first, n, remapped); });
                        });
    }
}

// What a drawer writes: put(destination, colours, count, remapped) for a
// run's visible part, runs(table, first row, rows, hidden, width, dest,
// pitch) for rows of a run table.
template <class Surface, class Put, class Runs>
int draw_rle(Surface& surface, const uint8_t* data, int width, int height, Put&& put, Runs&& runs) {
    vid_private::Placement at;
    if (!vid_private::place_at_cursor(width, height, kit_intersect_clip(kit_get_clip(), surface.extent), &at))
        return -1;
    if (const BLIT_RUN_TABLE* table = Blit_FindRunTable(data, width, height))
        draw_from_table(surface, table, at, put, runs);
    else
        draw_from_codes(surface, data, at, put);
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
            [remap](const BLIT_RUN_TABLE* t, int first_row, int rows, int hidden, int columns, uint8_t* dest,
                    long long pitch) { Blit_WriteRuns(t, first_row, rows, hidden, columns, dest, pitch, remap); });
    });
}

int Vid_DrawRleShadow(const unsigned char* data, int width, int height, const unsigned char* table) {
    return vid_private::with_current_surface(true, [&](auto& surface) {
        return draw_rle(
            surface, data, width, height,
            [table](uint8_t* d, const uint8_t*, int n, bool) { Blit_LookupRun(d, d, static_cast<size_t>(n), table); },
            [table](const BLIT_RUN_TABLE* t, int first_row, int rows, int hidden, int columns, uint8_t* dest,
                    long long pitch) { Blit_ShadeRuns(t, first_row, rows, hidden, columns, dest, pitch, table); });
    });
}
