// SPDX-License-Identifier: Zlib
#include "tools/programs/morvit-sprite/sprite_description.h"

#include <cstdio>

#include "tools/programs/morvit-sprite/sprite_description_private.h"

namespace sprite_description_private {

// Reads the program's own JSON description, with the checks it shares with the sheet data reader.
// SpriteDescription_Parse takes the grid's size first, then the sheet and the remap range, and the
// cells last: the size bounds their frame and rotation, and the sheet's presence decides whether
// they need a position or a file. read_cells lays out an empty grid and read_cell fills it by
// position, so cells may come in any order. A failed check ends in this function, whose constant
// false lets callers return it directly.
bool Reader::fail(const std::string& reason) const {
    *error = name + ": " + reason;
    return false;
}

bool Reader::integer(const json& object, const char* key, int lo, int hi, int* value, const std::string& where) const {
    const auto found = object.find(key);
    if (found == object.end()) return fail(where + "no \"" + key + "\"");
    if (!found->is_number_integer()) return fail(where + "\"" + key + "\" is not an integer");
    // Read in 64 bits so that the range is tested before narrowing: 4294967296 is refused, where
    // an int would have made it 0. On failure value keeps what it had.
    const long long v = found->get<long long>();
    if (v < lo || v > hi)
        return fail(where + "\"" + key + "\" is " + std::to_string(v) + ", outside " + std::to_string(lo) + ".." +
                    std::to_string(hi));
    *value = static_cast<int>(v);
    return true;
}

bool Reader::text(const json& object, const char* key, std::string* value, const std::string& where) const {
    const auto found = object.find(key);
    if (found == object.end()) return true;
    // An empty name is refused, so callers can take an empty value to mean that the member was
    // absent.
    if (!found->is_string() || found->get<std::string>().empty())
        return fail(where + "\"" + key + "\" is not a file name");
    *value = found->get<std::string>();
    return true;
}

bool read_remap(const Reader& reader, const json& top, SPRITE_DESCRIPTION* description) {
    const auto found = top.find("remap");
    if (found == top.end()) return true;
    if (found->is_null()) {
        // Only the flag changes; remap_first and remap_last keep their defaults and do not apply
        // while it is false.
        description->remap = false;
        return true;
    }
    // The size is tested before the two elements are indexed.
    if (!found->is_array() || found->size() != 2 || !(*found)[0].is_number_integer() ||
        !(*found)[1].is_number_integer())
        return reader.fail("\"remap\" is not [first, last] or null");
    const long long first = (*found)[0].get<long long>(), last = (*found)[1].get<long long>();
    // Three comparisons bound both ends, as first <= last carries each limit over to the other
    // value.
    if (first < 0 || last > 255 || first > last) return reader.fail("\"remap\" is not a colour range in 0..255");
    description->remap_first = static_cast<int>(first);
    description->remap_last = static_cast<int>(last);
    return true;
}

}  // namespace sprite_description_private

