// lib/blit: the inner block loops of the graphics library. Raw pointers and
// row skips (bytes between the end of one row's span and the start of the
// next; negative when rows are walked upwards). height must be at least 1;
// a zero width walks the rows without touching pixels.
#pragma once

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

// ---------------------------------------------------------------------------
// Run-length pixmaps, fog and visibility (rlepixmap.cpp)
//
// Run-length pixmaps are coded as lib/blit/rle_row.h describes (a skip byte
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
