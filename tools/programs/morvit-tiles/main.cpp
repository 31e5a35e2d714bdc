// SPDX-License-Identifier: Zlib
// morvit-tiles: information on tile sets, every tile of a set as a sheet
// with a JSON index, and tile maps composed from a text grid of codes. See
// docs/tools.md.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/light/light.h"
#include "lib/palette/palette.h"
#include "lib/tile/tile.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/image_files.h"
#include "tools/programs/toolkit/json_files.h"
#include "tools/programs/morvit-tiles/tile_map.h"
#include "tools/programs/toolkit/output_file.h"

namespace {

using json = nlohmann::ordered_json;

// The blank pixels between neighbouring tiles; export also writes the number into the JSON index,
// so a reader can work out the pitch of TILE_SIZE + kGap.
constexpr int kGap = 1;
// The replacement groups are the widest rows, one tile for each zero pattern. Rows of sets and
// masks are shorter and leave their last columns at index 0.
constexpr int kSheetColumns = TILE_PATTERNS;

// The ranges and counts in this text are written out by hand, so a change to the tile constants or
// to the options in run_compose has to be repeated here.
constexpr const char* kHelp =
    "Usage: morvit-tiles info FILE.til\n"
    "       morvit-tiles export FILE.til PALETTE.pal OUT.png\n"
    "       morvit-tiles compose [--light LIGHT.txt] [--quiet] FILE.til PALETTE.pal\n"
    "                            MAP.txt OUT.png\n"
    "Tile sets (tile info files) and tile maps.\n"
    "\n"
    "info      the colour of every texture of every set, of every replacement\n"
    "          texture, and the corner weights of every mask\n"
    "export    a sheet of 24 x 24 tiles with 1-pixel gaps: a row a set with its\n"
    "          eight textures (the tiles whose four corners have that value), the\n"
    "          replacement textures (a row a group, zero patterns across) and the\n"
    "          four mask pictures; OUT.json gives each tile's place, set and code\n"
    "compose   the map MAP.txt (rows of tile codes, decimal or 0x hexadecimal,\n"
    "          or by names: \"terrain NAME SET VALUE\" and \"mask NAME VARIATION\"\n"
    "          lines name textures and masks, and a cell is four corner names\n"
    "          joined by \".\" (top-left, then clockwise), four letters or one\n"
    "          name, then an optional /MASK; \"#\" to the end of a line a\n"
    "          comment) as an indexed PNG\n"
    "\n"
    "  --light LIGHT.txt   compose: light the map from a grid of corner light\n"
    "                      pairs P,Q (0..127 each), one corner more each way\n"
    "                      than the map has tiles; P + Q of 128 leaves the\n"
    "                      colours, less lightens, more darkens\n"
    "  --quiet             no progress line\n"
    "  --help              this help\n"
    "  --version           the version\n"
    "Exit status: 0 done, 1 a bad or unreadable file, 2 a usage error.\n";

int uniform_code(int value, int set) { return value | value << 3 | value << 6 | value << 9 | set << 14; }

// Loads the tile set (and the palette, when given) through the library.
bool load(const std::string& tiles, const std::string& palette) {
    // An empty palette name means that none is needed, as for info, which prints colour indices
    // without drawing anything.
    if (!palette.empty() && !Toolkit_LoadPalettestuff(palette)) return false;
    std::vector<uint8_t> bytes;
    if (!Toolkit_ReadInput(tiles, TILE_MAX_READ, &bytes)) return false;
    // Held by name so that it lives until the function returns, and so covers the
    // Tile_InitFromMemory call below; an unnamed temporary would be gone before it.
    TOOLKIT_MESSAGES_TO_STDERR to_stderr;
    return Tile_InitFromMemory(tiles.c_str(), bytes.data(), bytes.size()) == 1;
}

// Prints the library's tables as they stand after load, so the printing has to come between load
// and Tile_Done.
int run_info(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    if (!Toolkit_ParseSubcommand(args, {}, 1, "info takes FILE.til", &line, &status)) return status;
    if (!load(line.operands[0], "")) return TOOLKIT_EXIT_FAILURE;
    std::printf("%s: tile set, %d sets of %d textures, %d replacement groups of %d, %d mask variations\n",
                line.operands[0].c_str(), TILE_SETS, TILE_VALUES, TILE_GROUPS, TILE_PATTERNS, TILEMAXMASKVARIATIONS);
    std::printf("texture colours, values 0..7:\n");
    for (int s = 0; s < TILE_SETS; ++s) {
        std::printf("  set %d:", s);
        // The table is flat, one set after another: with 8 values a set, value 5 of set 2 is entry
        // 2 * 8 + 5 = 21. The replacement colours below are laid out the same way by group and
        // pattern.
        for (int v = 0; v < TILE_VALUES; ++v) std::printf(" %3d", tile_rgbntexture_colour[s * TILE_VALUES + v]);
        std::printf("\n");
    }
    std::printf("replacement colours, zero patterns 0..15:\n");
    for (int g = 0; g < TILE_GROUPS; ++g) {
        std::printf("  group %d:", g);
        for (int p = 0; p < TILE_PATTERNS; ++p) std::printf(" %3d", tile_ns_rgbntexture_colour[g * TILE_PATTERNS + p]);
        std::printf("\n");
    }
    std::printf("mask corner weights (variation, pattern: corners 0..3):\n");
    // One running index covers variation and pattern together, and the division and remainder take
    // it apart again: with 16 patterns, row 37 is variation 2, pattern 5.
    for (int m = 0; m < TILEMAXMASKVARIATIONS * TILE_PATTERNS; ++m) {
        const unsigned char* w = tile_mask_weights[m];
        std::printf("  %d,%2d: %2d %2d %2d %2d\n", m / TILE_PATTERNS, m % TILE_PATTERNS, w[0], w[1], w[2], w[3]);
    }
    Tile_Done();
    return TOOLKIT_EXIT_OK;
}

// Gathers the picture and its JSON index side by side: each put draws a tile and appends the
// matching cell, so the two can't disagree about a place.
struct Sheet {
    TOOLKIT_INDEXED_IMAGE image;
    json cells = json::array();

