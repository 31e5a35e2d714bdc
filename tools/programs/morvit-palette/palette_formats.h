// SPDX-License-Identifier: Zlib
// Palettes of paint programs: GIMP .gpl, JASC .pal and the 768-byte .act,
// read (the format told by the content) and written with 256 colours.
//
// .gpl: a "GIMP Palette" line, then "Name:" and "Columns:" lines, comments
// ("#") and blank lines, and colour lines "R G B [name]" (0..255 each).
// JASC: "JASC-PAL", "0100", the colour count, then that many "R G B" lines.
// .act: 256 RGB triples; a 772-byte file adds the count of colours used
// (big-endian 16-bit) and a transparent index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/programs/toolkit/image_files.h"

inline constexpr int PALETTE_FORMATS_MAX_COLOURS = 256;
inline constexpr size_t PALETTE_FORMATS_ACT_SIZE = 768;
inline constexpr size_t PALETTE_FORMATS_ACT_EXTENDED_SIZE = 772;

// The colours of a .gpl, JASC or .act file in bytes (read from name); false
// with "NAME:LINE: reason" (or "NAME: reason") in error for more than 256
// colours, a malformed line or another kind of file.
bool PaletteFormats_Read(const std::vector<uint8_t>& bytes, const std::string& name,
                         std::vector<TOOLKIT_COLOUR>* colours, std::string* error);

std::string PaletteFormats_Gpl(const TOOLKIT_PALETTE& palette, const std::string& name);
std::string PaletteFormats_Jasc(const TOOLKIT_PALETTE& palette);
std::vector<uint8_t> PaletteFormats_Act(const TOOLKIT_PALETTE& palette);
