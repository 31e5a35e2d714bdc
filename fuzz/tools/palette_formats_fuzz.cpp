// SPDX-License-Identifier: Zlib
// The .gpl, JASC and .act readers on any bytes: at most 256 colours, and a
// reason naming the input whenever they refuse it. Inputs of 768 and 772
// bytes reach the .act reader; a first byte picks a magic to put in front so
// the text readers are reached as often.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/programs/morvit-palette/palette_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kMagics[] = {"", "GIMP Palette\n", "JASC-PAL\n0100\n"};
    std::vector<uint8_t> bytes;
    if (size > 0) {
        const char* magic = kMagics[data[0] % 3];
        bytes.assign(magic, magic + std::strlen(magic));
        bytes.insert(bytes.end(), data + 1, data + size);
    }
    std::vector<TOOLKIT_COLOUR> colours;
    std::string error;
    if (PaletteFormats_Read(bytes, "input", &colours, &error)) {
        if (colours.size() > PALETTE_FORMATS_MAX_COLOURS) std::abort();
    } else if (error.rfind("input", 0) != 0) {
        std::abort();
    }
    return 0;
}
