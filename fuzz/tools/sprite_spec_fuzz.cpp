// SPDX-License-Identifier: Zlib
// The sprite builder's JSON reader on any text: a description it accepts has
// every cell of its grid once, frame-major, within the limits; one it refuses
// comes with a reason naming the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/morvit-sprite/sprite_spec.h"

namespace {

bool sound(const SPRITE_SPEC& spec) {
    if (spec.frames < 1 || spec.rotations < 1 || spec.width < 1 || spec.height < 1) return false;
    if (static_cast<long long>(spec.frames) * spec.rotations != static_cast<long long>(spec.cells.size())) return false;
    for (size_t k = 0; k < spec.cells.size(); ++k) {
        const SPRITE_SPEC_CELL& cell = spec.cells[k];
        if (static_cast<size_t>(cell.frame * spec.rotations + cell.rotation) != k) return false;
        if (spec.sheet.empty() == cell.file.empty()) return false;
        if (cell.hotspots.size() > SPRITE_SPEC_MAX_HOTSPOTS) return false;
    }
    return !spec.remap || (spec.remap_first >= 0 && spec.remap_first <= spec.remap_last && spec.remap_last <= 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SPRITE_SPEC spec;
    std::string error;
    if (SpriteSpec_Parse(text, "input", &spec, &error)) {
        if (!sound(spec)) std::abort();
    } else if (error.rfind("input", 0) != 0) {
        std::abort();
    }
    return 0;
}
