// SPDX-License-Identifier: Zlib
// morvit-sprite info and check.
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "tools/programs/morvit-sprite/morvit_sprite_private.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/json_files.h"

namespace morvit_sprite_private {

namespace {

using json = nlohmann::ordered_json;

// Reports on a sprite file in two ways: run_info lists its cells as text or JSON, and run_check
// says whether it is sound. Both read the file into memory once and give those same bytes to the
// loader, so that what is examined is what was loaded. For info, cell_infos joins the block sizes
// from the file layout with the loaded sprite's hot spots and image data and finds repeated
// images; print_info and info_json then only format that list. Messages on faults go out through
// Toolkit_Error, results to stdout.
struct CellInfo {
    int frame, rotation;
    unsigned bytes;
    std::vector<std::array<int, 3>> hotspots;  // x, y, infront
    int same_as = -1;                          // index of the first cell with the same image, or -1
};

// The layout must come from the bytes the sprite was loaded from: its block sizes are taken in
// frame-major order, one for each cell, and set how far each image is read.
std::vector<CellInfo> cell_infos(SPRITE* s, const FileLayout& layout) {
    std::vector<CellInfo> cells;
    std::unordered_map<std::string_view, int> first_with;  // image bytes (in the loaded sprite): first cell
    for (int f = 0; f < Sprite_Frames(s); ++f)
        for (int r = 0; r < Sprite_Rotations(s); ++r) {
            // The list's size before the push is this cell's own index, used both for the block
            // size and as the value in first_with.
            const int k = static_cast<int>(cells.size());
            CellInfo cell{f, r, layout.block_sizes[static_cast<size_t>(k)], {}, -1};
            for (int h = 0; h < Sprite_Hotspots(s); ++h) {
                int x = 0, y = 0;
                const int infront = Sprite_Hotspot(s, h, f, r, &x, &y);
                cell.hotspots.push_back({x, y, infront});
            }
            const uint8_t* block = Sprite_FrameData(s, f, r);
            // The view has an explicit length, so zero bytes in the image don't end it. It copies
            // nothing, which is why the sprite must stay loaded while the map is in use.
            const std::string_view image(reinterpret_cast<const char*>(block), cell.bytes);
            // emplace leaves an existing entry alone and returns it, so same_as points at the
            // first cell with the image, not the latest. If cells 0, 3 and 5 are equal, both 3 and
            // 5 get 0.
            const auto [found, inserted] = first_with.emplace(image, k);
            if (!inserted) cell.same_as = found->second;
            cells.push_back(std::move(cell));
        }
    return cells;
}

json info_json(const std::string& path, SPRITE* s, const std::vector<CellInfo>& cells) {
    json out = {{"file", path},
                {"frames", Sprite_Frames(s)},
                {"rotations", Sprite_Rotations(s)},
                {"width", Sprite_Width(s)},
                {"height", Sprite_Height(s)},
                {"hotspot_count", Sprite_Hotspots(s)}};
    json list = json::array();
    for (const CellInfo& cell : cells) {
        json spots = json::array();
        for (const auto& h : cell.hotspots) spots.push_back({{"x", h[0]}, {"y", h[1]}, {"infront", h[2]}});
        json entry = {{"frame", cell.frame}, {"rotation", cell.rotation}, {"bytes", cell.bytes}, {"hotspots", spots}};
        // The member is left out for a cell whose image is new. The index becomes a frame and a
        // rotation, so scripts need not know the order of the list.
        if (cell.same_as >= 0)
            entry["same_as"] = {{"frame", cells[cell.same_as].frame}, {"rotation", cells[cell.same_as].rotation}};
        list.push_back(entry);
    }
    out["cells"] = list;
    return out;
}

void print_info(const std::string& path, SPRITE* s, const std::vector<CellInfo>& cells) {
    long long total = 0;
    int shared = 0;
    // The total counts repeated images in full, and the comparison adds 1 for each repeat: three
    // equal cells of 100 bytes give 300 bytes and 2 shared.
    for (const CellInfo& cell : cells) total += cell.bytes, shared += cell.same_as >= 0;
    std::printf("%s: %d frames x %d rotations, %d x %d pixels, %d hot spots, %lld image bytes\n", path.c_str(),
                Sprite_Frames(s), Sprite_Rotations(s), Sprite_Width(s), Sprite_Height(s), Sprite_Hotspots(s), total);
    std::printf("%d cells share their image with an earlier cell\n", shared);
    std::printf("frame rotation  bytes  hot spots (x,y,infront)\n");
    for (const CellInfo& cell : cells) {
        std::printf("%5d %8d %6u ", cell.frame, cell.rotation, cell.bytes);
        for (const auto& h : cell.hotspots) std::printf(" (%d,%d,%d)", h[0], h[1], h[2]);
        if (cell.same_as >= 0)
            std::printf("  same image as frame %d rotation %d", cells[cell.same_as].frame,
                        cells[cell.same_as].rotation);
        std::printf("\n");
    }
}

// The operand FILE of "SUBCOMMAND [options] FILE"; false after a usage message.
bool one_file(const std::vector<std::string>& args, const std::vector<TOOLKIT_OPTION>& options,
              TOOLKIT_COMMAND_LINE* line, int* status) {
    std::string error;
    if (!Toolkit_ParseCommandLine(args, options, line, &error)) {
        *status = Toolkit_UsageError(error);
        return false;
    }
    if (line->operands.size() != 1) {
        *status = Toolkit_UsageError("expected one sprite file");
        return false;
    }
    return true;
}

}  // namespace

int run_info(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    if (!one_file(args, {{"json", false}}, &line, &status)) return status;
    // A reference into line, which therefore has to outlive each use of path.
    const std::string& path = line.operands[0];
    std::vector<uint8_t> bytes;
    if (!read_sprite_file(path, &bytes)) return TOOLKIT_EXIT_FAILURE;
    SPRITE* s = load_sprite(path, bytes);
    if (s == nullptr) return TOOLKIT_EXIT_FAILURE;
    FileLayout layout;
    std::vector<std::string> faults;
    read_layout(bytes, &layout, &faults);  // the loader took these bytes: they are sound
    const std::vector<CellInfo> cells = cell_infos(s, layout);
    if (line.has("json"))
        std::fputs(Toolkit_JsonText(info_json(path, s, cells)).c_str(), stdout);
    else
        print_info(path, s, cells);
    Sprite_Free(s);
    return TOOLKIT_EXIT_OK;
}

// The located fault first (the loader may end the program on a header it
// cannot allocate for), then the loader's verdict on the same bytes, which
// is the viewer's: both come from the library's one validator.
int run_check(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    if (!one_file(args, {{"quiet", false}}, &line, &status)) return status;
    const std::string& path = line.operands[0];
    std::vector<uint8_t> bytes;
    if (!read_sprite_file(path, &bytes)) return TOOLKIT_EXIT_FAILURE;
    SPRITE_FAULT fault;
    // A fault is printed but does not end the check; the exit status is left to the loader below.
    if (Sprite_Validate(bytes.data(), bytes.size(), 0, 0, &fault) != SPRITE_SOUND)
        Toolkit_Error(path + ": " + fault.reason);
    // Gets the fault line out before the loader runs, as text still in a buffer could be lost if
    // the program ended there.
    std::fflush(stderr);
    SPRITE* s = load_sprite(path, bytes);
    if (s == nullptr) return TOOLKIT_EXIT_FAILURE;
    // --quiet drops only this line; faults are still printed and the exit status is the same.
    if (!line.has("quiet"))
        std::printf("%s: sound: %d frames x %d rotations, %d images checked\n", path.c_str(), Sprite_Frames(s),
                    Sprite_Rotations(s), Sprite_Frames(s) * Sprite_Rotations(s));
    Sprite_Free(s);
    return TOOLKIT_EXIT_OK;
}

}  // namespace morvit_sprite_private
