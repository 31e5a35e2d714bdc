// SPDX-License-Identifier: Zlib
// lib/graph: the 8-bit graphics library. Off-screen bitmaps, clipping, block
// operations and the dirty grid; the VESA screen with two pages, banked
// transfers, the shadow palette and the software mouse cursor.
//
// Every drawing operation takes the destination bitmap, then an optional clip
// rectangle (may be null), then an optional dirty grid (may be null), then
// positions and sizes. A drawing that received a grid marks the rectangle it
// actually touched (after clipping). Bad arguments end the program through
// Debug_Assert with the text of the failed expression.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/blit/blit.h"

// ---------------------------------------------------------------------------
// Records and constants

// An off-screen 8-bit surface; pitch is exactly x_size bytes.
struct BITMAP {
    unsigned char* data;  // x_size * y_size palette indexes, row after row from the top
    int external;         // 1: memory supplied by the caller (never freed here)
    int x_size;           // width in pixels
    int y_size;           // height in rows
};

// Clip rectangle: columns x .. x + x_size - 1, rows y .. y + y_size - 1.
// Always intersected with the destination's bounds.
struct RECT {
    int x, y, x_size, y_size;
};

// One byte per 16 x 16 pixel cell; same field order as BITMAP.
struct DIRTY_GRID {
    unsigned char* data;  // x_grid_size * y_grid_size cells, row after row
    int external;         // 1: memory supplied by the caller
    int x_grid_size;      // cells per row
    int y_grid_size;      // rows of cells
};

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int GRAPH_DIRTY_GRID_X_CELL_SIZE = 16;
constexpr int GRAPH_DIRTY_GRID_Y_CELL_SIZE = 16;
constexpr int GRAPH_DIRTY = 2;           // the only value the library writes into cells
constexpr int GRAPH_CURSOR_SIZE = 32;    // the software cursor is 32 x 32
constexpr int GRAPH_PALETTE_SIZE = 768;  // 256 entries of R, G, B (6-bit DAC values)

// ---------------------------------------------------------------------------
// Bitmaps (bitmap.cpp)

// Sets the sizes; allocates x_size * y_size bytes when data is null (external 0),
// else uses data (external 1). Returns 1 when data is non-null afterwards.
int Bitmap_Init(BITMAP* bitmap, int x_size, int y_size, unsigned char* data);
// Frees memory the library allocated and clears data; caller memory is left alone.
void Bitmap_Done(BITMAP* bitmap);
// Fills the whole bitmap (through the clip) with colour's low byte.
void Bitmap_Clear(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int colour);
void Bitmap_FillRect(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int x_size, int y_size,
                     int colour);
// Opaque copy of source (src_x, src_y, x_size, |y_size|) to (x, y); a negative
// y_size copies the rows bottom-up (vertical mirror).
void Bitmap_Copy(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const BITMAP* source, int src_x,
                 int src_y, int x_size, int y_size);
// As Bitmap_Copy, but source pixels of value 0 are skipped; sizes must be positive.
void Bitmap_CopyTransparent(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const BITMAP* source,
                            int src_x, int src_y, int x_size, int y_size);
// Source pixel 0 skipped, any other p writes remap[p]; remap is 256-byte aligned.
void Bitmap_CopyRemap(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const BITMAP* source, int src_x,
                      int src_y, int x_size, int y_size, const unsigned char* remap);
// Nearest-pixel scaling of the source rectangle onto the destination rectangle.
// clip must be null; the grid is not marked.
void Bitmap_CopyScaled(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int dest_x, int dest_y, int dest_x_size,
                       int dest_y_size, const BITMAP* source, int src_x, int src_y, int src_x_size, int src_y_size);
// Copies clipped only to the destination's bounds; no assertions.
void Bitmap_Paste(BITMAP* bitmap, int x, int y, const BITMAP* source, int src_x, int src_y, int x_size, int y_size);
void Bitmap_PasteTransparent(BITMAP* bitmap, int x, int y, const BITMAP* source, int src_x, int src_y, int x_size,
                             int y_size);

