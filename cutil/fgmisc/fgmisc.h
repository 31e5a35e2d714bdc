// SPDX-License-Identifier: Zlib
// Graphics start and stop, text, lines and rectangles, and PCX loading over
// the graphics kit, from a file or (fgloadpcxanysizememory,
// fgloadpcxassertsizememory) from a file's bytes in memory.
#pragma once

#include <cstddef>

// Starts the kit, switches to 640 x 480 x 256 (kit mode 25) and loads
// "font.fgf"; a font that cannot be loaded stops the program.
void fginitgraphics(void);
// Returns to the video mode that was active before and frees the fonts.
void fgclosegraphics(void);
// Formatted text (at most 255 characters) in the built-in 8x16 set, left at
// x, hanging below y: the first cell covers rows y + 1 to y + 16.
void fgprintat(int x, int y, int colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Line from (x1, y1) to (x2, y2), clipped to the kit's clip rectangle.
void fgdrawline(int x1, int y1, int x2, int y2, int colour);
// Filled rectangle with corners (x1, y1) and (x2, y2) in any order, unclipped.
void fgfillrect(int x1, int y1, int x2, int y2, int colour);

// Load a PCX file into a new block of width x height bytes (standard
// allocator; the caller frees it). Any failure prints a message and ends the
// program with exit code 1. A non-zero palette loads the file's 256-colour
// palette into the display.
unsigned char* fgloadpcxanysize(const char* filename, int* width, int* height, int palette);
unsigned char* fgloadpcxassertsize(const char* filename, int width, int height, int palette);
// The same two loaders over the bytes of a PCX file in memory (through the
// kit's memory entries); name stands for the file in the messages.
unsigned char* fgloadpcxanysizememory(const unsigned char* bytes, size_t size, const char* name, int* width,
                                      int* height, int palette);
unsigned char* fgloadpcxassertsizememory(const unsigned char* bytes, size_t size, const char* name, int width,
                                         int height, int palette);