namespace {

using sprite_description_private::json;
using sprite_description_private::read_remap;
using sprite_description_private::Reader;

bool read_hotspots(const Reader& reader, const json& cell, SPRITE_DESCRIPTION_CELL* out, const std::string& where) {
    const auto found = cell.find("hotspots");
    if (found == cell.end()) return true;
    if (!found->is_array() || found->size() > SPRITE_DESCRIPTION_MAX_HOTSPOTS)
        return reader.fail(where + "\"hotspots\" is not a list of at most " +
                           std::to_string(SPRITE_DESCRIPTION_MAX_HOTSPOTS) + " hot spots");
    for (size_t h = 0; h < found->size(); ++h) {
        const json& spot = (*found)[h];
        const std::string at = where + "hot spot " + std::to_string(h) + ": ";
        if (!spot.is_object()) return reader.fail(at + "not an object");
        SPRITE_DESCRIPTION_HOTSPOT hotspot;
        // All three members are required here, while a slice key in sheet data may leave out
        // "infront".
        if (!reader.integer(spot, "x", 0, 255, &hotspot.x, at) || !reader.integer(spot, "y", 0, 255, &hotspot.y, at) ||
            !reader.integer(spot, "infront", 0, 255, &hotspot.infront, at))
            return false;
        out->hotspots.push_back(hotspot);
    }
    return true;
}

bool read_cell(const Reader& reader, const json& cell, size_t index, SPRITE_DESCRIPTION* description) {
    const std::string where = "cell " + std::to_string(index) + ": ";
    if (!cell.is_object()) return reader.fail(where + "not an object");
    SPRITE_DESCRIPTION_CELL out;
    // These ranges keep the grid index below inside cells, so they have to pass before the slot is
    // taken.
    if (!reader.integer(cell, "frame", 0, description->frames - 1, &out.frame, where) ||
        !reader.integer(cell, "rotation", 0, description->rotations - 1, &out.rotation, where))
        return false;
    if (!description->sheet.empty()) {
        if (!reader.integer(cell, "x", 0, SPRITE_DESCRIPTION_MAX_SIDE - 1, &out.x, where) ||
            !reader.integer(cell, "y", 0, SPRITE_DESCRIPTION_MAX_SIDE - 1, &out.y, where))
            return false;
    } else {
        if (!reader.text(cell, "file", &out.file, where)) return false;
        if (out.file.empty()) return reader.fail(where + "no \"file\" (and no \"sheet\")");
    }
    if (!read_hotspots(reader, cell, &out, where)) return false;
    // With 8 rotations, frame 2 rotation 3 is slot 19.
    SPRITE_DESCRIPTION_CELL& slot =
        description->cells[static_cast<size_t>(out.frame * description->rotations + out.rotation)];
    // read_cells marks empty slots with frame -1, so a frame of 0 or more means an earlier entry
    // has filled this one.
    if (slot.frame >= 0)
        return reader.fail(where + "frame " + std::to_string(out.frame) + " rotation " + std::to_string(out.rotation) +
                           " is given twice");
    slot = out;
    return true;
}

bool read_cells(const Reader& reader, const json& top, SPRITE_DESCRIPTION* description) {
    const auto found = top.find("cells");
    if (found == top.end() || !found->is_array()) return reader.fail("no \"cells\" list");
    SPRITE_DESCRIPTION_CELL unset;
    unset.frame = -1;
    // Needs frames and rotations already checked, their product included, since it sizes the whole
    // grid at once.
    description->cells.assign(static_cast<size_t>(description->frames) * description->rotations, unset);
    for (size_t i = 0; i < found->size(); ++i)
        if (!read_cell(reader, (*found)[i], i, description)) return false;
    for (const SPRITE_DESCRIPTION_CELL& cell : description->cells)
        if (cell.frame < 0) {
            // The loop variable has to be a reference for this: its address in the vector gives
            // the index, and that gives the missing place. Slot 19 with 8 rotations is frame 2
            // rotation 3.
            const size_t k = static_cast<size_t>(&cell - description->cells.data());
            return reader.fail("no cell for frame " + std::to_string(k / description->rotations) + " rotation " +
                               std::to_string(k % description->rotations));
        }
    return true;
}

}  // namespace

bool SpriteDescription_Parse(const std::string& text, const std::string& name, SPRITE_DESCRIPTION* description,
                             std::string* error) {
    json top;
    if (!Toolkit_ParseJson(text, name, &top, error)) return false;
    const Reader reader{name, error};
    if (!top.is_object()) return reader.fail("not a JSON object");
    *description = SPRITE_DESCRIPTION{};
    if (!reader.integer(top, "frames", 1, SPRITE_DESCRIPTION_MAX_CELLS, &description->frames, "") ||
        !reader.integer(top, "rotations", 1, SPRITE_DESCRIPTION_MAX_CELLS, &description->rotations, "") ||
        !reader.integer(top, "width", 1, SPRITE_DESCRIPTION_MAX_SIDE, &description->width, "") ||
        !reader.integer(top, "height", 1, SPRITE_DESCRIPTION_MAX_SIDE, &description->height, ""))
        return false;
    // Each factor may be 65536 on its own, and their product, 4294967296, does not fit an int.
    if (static_cast<long long>(description->frames) * description->rotations > SPRITE_DESCRIPTION_MAX_CELLS)
        return reader.fail("more than " + std::to_string(SPRITE_DESCRIPTION_MAX_CELLS) + " cells");
    return reader.text(top, "sheet", &description->sheet, "") && read_remap(reader, top, description) &&
           read_cells(reader, top, description);
}

bool SpriteDescription_ParseRemap(const std::string& text, SPRITE_DESCRIPTION* description) {
    if (text == "none") {
        description->remap = false;
        return true;
    }
    int first = 0, last = 0, used = 0;
    // %n stores how many characters were read and does not count in the result, so a full match
    // returns 2. Comparing it with the length refuses trailing text: "32-41x" stops at 5 of 6
    // characters.
    if (std::sscanf(text.c_str(), "%d-%d%n", &first, &last, &used) != 2 || used != static_cast<int>(text.size()) ||
        first < 0 || last > 255 || first > last)
        return false;
    // Set as well because the description may have turned remapping off. Text that is refused
    // leaves the description unchanged.
    description->remap = true;
    description->remap_first = first;
    description->remap_last = last;
    return true;
}