// The clip window shared by every clipped drawing routine: columns left .. right - 1,
// rows top .. bottom - 1; the clip rectangle (when given) cut to the bitmap.
void Graph_ClipWindow(const BITMAP* bitmap, const RECT* clip, int* left, int* top, int* right, int* bottom);

// ---------------------------------------------------------------------------
// Dirty grid (dirtygrid.cpp)

// Grid for an x_size by y_size pixel area (multiples of 16); cells from data or
// allocated; every cell set to GRAPH_DIRTY. Returns 1 when it has cell memory.
int DirtyGrid_Init(DIRTY_GRID* grid, int x_size, int y_size, unsigned char* data);
void DirtyGrid_Done(DIRTY_GRID* grid);
// Stores value in every cell touched by the pixel rectangle.
void DirtyGrid_Mark(DIRTY_GRID* grid, int x, int y, int x_size, int y_size, int value);

// ---------------------------------------------------------------------------
// Screen and pages (screen.cpp)
//
// Page p (0 or 1) occupies scan lines p * 480 .. p * 480 + 479 of video memory.

int Graph_Init(void);          // VESA set-up and 640 x 480 x 8; 1 on success, 0 after text mode
void Graph_Done(void);         // text mode, release the real-mode buffers
void Graph_ClearScreen(void);  // zero 1 MB of video memory and both save-unders
void Graph_InitPages(void);    // work page 0, visible page 1
void Graph_SetWorkPage(int page);
int Graph_GetWorkPage(void);
int Graph_GetVisiblePage(void);
int Graph_SetVisiblePage(int page);           // moves the display start; 1 when the BIOS agreed
void Graph_ShowBitmap(const BITMAP* bitmap);  // 640 x 480 bitmap to the work page, then flip
int Graph_Flip(void);                         // draws the cursor on the work page, swaps pages; result of the page set

// Banked transfers between bitmaps and video memory (transfer.cpp).
// ToScreen/FromScreen use the work page, ToVisible/FromVisible the visible page.
// The clip rectangle (cut to the screen for transfers to it, to the bitmap for
// transfers from it) applies to the bitmap-side position (x, y), and the screen
// position moves with every cut; nothing is ever written outside the page.
void Bitmap_ToScreen(const BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int screen_x, int screen_y,
                     int x_size, int y_size);
void Bitmap_FromScreen(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int screen_x, int screen_y,
                       int x_size, int y_size);
void Bitmap_ToVisible(const BITMAP* bitmap, int x, int y, int screen_x, int screen_y, int x_size, int y_size);
void Bitmap_FromVisible(BITMAP* bitmap, int x, int y, int screen_x, int screen_y, int x_size, int y_size);

// ---------------------------------------------------------------------------
// Software mouse cursor (cursor.cpp)
//
// The position passed around is the top-left of the 32 x 32 square (pointer
// position less hot spot); it may be negative.

void Graph_CursorInit(void);            // forget cursor bitmap and positions; not drawing, not shown
void Graph_CursorOff(void);             // stop drawing and hide
void Graph_SetCursorPos(int x, int y);  // record the position; nothing drawn
void Graph_MoveCursor(int x, int y);    // interrupt time: redraw on the visible page
void Graph_HideCursor(void);
void Graph_ShowCursor(void);
int Graph_IsCursorShown(void);
void Graph_SetMouseCursor(const BITMAP* mouse_cursor);  // 32 x 32, colour 0 transparent; pointer kept
// Where Graph_Flip takes the cursor position from. The mouse module installs
// its reader (pointer position less hot spot) in Mouse_Init; null (the
// default) means the position last given to Graph_SetCursorPos or
// Graph_MoveCursor. Kept until replaced; Mouse_Done passes null.
void Graph_SetCursorSource(void (*get_position)(int* x, int* y));
// The cursor drawing flag: 1 once the pages hold valid pictures. Code that
// rebuilds or reads the pages behind the cursor's back (saving the screen)
// sets it to 0 and back to 1.
void Graph_SetCursorDrawing(int flag);
int Graph_IsCursorDrawing(void);

// ---------------------------------------------------------------------------
// Palette (palette.cpp). A palette is R, G, B bytes per entry, 6-bit values;
// entry i is at palette + 3 * i.

