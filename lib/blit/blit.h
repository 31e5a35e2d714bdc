// lib/blit: the inner block loops of the graphics library. Raw pointers and
// row skips (bytes between the end of one row's span and the start of the
// next; negative when rows are walked upwards). height must be at least 1;
// a zero width walks the rows without touching pixels.
#pragma once

// width copies of colour's low byte per row.
void Blit_Fill(unsigned char* dest, int dest_skip, int width, int height, int colour);
// Opaque copy of width bytes per row.
void Blit_Copy(const unsigned char* src, unsigned char* dest, int src_skip, int dest_skip,
               int width, int height);
// Source bytes 0 leave the destination unchanged.
void Blit_CopyTransparent(const unsigned char* src, unsigned char* dest, int src_skip,
                          int dest_skip, int width, int height);
// Note the order: destination first, sizes before skips. Source 0 skipped,
// any other p writes remap[p]; remap is 256-byte aligned.
void Blit_CopyRemap(unsigned char* dest, const unsigned char* src, int width, int height,
                    int dest_skip, int src_skip, const unsigned char* remap);
