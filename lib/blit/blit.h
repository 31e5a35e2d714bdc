// SPDX-License-Identifier: Zlib
// lib/blit: the inner block loops of the graphics library. Raw pointers and
// row skips (bytes between the end of one row's span and the start of the
// next; negative when rows are walked upwards). height must be at least 1;
// a zero width walks the rows without touching pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// width copies of colour's low byte per row.
void Blit_Fill(unsigned char* dest, int dest_skip, int width, int height, int colour);
// Opaque copy of width bytes per row.
void Blit_Copy(const unsigned char* src, unsigned char* dest, int src_skip, int dest_skip, int width, int height);
// Source bytes 0 leave the destination unchanged.
void Blit_CopyTransparent(const unsigned char* src, unsigned char* dest, int src_skip, int dest_skip, int width,
                          int height);
// Note the order: destination first, sizes before skips. Source 0 skipped,
// any other p writes remap[p]; remap is 256-byte aligned.
void Blit_CopyRemap(unsigned char* dest, const unsigned char* src, int width, int height, int dest_skip, int src_skip,
                    const unsigned char* remap);
// dest[i] = table[src[i]] for count bytes; src may be dest.
void Blit_Lookup(unsigned char* dest, const unsigned char* src, int count, const unsigned char* table);

// ---------------------------------------------------------------------------
// Run-length pixmaps, fog and visibility (rlepixmap.cpp)
//
// Run-length pixmaps are coded as "Run-length rows" below describes (a skip byte
// there is the transparent count, a control byte the run code).

// Draws height rows from first_row, each with skip_x pixels hidden at the
// left and width pixels visible. dest is the first visible pixel of the first
// drawn row; dest_skip the bitmap pitch minus width. Stored runs are copied,
// remapped runs written through remap (256-byte aligned).
void Blit_RlePixmapRemap(unsigned char* dest, int dest_skip, const void* rlepixmap, int skip_x, int first_row,
                         int width, int height, const unsigned char* remap);
// As Blit_RlePixmapRemap, but every run (of either kind) replaces each
// destination pixel d by shades[d]; the run's data bytes are not used.
void Blit_RlePixmapShade(unsigned char* dest, int dest_skip, const void* rlepixmap, int skip_x, int first_row,
                         int width, int height, const unsigned char* shades);
// Applies a fog buffer of 16-bit codes (kind in bits 14-15, count in 0-13):
// clear, dither (pixels whose address plus parity is even become 0), black,
// end of row (parity + 1; two in succession end the buffer). dest is the
// area's top-left; row_skip the pitch minus x_size. x_size is not used.
void Blit_FogRle(unsigned char* dest, int row_skip, int parity, const void* fogrlebuffer, int x_size);
// One 16-bit entry per pixel, rows seeing_pitch bytes apart: bit 15 clear
// sets the pixel to 0, bit 15 with a zero low part shades it, else it stays.
void Blit_Seeing(unsigned char* data, int pitch, int x, int y, int width, int height, const void* seeing,
                 int seeing_pitch, const unsigned char* shades);
// Byte-coded fog with clipping: kind in bits 6-7 (kind 3 as kind 0), count
// in bits 0-5, rows buffer_pitch bytes apart; skip_x pixels of each row are
// hidden. Its dither blackens pixels whose address plus parity is odd; the
// parity grows by 1 per row.
void Blit_FogBytes(unsigned char* dest, const void* buffer, int skip_x, int width, int height, int dest_skip,
                   int buffer_pitch, int parity);

// ---------------------------------------------------------------------------
// Run-length rows. Run-length images: the row coding shared by the sprite frames (drawn by
// lib/vid) and the run-length pixmaps (drawn by lib/blit for lib/graph), and
// the one reader of it. This is the description the other headers point to.
//
// An image carries no header; its width and height come from its owner. It
// starts with a row offset table: one unsigned 16-bit little-endian value per
// row, the byte offset of that row's data from the image's first byte (the
// first byte of the table); row 0 is the top row. Each row is a sequence of
// groups: a transparent count byte (0..255 pixels left untouched), then a
// run code byte:
//   0x00..0x7F  a plain run: that many colour bytes follow, drawn as stored;
//   0x81..0xFF  a remapped run of (code & 0x7F) colour bytes, which follow
//               and are drawn through the caller's remap table;
//   0x80        end of row: no bytes follow, the rest of the row is
//               transparent.
// The transparent counts and run lengths of a row add up to the image's
// width, or the row stops earlier with the end code. A plain run of length 0
// lets a transparent stretch longer than 255 be written as several groups.
// Pixmaps close every row with the end code; sprite frames may leave it out
// of a row that reaches the width. Readers stop at the last visible column,
// so nothing after it is needed. The data is trusted here: loaders validate.

