// SPDX-License-Identifier: Zlib
// The page's converter: the artists' palette files to palettestuff files,
// through the same code as morvit-palette build, and their sprites to sprite
// files through morvit-sprite build itself; the sprite on view back to the
// artists' files through morvit-sprite export. A module of its own
// (morvit-convert.js), loaded when the page first needs it.
#include <emscripten.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/programs/morvit-palette/palette_build.h"
#include "tools/programs/morvit-sprite/morvit_sprite_private.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/image_files.h"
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

// morvit-sprite build or export, named by the first line of command, with
// the arguments in the lines after it, on the module's file system, its
// messages on standard error; its exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int morvit_convert_sprite(const char* command) {
    std::vector<std::string> args;
    std::istringstream lines(command);
    for (std::string arg; std::getline(lines, arg);) args.push_back(arg);
    Toolkit_SetProgramName("morvit-sprite");
    const bool is_export = !args.empty() && args[0] == "export";
    if (!args.empty()) args.erase(args.begin());
    return is_export ? morvit_sprite_private::run_export(args) : morvit_sprite_private::run_build(args);
}

// The page has no giflib: its exports ask for no GIF, and one asked for is
// refused with this reason.
std::vector<uint8_t> Toolkit_EncodeGif(const std::vector<TOOLKIT_INDEXED_IMAGE>&, const TOOLKIT_PALETTE&, int, int,
                                       std::string* error) {
    *error = "the page writes no GIF files";
    return {};
}
