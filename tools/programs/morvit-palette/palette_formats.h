// SPDX-License-Identifier: Zlib
// Palettes of paint programs: GIMP .gpl, JASC .pal, .act, .hex and Paint.NET
// .txt, read (the format told by the content) and written with their colour
// count, so that up to 256 colours come back in count, order and value.
//
// .gpl: a "GIMP Palette" line, then "Name:" and "Columns:" lines, comments
// ("#") and blank lines, and colour lines "R G B [name]" (0..255 each).
// JASC: "JASC-PAL", "0100", the colour count, then that many "R G B" lines.
// .act: 256 RGB triples; a 772-byte file adds the count of colours used
// (big-endian 16-bit) and a transparent index (0xFFFF: none). A 768-byte
// file holds 256 colours.
// .hex: one RRGGBB a line, in either case, with an optional leading "#";
// blank lines are skipped; it holds one colour or more.
// Paint.NET .txt: one AARRGGBB a line, lines starting with ";" comments;
// the alpha is ignored on reading and written as FF.
// A text file is a .hex or a .txt by its first line that is not blank: ";" or
// eight hexadecimal digits make a .txt, six (after an optional "#") a .hex.
// A file of 768 or 772 bytes is an .act unless it is printable text (ASCII,
// tabs and line ends) that reads whole as one of these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/programs/toolkit/image_files.h"

inline constexpr int PALETTE_FORMATS_MAX_COLOURS = 256;
inline constexpr size_t PALETTE_FORMATS_ACT_SIZE = 768;
inline constexpr size_t PALETTE_FORMATS_ACT_EXTENDED_SIZE = 772;

enum class PALETTE_FORMATS_FORMAT { GPL, JASC, ACT, HEX, PAINT_NET };

// The colours of a .gpl, JASC, .act, .hex or Paint.NET file in bytes (read
// from name); false with "NAME:LINE: reason" (or "NAME: reason") in error
// for more than 256 colours, a malformed line or another kind of file.
bool PaletteFormats_Read(const std::vector<uint8_t>& bytes, const std::string& name,
                         std::vector<TOOLKIT_COLOUR>* colours, std::string* error);

// The file of format holding colours (at most 256); name is the .gpl's
// "Name:" line.
std::vector<uint8_t> PaletteFormats_Write(PALETTE_FORMATS_FORMAT format, const std::vector<TOOLKIT_COLOUR>& colours,
                                          const std::string& name);