    Sheet(int columns, int rows) {
        // A gap follows every tile but the last, hence the one taken off. With tiles of 24, 16
        // columns are 16 * 25 - 1 = 399 pixels wide and 13 rows are 324 high.
        image.width = columns * (TILE_SIZE + kGap) - kGap;
        image.height = rows * (TILE_SIZE + kGap) - kGap;
        image.pixels.assign(size_t(image.width) * image.height, 0);
    }
    // Column and row must lie within the counts given to the constructor, as the pixel index is
    // not checked. Column 2, row 1 starts at x 50, y 25 with tiles of 24.
    void put(int column, int row, const unsigned char* tile, json label) {
        const int x = column * (TILE_SIZE + kGap), y = row * (TILE_SIZE + kGap);
        for (int ty = 0; ty < TILE_SIZE; ++ty)
            for (int tx = 0; tx < TILE_SIZE; ++tx)
                image.pixels[size_t(y + ty) * image.width + x + tx] = tile[ty * TILE_SIZE + tx];
        // The label is the caller's own description, taken by value and completed here. The
        // ordered JSON type keeps the caller's keys first and the place after them.
        label["x"] = x, label["y"] = y, label["width"] = TILE_SIZE, label["height"] = TILE_SIZE;
        cells.push_back(label);
    }
};

// Sets (rows 0..7), replacement groups (rows 8..11), masks (row 12).
Sheet tile_sheet() {
    Sheet sheet(kSheetColumns, TILE_SETS + TILE_GROUPS + 1);
    for (int s = 0; s < TILE_SETS; ++s)
        for (int v = 0; v < TILE_VALUES; ++v) {
            // The code goes into the index too, and the same number can be written as a cell of a
            // map for compose.
            const int code = uniform_code(v, s);
            sheet.put(v, s, Tile_Compose(code), {{"kind", "texture"}, {"set", s}, {"value", v}, {"code", code}});
        }
    for (int g = 0; g < TILE_GROUPS; ++g)
        for (int p = 0; p < TILE_PATTERNS; ++p)
            sheet.put(p, TILE_SETS + g, tile_ns_rgbntexture[g * TILE_PATTERNS + p],
                      {{"kind", "replacement"}, {"group", g}, {"pattern", p}});
    for (int m = 0; m < TILEMAXMASKVARIATIONS; ++m)
        sheet.put(m, TILE_SETS + TILE_GROUPS, Tile_GetMaskPixmap(m), {{"kind", "mask"}, {"variation", m}});
    return sheet;
}

// Swaps the extension for .json, or appends it when there is none. A dot counts only after the
// last slash: "out/a.png" gives "out/a.json", while "v1.2/sheet" gives "v1.2/sheet.json" and keeps
// its directory.
std::string json_beside(const std::string& png) {
    const size_t dot = png.rfind('.');
    const size_t slash = png.rfind('/');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? png.substr(0, dot) : png) + ".json";
}

