// SPDX-License-Identifier: Zlib
#include "tools/programs/morvit-palette/palette_build.h"

#include <algorithm>
#include <array>

#include "lib/palette/palette.h"
#include "tools/programs/morvit-palette/palette_formats.h"
#include "tools/programs/toolkit/image_files.h"
#include "tools/programs/toolkit/output_file.h"

namespace {

// The colours of the source: an indexed PNG's palette, or a paint program's palette file.
bool read_source(const std::vector<uint8_t>& bytes, const std::string& name, std::vector<TOOLKIT_COLOUR>* colours,
                 std::string* error) {
    static const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
    // The size test comes first because std::equal reads four bytes. The content decides here, not
    // the name's extension. Sources that are not PNGs must also keep to the smaller palette limit,
    // since run_build read the file under the PNG one.
    if (bytes.size() < 4 || !std::equal(kPngSignature, kPngSignature + 4, bytes.begin()))
        return Toolkit_WithinLimit(name, bytes.size(), TOOLKIT_MAX_PALETTE_SOURCE, error) &&
               PaletteFormats_Read(bytes, name, colours, error);
    TOOLKIT_PNG png;
    if (!Toolkit_DecodePng(bytes, name, TOOLKIT_MAX_PNG_PIXELS, &png, error)) return false;
    if (!png.indexed) {
        *error = name + ": an RGB PNG has no palette; give an indexed PNG";
        return false;
    }
    *colours = png.palette;
    return true;
}

}  // namespace

// The result passes through the palette module's global tables: PaletteTables_Fill sets them and
// PaletteStuff_SaveToMemory writes them out, so the two calls must stay in this order.
bool PaletteBuild_FromSource(const std::vector<uint8_t>& bytes, const std::string& name,
                             const PALETTE_TABLES_RAMP& ramp, std::vector<uint8_t>* palettestuff, std::string* error) {
    std::vector<TOOLKIT_COLOUR> colours;
    if (!read_source(bytes, name, &colours, error)) return false;
    // Zeroed, so that entries beyond the source's colours are black.
    std::array<PALETTE_TABLES_RGB, 256> dac{};
    for (size_t c = 0; c < colours.size(); ++c)
        dac[c] = {Toolkit_Narrow(colours[c].r), Toolkit_Narrow(colours[c].g), Toolkit_Narrow(colours[c].b)};
    PaletteTables_Fill(dac, static_cast<int>(colours.size()), ramp);
    // The save receives a bare pointer, so the buffer needs its full size beforehand.
    palettestuff->assign(static_cast<size_t>(PALETTESTUFF_FILE_SIZE), 0);
    PaletteStuff_SaveToMemory(palettestuff->data());
    return true;
}