// Writes entries first .. first + count - 1 to the DAC and the shadow palette.
int Graph_SetPalette(const unsigned char* palette, int first, int count);
// Copies shadow entries first .. first + count - 1 to buffer, packed from its start.
int Graph_GetPalette(unsigned char* buffer, int first, int count);
// dest channel = (scale * src channel) >> 8 for entries first .. first + count - 1.
int Graph_ScalePalette(unsigned char* dest, const unsigned char* src, int first, int count, int red_scale,
                       int green_scale, int blue_scale);
// Each channel of entries first .. first + count - 1 becomes min(channel, max).
int Graph_ClampPalette(unsigned char* palette, int first, int count, int red_max, int green_max, int blue_max);
// Copies count entries from src entry src_first to dest entry dest_first.
int Graph_CopyPalette(unsigned char* dest, const unsigned char* src, int dest_first, int src_first, int count);

// ---------------------------------------------------------------------------
// VESA BIOS Extension and DOS memory (vesa.cpp). Every VBE call holds the
// vesa busy flag, during which the cursor is not redrawn.

// Conventional memory block of bytes; segment and selector through the
// out-arguments. Returns its linear address (segment * 16), 0 on failure.
uint32_t Dos_Alloc(unsigned bytes, uint16_t* segment, uint16_t* selector);
void Dos_Free(const uint16_t* selector);  // null does nothing
int Vesa_Init(void);                      // buffers and VBE function 00h; 1 when ready
// Version, OEM string's linear address and total memory in KB; 0 and zeros on failure.
int Vesa_GetInfo(int* version_major, int* version_minor, uint32_t* oem_string, uint32_t* total_memory_kb);
void Vesa_FreeBuffers(void);
int Vesa_GetModeInfo(int mode);  // into the mode information buffer; 1 on success
int Vesa_SetMode(int x_resolution, int y_resolution, int bits_per_pixel);
int Vesa_SetScanLineLength(int length);
int Vesa_SetDisplayStart(int first_pixel, int first_line);
void Vesa_SetWriteBank(int bank);
void Vesa_SetReadBank(int bank);
void Vesa_SetBank(int bank);  // both windows
void Vesa_TextMode(void);

// ---------------------------------------------------------------------------
// Run-length pixmaps, fog and visibility (rlepixmap.cpp)
//
// A run-length pixmap has no header; its sizes come from the caller. Its
// rows are coded as lib/blit/blit.h describes under "Run-length rows", the skips and runs of a
// row adding up to x_size.
using RLE_PIXMAP = unsigned char;
constexpr int RLE_END_OF_ROW = BLIT_RLE_END_OF_ROW;

// Fog buffer: 16-bit little-endian codes, kind in bits 14-15, count in 0-13;
// rows cover x_size pixels; two end-of-row codes in succession end it.
constexpr int FOG_CLEAR = 0;       // leave count pixels
constexpr int FOG_DITHER = 1;      // every other pixel to 0 (checkerboard)
constexpr int FOG_BLACK = 2;       // count pixels to 0
constexpr int FOG_END_OF_ROW = 3;  // ends the row

// A 256-byte aligned remap table that maps every colour to itself (remap.cpp):
// with it, remapped runs draw their stored colours, as plain runs do. Pass it
// to Bitmap_DrawRlePixmap to draw a sprite frame (Sprite_FrameData) as it is.
const unsigned char* Graph_IdentityRemap(void);
// Draws the pixmap with its top-left at (x, y), clipped; remap is 256-byte aligned.
void Bitmap_DrawRlePixmap(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const void* rlepixmap,
                          int x_size, int y_size, const unsigned char* remap);
// Darkens the pixels under the pixmap's runs: d becomes shades[d].
void Bitmap_ShadeRlePixmap(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, const void* rlepixmap,
                           int x_size, int y_size, const unsigned char* shades);
// Applies a fog buffer at (x, y); clip must be null. With an even pitch and
// pixel memory at an even address, the dithered pixels of area row k are
// those with x + parity + k even. Marks the whole bitmap.
void Bitmap_DrawFog(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int parity,
                    const void* fogrlebuffer, int x_size);