int run_export(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    if (!Toolkit_ParseSubcommand(args, {}, 3, "export takes FILE.til PALETTE.pal OUT.png", &line, &status))
        return status;
    if (!load(line.operands[0], line.operands[1])) return TOOLKIT_EXIT_FAILURE;
    const Sheet sheet = tile_sheet();
    const std::string& out = line.operands[2];
    const json index = {{"tiles", line.operands[0]}, {"sheet", out}, {"gap", kGap}, {"cells", sheet.cells}};
    std::string error;
    // The && makes the order matter: the index is written only once the PNG is, and error keeps
    // the reason of the step that failed. A failing index leaves the PNG in place.
    const bool written =
        Toolkit_WriteFile(out, Toolkit_EncodePng(sheet.image, Toolkit_LoadedPalette(), TOOLKIT_NO_TRANSPARENCY),
                          &error) &&
        Toolkit_WriteText(json_beside(out), Toolkit_JsonText(index), &error);
    // Done before the result is looked at, so that the tile set is released on success and on
    // failure alike.
    Tile_Done();
    if (!written) Toolkit_Error(error);
    return written ? TOOLKIT_EXIT_OK : TOOLKIT_EXIT_FAILURE;
}

// The text of a grid file, read by reader; false with the reason in error.
template <typename Cell>
bool read_grid_file(const std::string& path,
                    bool (*reader)(const std::string&, const std::string&, TILE_MAP_GRID<Cell>*, std::string*),
                    TILE_MAP_GRID<Cell>* rows, std::string* error) {
    std::vector<uint8_t> bytes;
    // A failed read stops before reader is called, so error holds the reason of whichever step
    // failed.
    return Toolkit_ReadFile(path, TOOLKIT_MAX_MAP_FILE, &bytes, error) &&
           reader(std::string(bytes.begin(), bytes.end()), path, rows, error);
}

// The light grid of --light, one corner more each way than the map's tiles;
// false with the reason in error.
bool read_light(const std::string& path, const TILE_MAP_GRID<int>& map, TILE_MAP_GRID<TILE_MAP_LIGHT_PAIR>* light,
                std::string* error) {
    if (!read_grid_file(path, TileMap_ReadLight, light, error)) return false;
    // Taking map[0] relies on a map that TileMap_ReadCodes accepted, which has at least one row
    // and no empty ones. Rows are of one length, so the first stands for all: a map 20 wide and 10
    // high needs 21 by 11 corners.
    const size_t rows = map.size() + 1, columns = map[0].size() + 1;
    if (light->size() == rows && (*light)[0].size() == columns) return true;
    *error = path + ": " + std::to_string((*light)[0].size()) + " by " + std::to_string(light->size()) +
             " corners, the map needs " + std::to_string(columns) + " by " + std::to_string(rows);
    return false;
}

