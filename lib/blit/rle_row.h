// Run-length images: the row coding shared by the sprite frames (drawn by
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
#pragma once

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