constexpr int BLIT_RLE_END_OF_ROW = 0x80;  // the run code that ends a row
constexpr int BLIT_RLE_REMAPPED = 0x80;    // run code bit of a remapped run
constexpr int BLIT_RLE_LENGTH_MASK = 0x7F;

// The first group of row in the image.
inline const unsigned char* Blit_RleRow(const unsigned char* image, int row) {
    const unsigned offset = image[2 * row] | static_cast<unsigned>(image[2 * row + 1]) << 8;
    return image + offset;
}

// Reads one row from its first group with the first hidden pixels hidden
// and width pixels visible after them: calls run(column, colours, count,
// remapped) for the visible part of every run, in order, with column counted
// from the first visible pixel and colours at the part's first colour byte.
// Hidden groups are passed by counting, and the row is read only as far as
// its last visible pixel. Inline: it is the inner loop of every run-length
// drawer.
template <class Run>
inline void Blit_ReadRleRow(const unsigned char* p, int hidden, int width, Run&& run) {
    int column = -hidden;  // where the next pixel lands, from the first visible one
    // Groups whose pixels begin left of the visible span; the run that
    // reaches into it is cut to its visible part.
    while (column < 0) {
        if (column + p[0] >= 0) break;
        column += p[0];
        const int code = p[1];
        if (code == BLIT_RLE_END_OF_ROW) return;
        const int n = code & BLIT_RLE_LENGTH_MASK;
        const unsigned char* colours = p + 2;
        p = colours + n;
        if (column + n > 0) {
            const int visible = column + n;
            const bool remapped = (code & BLIT_RLE_REMAPPED) != 0;
            run(0, colours - column, visible < width ? visible : width, remapped);
            if (visible >= width) return;
            column = visible;
            break;
        }
        column += n;
    }
    // The visible groups, from p. A run code is read only when its pixels
    // begin inside the visible span: a row that reaches the width may end
    // after a transparent count.
    for (;;) {
        column += p[0];
        if (column >= width) return;
        const int code = p[1];
        if (code == BLIT_RLE_END_OF_ROW) return;
        const int n = code & BLIT_RLE_LENGTH_MASK;
        const unsigned char* colours = p + 2;
        p = colours + n;
        const bool remapped = (code & BLIT_RLE_REMAPPED) != 0;
        const int room = width - column;
        if (n >= room) {
            run(column, colours, room, remapped);
            return;
        }
        run(column, colours, n, remapped);
        column += n;
    }
}

// ---------------------------------------------------------------------------
// Runs: the short spans the run-length drawers write, a few to 127 bytes.
// Inline and without library calls: for such lengths a call to memcpy costs
// more than the copy (and its string instructions are slow on short runs).

// Covers n bytes with fixed-size blocks, block.template operator()<N>(offset):
// 16-byte blocks with the last one ending at the n-th byte (overlapping),
// two overlapping 8- or 4-byte blocks below 16, first, middle and last byte
// below 4. Nothing past n is touched, so the block operation must give the
// same result when applied twice to a byte (a copy, a fill, a mask).
template <typename Block>
inline void Blit_CoverRun(size_t n, Block&& block) {
    if (n >= 16) {
        for (size_t i = 0; i + 16 < n; i += 16) block.template operator()<16>(i);
        block.template operator()<16>(n - 16);
    } else if (n >= 8) {
        block.template operator()<8>(0);
        block.template operator()<8>(n - 8);
    } else if (n >= 4) {
        block.template operator()<4>(0);
        block.template operator()<4>(n - 4);
    } else if (n > 0) {
        block.template operator()<1>(0);
        block.template operator()<1>(n / 2);
        block.template operator()<1>(n - 1);
    }
}

// Blit_CopyRun's block: N bytes at a time through a local array, one load
// and one store each. A class rather than a template lambda, which this
// header (compiled by library users as C++17 too) cannot use.
struct Blit_CopyBlock {
    unsigned char* d;
    const unsigned char* s;
    template <size_t N>
    void operator()(size_t at) const {
        unsigned char block[N];
        std::memcpy(block, s + at, N);
        std::memcpy(d + at, block, N);
    }
};

// Copies n bytes; d and s do not overlap.
inline void Blit_CopyRun(unsigned char* d, const unsigned char* s, size_t n) { Blit_CoverRun(n, Blit_CopyBlock{d, s}); }

