// SPDX-License-Identifier: Zlib
// The Aseprite reader and compositor on any bytes: a file it accepts keeps
// its limits (canvas, palette, layer tree) and composites its first frames
// into whole pictures or refuses them with a reason; a file it refuses comes
// with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/programs/morvit-sprite/aseprite_file.h"

namespace {

constexpr size_t kFramesComposited = 4;
constexpr uint64_t kMaxCost = uint64_t{1} << 22;  // frames that take longer are not composited

bool sound(const ASEPRITE_FILE& file) {
    if (file.width < 1 || file.height < 1 || int64_t(file.width) * file.height > ASEPRITE_FILE_MAX_PIXELS ||
        file.frames.empty() || file.palette.size() > ASEPRITE_FILE_MAX_COLOURS)
        return false;
    for (size_t i = 0; i < file.layers.size(); ++i) {
        const int parent = file.layers[i].parent;
        if (parent >= int(i) || (parent >= 0 && file.layers[size_t(parent)].type != ASEPRITE_FILE_GROUP_LAYER))
            return false;
    }
    for (const ASEPRITE_FILE_FRAME& frame : file.frames)
        for (const ASEPRITE_FILE_CEL& cel : frame.cels)
            if (size_t(cel.layer) >= file.layers.size()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ASEPRITE_FILE file;
    std::string error;
    if (!AsepriteFile_Parse(data, size, &file, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (!sound(file)) std::abort();
    std::vector<ASEPRITE_FILE_PIXEL> picture;
    for (size_t f = 0; f < file.frames.size() && f < kFramesComposited; ++f) {
        if (AsepriteFile_CompositeCost(file, int(f)) > kMaxCost) continue;
        error.clear();
        const bool drawn = AsepriteFile_Composite(file, int(f), &picture, &error);
        if (picture.size() != size_t(file.width) * size_t(file.height) || drawn != error.empty()) std::abort();
    }
    return 0;
}
