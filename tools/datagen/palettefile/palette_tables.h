// SPDX-License-Identifier: Zlib
// Computing the tables of a palettestuff file from 256 colours: the second
// channel set (grey), rgb_to_index by nearest colour, light_rgb and the shade
// rows. Used by the demo generator and by morvit-palette, so that a palette
// built from a paint program's colours lights and shades as the demo does.
#pragma once

#include <array>
#include <cstdint>

struct PALETTE_TABLES_RGB {
    int r, g, b;  // DAC intensities 0..63
};

// The shade rows: rows below 32 fade each colour towards dark, rows above 32
// towards light (row 0 is dark itself, row 64 light itself).
struct PALETTE_TABLES_RAMP {
    PALETTE_TABLES_RGB dark{0, 0, 0};
    PALETTE_TABLES_RGB light{63, 63, 63};
};

// Nearest colour to (r, g, b) (0..63 each) among 1..count-1: lighting never
// produces colour 0, which the plain-image copies treat as transparent.
int PaletteTables_Nearest(const std::array<PALETTE_TABLES_RGB, 256>& colours, int count, double r, double g, double b);

// Fills pal_*, alt_*, rgb_to_index, light_rgb and shade_table of the palette
// module. Only colours 1..count-1 are candidates for the nearest colour; the
// entries from count on are kept as given (black, usually).
void PaletteTables_Fill(const std::array<PALETTE_TABLES_RGB, 256>& colours, int count,
                        const PALETTE_TABLES_RAMP& ramp = {});
