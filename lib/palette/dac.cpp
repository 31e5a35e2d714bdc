// SPDX-License-Identifier: Zlib
// Sending the palette to the display's DAC and reading it back. Kept apart
// from the file code so that tools writing palettestuff files need no kit.
#include "kit/kit.h"
#include "lib/palette/palette.h"

void PaletteStuff_Apply() {
    for (int c = 0; c < 256; ++c) {
        dac_buffer[3 * c] = pal_red[c];
        dac_buffer[3 * c + 1] = pal_green[c];
        dac_buffer[3 * c + 2] = pal_blue[c];
    }
    kit_write_dac(0, 256, dac_buffer);
}

void PaletteStuff_ReadDac() { kit_read_dac(0, 256, dac_buffer); }
