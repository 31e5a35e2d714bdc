// SPDX-License-Identifier: Zlib
// The sprite builder's reader of other tools' sheet data on any text, laid
// out by frame tags and in two rotations: a description it accepts has every
// cell of its grid once, frame-major, each trimmed rectangle inside its cell
// and every cell as many hot spots, each within a byte; one it refuses comes
// with a reason naming the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/programs/morvit-sprite/sprite_description.h"

namespace {

bool sound_cell(const SPRITE_DESCRIPTION& d, const SPRITE_DESCRIPTION_CELL& cell, size_t k) {
    if (static_cast<size_t>(cell.frame * d.rotations + cell.rotation) != k) return false;
    if (cell.width < 1 || cell.height < 1 || cell.left < 0 || cell.top < 0 || cell.left + cell.width > d.width ||
        cell.top + cell.height > d.height || cell.x < 0 || cell.y < 0)
        return false;
    if (cell.hotspots.size() != d.cells.front().hotspots.size()) return false;
    for (const SPRITE_DESCRIPTION_HOTSPOT& spot : cell.hotspots)
        if (spot.x < 0 || spot.x > 255 || spot.y < 0 || spot.y > 255 || spot.infront < 0 || spot.infront > 255)
            return false;
    return true;
}

bool sound(const SPRITE_DESCRIPTION& d) {
    if (d.frames < 1 || d.rotations < 1 || d.width < 1 || d.height < 1 || d.sheet.empty()) return false;
    if (static_cast<long long>(d.frames) * d.rotations != static_cast<long long>(d.cells.size()) ||
        d.cells.size() > SPRITE_DESCRIPTION_MAX_CELLS)
        return false;
    for (size_t k = 0; k < d.cells.size(); ++k)
        if (!sound_cell(d, d.cells[k], k)) return false;
    return d.cells.front().hotspots.size() <= SPRITE_DESCRIPTION_MAX_HOTSPOTS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SpriteDescription_IsSheetData(text);
    for (int rotations : {SPRITE_DESCRIPTION_ROTATIONS_FROM_TAGS, 2}) {
        SPRITE_DESCRIPTION description;
        std::string warning, error;
        if (SpriteDescription_ParseSheetData(text, "input", rotations, &description, &warning, &error)) {
            if (!sound(description) || (!warning.empty() && warning.rfind("input", 0) != 0)) std::abort();
        } else if (error.rfind("input", 0) != 0) {
            std::abort();
        }
    }
    return 0;
}
