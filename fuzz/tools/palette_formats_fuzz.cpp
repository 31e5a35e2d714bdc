// SPDX-License-Identifier: Zlib
// The .gpl, JASC, .act, .hex and Paint.NET readers on any bytes: at most 256
// colours, a reason naming the input whenever they refuse it, and colours
// read that every writer gives back as they are. Inputs of 768 and 772 bytes
// reach the .act reader; a first byte picks a magic to put in front so the
// text readers are reached as often.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/programs/morvit-palette/palette_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kMagics[] = {"", "GIMP Palette\n", "JASC-PAL\n0100\n", "; paint.net Palette File\n"};
    std::vector<uint8_t> bytes;
    if (size > 0) {
        const char* magic = kMagics[data[0] % 4];
        bytes.assign(magic, magic + std::strlen(magic));
        bytes.insert(bytes.end(), data + 1, data + size);
    }
    std::vector<TOOLKIT_COLOUR> colours;
    std::string error;
    if (!PaletteFormats_Read(bytes, "input", &colours, &error)) {
        if (error.rfind("input", 0) != 0) std::abort();
        return 0;
    }
    if (colours.size() > PALETTE_FORMATS_MAX_COLOURS) std::abort();
    for (const PALETTE_FORMATS_FORMAT format :
         {PALETTE_FORMATS_FORMAT::GPL, PALETTE_FORMATS_FORMAT::JASC, PALETTE_FORMATS_FORMAT::ACT,
          PALETTE_FORMATS_FORMAT::HEX, PALETTE_FORMATS_FORMAT::PAINT_NET}) {
        if (format == PALETTE_FORMATS_FORMAT::HEX && colours.empty()) continue;  // a .hex holds one colour or more
        std::vector<TOOLKIT_COLOUR> back;
        if (!PaletteFormats_Read(PaletteFormats_Write(format, colours, "input"), "input", &back, &error) ||
            back != colours)
            std::abort();
    }
    return 0;
}