// Lights the tile at (tx, ty) from its four corners, as Tile_Light24 orders them.
void light_tile(const TILE_MAP_GRID<TILE_MAP_LIGHT_PAIR>& light, size_t tx, size_t ty, unsigned char* tile) {
    // Clockwise from the top-left, the order of the corner values in a tile code. Tiles side by
    // side share entries: the top-right corner of tile (0, 0) is the top-left of tile (1, 0).
    const TILE_MAP_LIGHT_PAIR* corners[4] = {&light[ty][tx], &light[ty][tx + 1], &light[ty + 1][tx + 1],
                                             &light[ty + 1][tx]};
    unsigned char pairs[8];
    // Flattens the corners to p0, q0, p1, q1 and so on; corner 2 lands in pairs[4] and pairs[5].
    for (int k = 0; k < 4; ++k) std::copy_n(corners[k]->data(), 2, pairs + 2 * k);
    Tile_Light24(pairs, tile);
}

// Needs a loaded tile set and at least one row, since rows[0] gives the width. An empty light grid
// means that the tiles stay as composed.
TOOLKIT_INDEXED_IMAGE compose_map(const TILE_MAP_GRID<int>& rows, const TILE_MAP_GRID<TILE_MAP_LIGHT_PAIR>& light,
                                  bool quiet) {
    TOOLKIT_INDEXED_IMAGE map;
    map.width = static_cast<int>(rows[0].size()) * TILE_SIZE;
    map.height = static_cast<int>(rows.size()) * TILE_SIZE;
    map.pixels.resize(size_t(map.width) * map.height);
    TOOLKIT_PROGRESS progress("compose", static_cast<int>(rows.size()), quiet);
    for (size_t ty = 0; ty < rows.size(); ++ty) {
        for (size_t tx = 0; tx < rows[ty].size(); ++tx) {
            unsigned char* tile = Tile_Compose(rows[ty][tx]);
            // Light is applied to the composed tile itself, so this has to come before the copy
            // into the map.
            if (!light.empty()) light_tile(light, tx, ty, tile);
            // Copies the tile line by line, as the map's lines are longer than the tile's. In a
            // map 3 tiles (72 pixels) wide, tile (2, 1) starts at 24 * 72 + 48 = 1776.
            for (int y = 0; y < TILE_SIZE; ++y)
                std::copy_n(tile + y * TILE_SIZE, TILE_SIZE,
                            &map.pixels[(ty * TILE_SIZE + y) * size_t(map.width) + tx * TILE_SIZE]);
        }
        progress.step(static_cast<int>(ty + 1));
    }
    return map;
}

// Both text files are read before the tile set is loaded, so a mistake in them ends the run with
// nothing for Tile_Done to release.
int run_compose(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    // The flag beside each option tells whether it takes a value: light is followed by a file
    // name, quiet stands alone.
    if (!Toolkit_ParseSubcommand(args, {{"quiet", false}, {"light", true}}, 4,
                                 "compose takes FILE.til PALETTE.pal MAP.txt OUT.png", &line, &status))
        return status;
    TILE_MAP_GRID<int> rows;
    TILE_MAP_GRID<TILE_MAP_LIGHT_PAIR> light;
    std::string error;
    // The map comes first because read_light checks its grid against the map's size. Without
    // --light the light grid stays empty, which compose_map takes as unlit.
    if (!read_grid_file(line.operands[2], TileMap_ReadCodes, &rows, &error) ||
        (line.has("light") && !read_light(line.value("light"), rows, &light, &error))) {
        Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    if (!load(line.operands[0], line.operands[1])) return TOOLKIT_EXIT_FAILURE;
    const TOOLKIT_INDEXED_IMAGE map = compose_map(rows, light, line.has("quiet"));
    const bool written = Toolkit_WriteFile(
        line.operands[3], Toolkit_EncodePng(map, Toolkit_LoadedPalette(), TOOLKIT_NO_TRANSPARENCY), &error);
    Tile_Done();
    if (!written) Toolkit_Error(error);
    return written ? TOOLKIT_EXIT_OK : TOOLKIT_EXIT_FAILURE;
}

}  // namespace

// Each handler returns the exit status of its subcommand. A new subcommand needs an entry here and
// its lines in kHelp.
int main(int argc, char** argv) {
    return Toolkit_RunSubcommands("morvit-tiles", argc, argv, kHelp,
                                  {{"info", run_info}, {"export", run_export}, {"compose", run_compose}});
}