// One 16-bit entry per pixel of the area, rows seeing_pitch bytes apart:
// bit 15 clear blackens, bit 15 with a zero low part shades, else unchanged.
// clip must be null.
void Bitmap_DrawSeeing(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int x_size, int y_size,
                       const void* seeing, int seeing_pitch, const unsigned char* shades);

// ---------------------------------------------------------------------------
// PCX files (pcx.cpp): 8 bits, one plane, run-coded, with a 256-colour
// palette trailer (0x0C, then 768 bytes). Palettes in memory hold 6-bit DAC
// values. Every call returns 1 on success, 0 on failure, and prints nothing.
// Each reader has a memory entry that reads the bytes of a whole file:
// PCX_ReadHeaderFromMemory, PCX_GetSizeFromMemory, PCX_LoadPaletteFromMemory
// and PCX_LoadBitmapFromMemory; the path entries read the file (of at most
// KIT_PCX_MAX_FILE_BYTES) and hand its bytes to them.

// Reads the 128-byte header of filename into the module; needs manufacturer 10.
int PCX_ReadHeader(const char* filename);
int PCX_ReadHeaderFromMemory(const unsigned char* bytes, size_t size);
// Image width and height from the header; 0 and 0 on failure.
int PCX_GetSize(const char* filename, int* width, int* height);
int PCX_GetSizeFromMemory(const unsigned char* bytes, size_t size, int* width, int* height);
// The 256 entries of the palette trailer, each channel shifted right by 2.
int PCX_LoadPalette(const char* filename, unsigned char* palette);
int PCX_LoadPaletteFromMemory(const unsigned char* bytes, size_t size, unsigned char* palette);
// Decodes the image into the bitmap's memory from its start, continuously.
int PCX_LoadBitmap(const char* filename, BITMAP* bitmap);
int PCX_LoadBitmapFromMemory(const unsigned char* bytes, size_t size, BITMAP* bitmap);
// Writes the bitmap with the palette (768 bytes of 6-bit values). The file
// replaces the old one only when complete: a failed save keeps the old file.
int PCX_SaveBitmap(const char* filename, const BITMAP* bitmap, const unsigned char* palette);
// Saves the visible page with the shadow palette.
int PCX_SaveScreen(const char* filename);
// The three steps of PCX_SaveBitmap: create the file and write the header,
// the pixel rows, then the palette trailer (which closes the file and puts it
// in place).
int PCX_WriteHeader(const char* filename, const BITMAP* bitmap);
int PCX_WritePixels(const BITMAP* bitmap);
int PCX_WritePalette(const unsigned char* palette);

// ---------------------------------------------------------------------------
// Lines, rectangles and circles (lines.cpp). The window is the clip window
// of Graph_ClipWindow.

// One pixel, when inside the clip rectangle (if given) and the bitmap.
void Bitmap_PutPixel(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int colour);
// Line including both end points, clipped.
void Bitmap_Line(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x1, int y1, int x2, int y2, int colour);
// Outline of the rectangle, as four clipped lines.
void Bitmap_Rect(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int x_size, int y_size, int colour);
// 64-sided outline around (x, y).
void Bitmap_Circle(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y, int radius, int colour);
// Unclipped workers of Bitmap_Line; clip and grid are not used.
void Bitmap_HLine(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x1, int x2, int y, int colour);
void Bitmap_VLine(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x, int y1, int y2, int colour);
void Bitmap_LineXMajor(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x1, int y1, int x2, int y2, int colour);
void Bitmap_LineYMajor(BITMAP* bitmap, const RECT* clip, DIRTY_GRID* grid, int x1, int y1, int x2, int y2, int colour);
// -1 left of (above) the window, 1 at or past right (bottom), else 0.
void Graph_OutCode(int left, int top, int right, int bottom, int px, int py, int* out_x, int* out_y);
// Moves the end points onto the window; 0 when nothing is to be drawn.
int Graph_ClipLine(int* x1, int* y1, int* x2, int* y2, int left, int top, int right, int bottom);
