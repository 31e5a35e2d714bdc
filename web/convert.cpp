// SPDX-License-Identifier: Zlib
// The page's converter: the artists' palette files to palettestuff files,
// through the same code as morvit-palette build. A module of its own
// (morvit-convert.js), loaded when the page first needs it; each call leaves
// its result (or the tool's message) for the page to read.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/programs/morvit-palette/palette_build.h"
#include "tools/programs/toolkit/output_file.h"

namespace {

std::vector<uint8_t> converted;
std::string message;

}  // namespace

// 1 with the palettestuff file of the palette source (size bytes at bytes,
// named name) left for morvit_convert_output; 0 with the reason left for
// morvit_convert_message.
extern "C" EMSCRIPTEN_KEEPALIVE int morvit_convert_palette(const uint8_t* bytes, size_t size, const char* name) {
    converted.clear();
    message.clear();
    if (!Toolkit_WithinLimit(name, size, TOOLKIT_MAX_PNG_FILE, &message)) return 0;
    return PaletteBuild_FromSource({bytes, bytes + size}, name, {}, &converted, &message) ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* morvit_convert_output() { return converted.data(); }

extern "C" EMSCRIPTEN_KEEPALIVE size_t morvit_convert_output_size() { return converted.size(); }

extern "C" EMSCRIPTEN_KEEPALIVE const char* morvit_convert_message() { return message.c_str(); }
