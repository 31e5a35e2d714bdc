// SPDX-License-Identifier: Zlib
// The sprite builder's JSON reader on any text: a description it accepts has
// every cell of its grid once, frame-major, within the limits; one it refuses
// comes with a reason naming the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/programs/morvit-sprite/sprite_description.h"

namespace {

bool sound(const SPRITE_DESCRIPTION& description) {
    if (description.frames < 1 || description.rotations < 1 || description.width < 1 || description.height < 1)
        return false;
    if (static_cast<long long>(description.frames) * description.rotations !=
        static_cast<long long>(description.cells.size()))
        return false;
    for (size_t k = 0; k < description.cells.size(); ++k) {
        const SPRITE_DESCRIPTION_CELL& cell = description.cells[k];
        if (static_cast<size_t>(cell.frame * description.rotations + cell.rotation) != k) return false;
        if (description.sheet.empty() == cell.file.empty()) return false;
        if (cell.hotspots.size() > SPRITE_DESCRIPTION_MAX_HOTSPOTS) return false;
    }
    return !description.remap || (description.remap_first >= 0 && description.remap_first <= description.remap_last &&
                                  description.remap_last <= 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SPRITE_DESCRIPTION description;
    std::string error;
    if (SpriteDescription_Parse(text, "input", &description, &error)) {
        if (!sound(description)) std::abort();
    } else if (error.rfind("input", 0) != 0) {
        std::abort();
    }
    return 0;
}
