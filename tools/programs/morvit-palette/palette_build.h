// SPDX-License-Identifier: Zlib
// A palettestuff file built from a palette source's bytes: an indexed PNG's
// palette, or a paint program's palette file (palette_formats.h). What
// morvit-palette build writes, and what the page converts a palette to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/palettefile/palette_tables.h"

// The palettestuff file (PALETTESTUFF_FILE_SIZE bytes) of the source in
// bytes (read from name, at most TOOLKIT_MAX_PNG_FILE bytes), its shade rows
// ramping to ramp; false with "NAME: reason" in error for a source the tools
// cannot read. Fills the palette module's tables on the way.
bool PaletteBuild_FromSource(const std::vector<uint8_t>& bytes, const std::string& name,
                             const PALETTE_TABLES_RAMP& ramp, std::vector<uint8_t>* palettestuff, std::string* error);