// d[i] = table[s[i]] for n bytes, four at a time. s may be d itself (a
// shade): each word is looked up whole before it is stored.
inline void Blit_LookupRun(unsigned char* d, const unsigned char* s, size_t n, const unsigned char* table) {
    if (n >= 16) return Blit_Lookup(d, s, static_cast<int>(n), table);
    size_t i = 0;
    // The byte order as the compiler predefines it: std::endian is C++20.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; i + 4 <= n; i += 4) {
        const uint32_t word = static_cast<uint32_t>(table[s[i]]) | static_cast<uint32_t>(table[s[i + 1]]) << 8 |
                              static_cast<uint32_t>(table[s[i + 2]]) << 16 |
                              static_cast<uint32_t>(table[s[i + 3]]) << 24;
        std::memcpy(d + i, &word, 4);
    }
#endif
    for (; i < n; ++i) d[i] = table[s[i]];
}

// The visible part of a run at d: a plain run as stored, a remapped run
// through remap.
inline void Blit_PutRun(unsigned char* d, const unsigned char* colours, size_t n, bool remapped,
                        const unsigned char* remap) {
    if (remapped)
        Blit_LookupRun(d, colours, n, remap);
    else
        Blit_CopyRun(d, colours, n);
}

// ---------------------------------------------------------------------------
// Run tables (runtable.cpp): a run-length image decoded once, so that drawing
// it reads no codes. Each row's visible runs, in order, as {column, length,
// remapped, colours}; the transparent stretches are the gaps between them.
// A table is built for the image's width and height and gives the same
// pixels as reading the image with Blit_ReadRleRow at any clipping inside
// that width and height.
//
// The drawers (Vid_DrawRleFrame, Vid_DrawRleShadow, Bitmap_DrawRlePixmap,
// Bitmap_ShadeRlePixmap) look the image's address up in a registry of tables
// and read the codes as before for an image without one. The sprite loader
// registers a table for every image block it loads (decoded at the first
// look-up) and removes it when it frees the block; the block's bytes must
// not change while it is registered (a loaded frame is read-only: the
// sprite access calls give read access). Builds without NDEBUG check, at
// every look-up after the decoding, that the bytes the table was built
// from are unchanged, and assert "frame_unchanged" when they are not.

struct BLIT_RUN {
    uint32_t column;   // the run's first pixel in its image row
    uint16_t colours;  // offset of its first colour byte from the image's first byte
    uint16_t row;      // its image row
    uint8_t length;    // 1..127 pixels
    uint8_t remapped;  // 1: drawn through the remap table
};

struct BLIT_RUN_TABLE {
    const unsigned char* image;  // the image the table was built from
    int width;
    int height;
    uint32_t* row_runs;  // height + 1 entries: row r's runs are runs[row_runs[r]] .. runs[row_runs[r + 1] - 1]
    BLIT_RUN* runs;
    uint32_t image_bytes;  // builds without NDEBUG: the image bytes the build read, from the first
    uint32_t checksum;     // and their checksum (0 and 0 in other builds)
    int built;             // 0 until the runs are decoded
};

// The bytes Blit_BuildRunTable writes for the image (width and height at
// least 1, at most 65535 image bytes as in a sprite file's block; the bytes
// trusted, as the drawers trust them).
size_t Blit_RunTableBytes(const unsigned char* image, int width, int height);
// Builds the table in memory of Blit_RunTableBytes bytes, aligned as malloc
// aligns, and returns it there.
const BLIT_RUN_TABLE* Blit_BuildRunTable(void* memory, const unsigned char* image, int width, int height);
// Only the header, in the same memory: the runs are decoded at the first
// Blit_FindRunTable that finds the table (the first draw pays, not the load).
BLIT_RUN_TABLE* Blit_PrepareRunTable(void* memory, const unsigned char* image, int width, int height);
// The registry of tables by image address: one table an image. The owner
// of a table removes it before it frees the table or the image.
void Blit_AddRunTable(BLIT_RUN_TABLE* table);
void Blit_RemoveRunTable(const unsigned char* image);
// The registered table of image that covers width x height (its runs
// decoded now if they were not yet), else null.
const BLIT_RUN_TABLE* Blit_FindRunTable(const unsigned char* image, int width, int height);

// The runs of a row with a pixel among the width visible after the first
// hidden ones: first .. last - 1.
struct BLIT_RUN_SPAN {
    const BLIT_RUN* first;
    const BLIT_RUN* last;
};
inline BLIT_RUN_SPAN Blit_VisibleRuns(const BLIT_RUN_TABLE* table, int row, int hidden, int width) {
    const BLIT_RUN* first = table->runs + table->row_runs[row];
    const BLIT_RUN* last = table->runs + table->row_runs[row + 1];
    const long long end = static_cast<long long>(hidden) + width;
    while (first < last && first->column + static_cast<long long>(first->length) <= hidden) ++first;
    while (last > first && last[-1].column >= end) --last;
    return {first, last};
}

