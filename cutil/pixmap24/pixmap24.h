// SPDX-License-Identifier: Zlib
// cutil/pixmap24: uncompressed Windows BMP files of 8 and 24 bits per pixel,
// and two image records on top: PIXMAP (8 bits with its own palette) and
// PIXMAP24 (red, green, blue per pixel).
//
// BMP_Load and BMP_Save return a result code and print nothing; the record
// calls print one line on standard error for each failure and return 1 or 0.
// Pixel and palette memory comes from the standard allocator. Each reader has
// a memory entry that reads the bytes of a whole file: BMP_LoadFromMemory,
// Pixmap_LoadBmpFromMemory and Pixmap24_LoadBmpFromMemory; the path entries
// read the file (of at most 2 GiB and 64 KiB) and hand its bytes to them.
#pragma once

#include <cstddef>

// Result codes of BMP_Load and BMP_Save.
constexpr int BMP_OK = 0;
constexpr int BMP_ERR_IO = 1;           // open, read, write or memory failed (errno says why)
constexpr int BMP_ERR_FORMAT = 2;       // not starting with "BM" (load only)
constexpr int BMP_ERR_UNSUPPORTED = 3;  // not 8 or 24 bits, compressed, or unusable sizes

// 8-bit image: x_size * y_size bytes, rows top to bottom, no padding;
// palette 256 entries of red, green, blue (8 bits each), may be null.
struct PIXMAP {
    unsigned char* data;
    int x_size;
    int y_size;
    unsigned char* palette;
};

// 24-bit image: x_size * y_size * 3 bytes, red, green, blue, rows top to bottom.
struct PIXMAP24 {
    unsigned char* data;
    int x_size;
    int y_size;
};

// Reads a BMP file. pixels (may be null: not read) receives width * height
// (* 3 for 24 bits, as red, green, blue) bytes top row first; palette (may
// be null: not read) 768 bytes of red, green, blue for 8 bits, null for 24.
// The sizes and depth are written once the header is read.
int BMP_Load(const char* filename, unsigned char** pixels, unsigned char** palette, int* width, int* height,
             int* bits_per_pixel);
// BMP_Load of the size bytes of a file in memory; a short file is a short
// read (BMP_ERR_IO, errno EIO).
int BMP_LoadFromMemory(const unsigned char* bytes, size_t size, unsigned char** pixels, unsigned char** palette,
                       int* width, int* height, int* bits_per_pixel);
// Writes a bottom-up BMP file, rows padded to a multiple of 4 bytes. Null
// pixels write an all-zero image, a null palette a zero palette. The data go
// to a temporary file that replaces the old file only when complete: a failed
// write removes the temporary file and keeps the old one.
int BMP_Save(const char* filename, const unsigned char* pixels, const unsigned char* palette, int width, int height,
             int bits_per_pixel);

void Pixmap_Init(PIXMAP* pixmap);  // clears all fields
// Loads an 8-bit BMP file (and its palette when want_palette is nonzero) into
// the record without freeing what it held. 1 on success.
int Pixmap_LoadBmp(PIXMAP* pixmap, const char* filename, int want_palette);
// Pixmap_LoadBmp of a file's bytes in memory; name stands for the file in the messages.
int Pixmap_LoadBmpFromMemory(PIXMAP* pixmap, const unsigned char* bytes, size_t size, const char* name,
                             int want_palette);
// Saves the record as an 8-bit BMP file, with its palette when with_palette
// is nonzero (else a zero palette). 1 on success.
int Pixmap_SaveBmp(const PIXMAP* pixmap, const char* filename, int with_palette);
void Pixmap_Done(PIXMAP* pixmap);  // frees pixels and palette, sizes 0

void Pixmap24_Init(PIXMAP24* pixmap24);
int Pixmap24_LoadBmp(PIXMAP24* pixmap24, const char* filename);
int Pixmap24_LoadBmpFromMemory(PIXMAP24* pixmap24, const unsigned char* bytes, size_t size, const char* name);
int Pixmap24_SaveBmp(const PIXMAP24* pixmap24, const char* filename);
void Pixmap24_Done(PIXMAP24* pixmap24);
// Places src with its top-left at (x, y) of dest (opaque). dest grows to hold
// both (a negative x or y moves the old picture right or down); the area
// neither covers is black.
void Pixmap24_Paste(PIXMAP24* dest, const PIXMAP24* src, int x, int y);
