// SPDX-License-Identifier: Zlib
// Palettestuff files ("PALS", version 0x101, 116488 bytes): the 256-colour
// palette as DAC intensities (0..63), a second set of channel tables, and the
// lighting tables, held in one module-wide set (a load replaces it), plus two
// helper tables built after each load.
//
// PaletteStuff_Load reads a file; PaletteStuff_LoadFromMemory takes the
// file's bytes. Bytes after the tables are ignored, as they always were; a
// file of more than PALETTESTUFF_MAX_READ bytes is refused before it is read.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t PALETTESTUFF_VERSION = 0x101;
inline constexpr long PALETTESTUFF_FILE_SIZE = 116488;
// The most the path entry reads: room for whatever a tool appends to a file.
inline constexpr long PALETTESTUFF_MAX_READ = 1L << 20;
inline constexpr int SHADE_LEVELS = 65;    // shade_table rows 0..64; 32 is unchanged
inline constexpr int LIGHT_LEVELS = 64;    // light_rgb rows 0..63
inline constexpr int DIV24_OFFSET = 4096;  // div24_table[i + DIV24_OFFSET] = i / 24
inline constexpr int GRADIENT_ROWS = 128;

// Module tables, all zero at program start.
extern uint8_t pal_red[256], pal_green[256], pal_blue[256];  // DAC intensity of each index
extern uint8_t alt_red[256], alt_green[256], alt_blue[256];  // second channel set
extern uint8_t rgb_to_index[32768];                          // palette index of each 15-bit colour
// Entry l * 256 + c: colour c scaled for light level l, packed components;
// a packed sum s maps back through
// rgb_to_index[((s >> 5) & 0x7C1F) | ((s >> 22) & 0x3E0)].
extern uint32_t light_rgb[LIGHT_LEVELS * 256];
alignas(256) extern uint8_t shade_table[SHADE_LEVELS][256];      // row v, colour c: c at shade level v
extern int32_t div24_table[8192];                                // i / 24 toward zero, i = -4096..4095
alignas(256) extern uint8_t gradient_table[GRADIENT_ROWS][256];  // columns 128..255 stay 0
extern uint8_t dac_buffer[768];                                  // 256 RGB triples for the DAC

// Reads a palettestuff file into the tables. 1 on success, 0 after printing
// the reason on standard output (tables unchanged).
int PaletteStuff_Load(const char* path);
// The same from the size bytes of a file; name stands for the file in the
// messages.
int PaletteStuff_LoadFromMemory(const char* name, const unsigned char* bytes, size_t size);
// The tables as a palettestuff file: PALETTESTUFF_FILE_SIZE bytes into bytes.
void PaletteStuff_SaveToMemory(unsigned char* bytes);
// Writes the tables as a palettestuff file, through a temporary file that
// replaces the old one only when complete. 0 on success, -1 when a write or
// the close fails (the old file is kept); ends the program (status 1) if the
// file cannot be created.
int PaletteStuff_Save(const char* path);
// Sends the 256 palette colours to the display's DAC.
void PaletteStuff_Apply();
// Reads the display's 256 DAC entries into dac_buffer.
void PaletteStuff_ReadDac();
// Fills div24_table and gradient_table; PaletteStuff_Load calls it.
void BuildLightHelpers();