// The visible part of a visible run: column counted from the first visible
// pixel, its first colour byte and its length (at least 1).
struct BLIT_RUN_PART {
    int column;
    const unsigned char* colours;
    int count;
};
inline BLIT_RUN_PART Blit_VisiblePart(const BLIT_RUN_TABLE* table, const BLIT_RUN* run, int hidden, int width) {
    const long long from = std::max<long long>(run->column, hidden);
    const long long to =
        std::min<long long>(run->column + static_cast<long long>(run->length), static_cast<long long>(hidden) + width);
    return {static_cast<int>(from - hidden), table->image + run->colours + (from - run->column),
            static_cast<int>(to - from)};
}

// Calls run(column, colours, count, remapped) for the visible part of every
// run of span, as Blit_ReadRleRow does.
template <class Run>
inline void Blit_ForEachRun(const BLIT_RUN_TABLE* table, BLIT_RUN_SPAN span, int hidden, int width, Run&& run) {
    for (const BLIT_RUN* r = span.first; r < span.last; ++r) {
        const BLIT_RUN_PART part = Blit_VisiblePart(table, r, hidden, width);
        run(part.column, part.colours, part.count, r->remapped != 0);
    }
}

// The visible runs of rows first_row .. first_row + rows - 1, one after the
// other, with their destination: row k's first visible pixel is at
// dest + k * pitch. A plain loop (no callback), so that writers compiled for
// other instructions can use it: while (cursor.next()) write cursor.at.
struct BLIT_RUN_CURSOR {
    const BLIT_RUN_TABLE* table;
    int row, end_row, hidden, width;
    unsigned char* row_dest;  // the current row's first visible pixel
    std::ptrdiff_t pitch;
    const BLIT_RUN* run = nullptr;
    const BLIT_RUN* last = nullptr;
    unsigned char* at = nullptr;  // the current part: destination, colours, pixels, kind
    const unsigned char* colours = nullptr;
    int count = 0;
    bool remapped = false;

    BLIT_RUN_CURSOR(const BLIT_RUN_TABLE* t, int first_row, int rows, int hidden_, int width_, unsigned char* dest,
                    std::ptrdiff_t pitch_)
        : table(t),
          row(first_row),
          end_row(first_row + rows),
          hidden(hidden_),
          width(width_),
          row_dest(dest - pitch_),
          pitch(pitch_) {}

    bool next() {
        while (run == last) {
            if (row == end_row) return false;
            const BLIT_RUN_SPAN span = Blit_VisibleRuns(table, row++, hidden, width);
            run = span.first;
            last = span.last;
            row_dest += pitch;
        }
        const BLIT_RUN_PART part = Blit_VisiblePart(table, run, hidden, width);
        at = row_dest + part.column;
        colours = part.colours;
        count = part.count;
        remapped = run->remapped != 0;
        ++run;
        return true;
    }
};

// The runs of rows first_row .. first_row + rows - 1 of a drawing that
// hides no column (the whole width visible), with the same members as
// BLIT_RUN_CURSOR: one loop over the runs, no row boundaries, no cuts.
struct BLIT_WHOLE_RUNS {
    const BLIT_RUN_TABLE* table;
    int first_row;
    unsigned char* dest;
    std::ptrdiff_t pitch;
    const BLIT_RUN* run;
    const BLIT_RUN* last;
    unsigned char* at = nullptr;
    const unsigned char* colours = nullptr;
    int count = 0;
    bool remapped = false;

    BLIT_WHOLE_RUNS(const BLIT_RUN_TABLE* t, int first_row_, int rows, unsigned char* dest_, std::ptrdiff_t pitch_)
        : table(t),
          first_row(first_row_),
          dest(dest_),
          pitch(pitch_),
          run(t->runs + t->row_runs[first_row_]),
          last(t->runs + t->row_runs[first_row_ + rows]) {}

    bool next() {
        if (run == last) return false;
        at = dest + (run->row - first_row) * pitch + run->column;
        colours = table->image + run->colours;
        count = run->length;
        remapped = run->remapped != 0;
        ++run;
        return true;
    }
};

// Writes the visible runs of rows first_row .. first_row + rows - 1 (hidden
// pixels hidden, width visible) to dest, the first visible pixel of the
// first row, rows pitch bytes apart: plain runs as stored, remapped runs
// through remap (256-byte aligned).
void Blit_WriteRuns(const BLIT_RUN_TABLE* table, int first_row, int rows, int hidden, int width, unsigned char* dest,
                    std::ptrdiff_t pitch, const unsigned char* remap);
// Every visible run pixel d becomes shades[d] (256-byte aligned).
void Blit_ShadeRuns(const BLIT_RUN_TABLE* table, int first_row, int rows, int hidden, int width, unsigned char* dest,
                    std::ptrdiff_t pitch, const unsigned char* shades);
