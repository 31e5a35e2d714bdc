// SPDX-License-Identifier: Zlib
// Direct drawing routines that write straight into the graphics kit's current
// surface, using the kit's state: graphics cursor, clip rectangle (inclusive),
// mode, active page and its first bank, bytes per line, bank switching, and
// the open virtual buffer.
//
// Variants, chosen by the kit's state on every call: while a virtual buffer
// is open, its memory (base + row * width + column); otherwise in the banked
// 256-colour modes 24..27, the active page through the 64 KiB window, with a
// bank switch wherever the write position crosses a 64 KiB boundary. In any
// other mode, or for a routine without that variant, nothing is drawn and
// the result is -1.
//
// Run-length image data blocks (sprite frames) are coded as
// lib/blit/blit.h describes under "Run-length rows".
//
// Remap and shade tables are 256 bytes and must start on a 256-byte boundary.
// Blocks and tables are not checked here: loaders validate blocks.
#pragma once

#include <cstdint>

// Run-length image with its lower-left pixel at the graphics cursor, clipped;
// remapped runs go through remap. 0 when drawn (wholly or in part), -1 when
// nothing lies inside the clip rectangle or the mode has no variant.
int Vid_DrawRleFrame(const unsigned char* data, int width, int height, const unsigned char* remap);
// Same placement and clipping; every visible run pixel turns screen pixel d into table[d].
int Vid_DrawRleShadow(const unsigned char* data, int width, int height, const unsigned char* table);

// Plain images (width x height bytes, rows top to bottom), lower-left pixel
// at the graphics cursor, clipped to the clip rectangle; bytes 0 are not drawn.
int Vid_DrawTransparent(const unsigned char* image, int width, int height);  // banked only
int Vid_DrawTransparentPart(const unsigned char* image, int width, int height,
                            int line_length);  // rows line_length bytes apart; banked only
// Where the image byte is not 0, screen pixel d becomes table[d].
int Vid_ShadeUnder(const unsigned char* image, int width, int height, const unsigned char* table);
// An image byte p that is not 0 is drawn as table[p].
int Vid_DrawRemapped(const unsigned char* image, int width, int height, const unsigned char* table);

// Unclipped shadow runs at top-left (x, y) of the active page; 16-bit codes,
// top two bits the operation, low 14 bits a count n: 0 skip n pixels; 1 colour
// 0 on the pixels of the next n where column + parity is even; 2 colour 0 on n
// pixels; 3 end of row: parity + 1, then a next code of 0xC000 or more ends
// the drawing, else writing moves to column x of the next row. width is the
// caller's image width and does not steer the decoding. Banked only.
int Vid_DrawShadowRuns(int x, int y, int parity, const uint16_t* runs, int width);
// Unclipped, top-left (x, y) of the open virtual buffer; one 16-bit mask value
// per pixel, mask rows mask_line_bytes apart: bit 15 clear sets the pixel to 0;
// bit 15 set and low 15 bits 0 turns d into table[d]; otherwise unchanged.
int Vid_ApplyLightMask(int x, int y, int width, int height, const uint16_t* mask, int mask_line_bytes,
                       const unsigned char* table);

// Opaque copy of a width x height image to page (top-left (x, y)), clipped to
// the screen's size, not to the clip rectangle; always the screen, even while
// a virtual buffer is open. Banked only.
int Vid_PutImage(int page, const unsigned char* image, int x, int y, int width, int height);
// The reverse: the page's rectangle into image, clipped the same way.
int Vid_GetImage(int page, unsigned char* image, int x, int y, int width, int height);
// Copies two images of equal height in one pass over the rows they span: the
// first (width first_width, rows packed) to (x1, y1), the second (same width,
// rows second_line_length apart) to (x2, y2), clipped to the screen.
int Vid_CopyPair(int page, const unsigned char* first, int x1, int y1, const unsigned char* second, int x2, int y2,
                 int second_line_length, int first_width, int height);

// Static table of eleven unsigned 16-bit values 0, 1, ..., 10.
const uint16_t* Vid_GetCountTable();
// Bank-select helper: switches the window to bank n plus the active page's first bank.
using VID_BANK_SELECT = void (*)(int n);
VID_BANK_SELECT Vid_GetBankSelect();
