// SPDX-License-Identifier: Zlib
// morvit-tiles: information on tile sets, every tile of a set as a sheet
// with a JSON index, and tile maps composed from a text grid of codes. See
// docs/tools.md.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "lib/light/light.h"
#include "lib/palette/palette.h"
#include "lib/tile/tile.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/image_files.h"
#include "tools/programs/toolkit/json_files.h"
#include "tools/programs/toolkit/output_file.h"

namespace {

using json = nlohmann::ordered_json;

constexpr int kGap = 1;
constexpr int kSheetColumns = TILE_PATTERNS;
constexpr int kMaxMapTiles = 512;  // a side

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
    "          \"#\" to the end of a line a comment) as an indexed PNG\n"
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
    if (!palette.empty() && !Toolkit_LoadPalettestuff(palette)) return false;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!Toolkit_ReadFile(tiles, TILE_MAX_READ, &bytes, &error)) {
        Toolkit_Error(error);
        return false;
    }
    TOOLKIT_MESSAGES_TO_STDERR to_stderr;
    return Tile_InitFromMemory(tiles.c_str(), bytes.data(), bytes.size()) == 1;
}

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
    for (int m = 0; m < TILEMAXMASKVARIATIONS * TILE_PATTERNS; ++m) {
        const unsigned char* w = tile_mask_weights[m];
        std::printf("  %d,%2d: %2d %2d %2d %2d\n", m / TILE_PATTERNS, m % TILE_PATTERNS, w[0], w[1], w[2], w[3]);
    }
    Tile_Done();
    return TOOLKIT_EXIT_OK;
}

struct Sheet {
    TOOLKIT_INDEXED_IMAGE image;
    json cells = json::array();

    Sheet(int columns, int rows) {
        image.width = columns * (TILE_SIZE + kGap) - kGap;
        image.height = rows * (TILE_SIZE + kGap) - kGap;
        image.pixels.assign(size_t(image.width) * image.height, 0);
    }
    void put(int column, int row, const unsigned char* tile, json label) {
        const int x = column * (TILE_SIZE + kGap), y = row * (TILE_SIZE + kGap);
        for (int ty = 0; ty < TILE_SIZE; ++ty)
            for (int tx = 0; tx < TILE_SIZE; ++tx)
                image.pixels[size_t(y + ty) * image.width + x + tx] = tile[ty * TILE_SIZE + tx];
        label["x"] = x, label["y"] = y, label["width"] = TILE_SIZE, label["height"] = TILE_SIZE;
        cells.push_back(label);
    }
};

// Sets (rows 0..7), replacement groups (rows 8..11), masks (row 12).
Sheet tile_sheet() {
    Sheet sheet(kSheetColumns, TILE_SETS + TILE_GROUPS + 1);
    for (int s = 0; s < TILE_SETS; ++s)
        for (int v = 0; v < TILE_VALUES; ++v) {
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
    const bool written =
        Toolkit_WriteFile(out, Toolkit_EncodePng(sheet.image, Toolkit_LoadedPalette(), TOOLKIT_NO_TRANSPARENCY),
                          &error) &&
        Toolkit_WriteText(json_beside(out), Toolkit_JsonText(index), &error);
    Tile_Done();
    if (!written) Toolkit_Error(error);
    return written ? TOOLKIT_EXIT_OK : TOOLKIT_EXIT_FAILURE;
}

// What a text grid holds, in the words of its messages, and its largest side.
struct GridKind {
    const char* cell;
    const char* units;
    const char* empty;
    size_t max_side;
};
constexpr GridKind kMapGrid{"a tile code 0..0x1ffff", "tiles", "no tile codes", kMaxMapTiles};
constexpr GridKind kLightGrid{"a light pair P,Q of 0..127", "corners", "no light pairs", kMaxMapTiles + 1};

using LightPair = std::array<unsigned char, 2>;  // (p, q) as Tile_Light24 takes them
template <typename Cell>
using Grid = std::vector<std::vector<Cell>>;

bool parse_code(const std::string& word, int* code) {
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 0);
    *code = static_cast<int>(value);
    return *end == '\0' && value >= 0 && value < (1 << 17);
}

bool parse_light_pair(const std::string& word, LightPair* pair) {
    const size_t comma = word.find(',');
    int p = 0, q = 0;
    if (comma == std::string::npos || !Toolkit_ParseInt(word.substr(0, comma), 0, 127, &p) ||
        !Toolkit_ParseInt(word.substr(comma + 1), 0, 127, &q))
        return false;
    *pair = {static_cast<unsigned char>(p), static_cast<unsigned char>(q)};
    return true;
}

// The rows of a grid of words ("#" to the end of a line a comment, blank
// lines skipped); false with "NAME:LINE: reason" in error.
template <typename Cell>
bool read_grid(const std::string& path, const GridKind& kind, bool (*parse)(const std::string&, Cell*),
               Grid<Cell>* rows, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!Toolkit_ReadFile(path, TOOLKIT_MAX_MAP_FILE, &bytes, error)) return false;
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::string row;
    for (int number = 1; std::getline(text, row); ++number) {
        std::istringstream words(row.substr(0, row.find('#')));
        std::vector<Cell> cells;
        for (std::string word; words >> word;) {
            cells.emplace_back();
            if (!parse(word, &cells.back())) {
                *error = path + ":" + std::to_string(number) + ": \"" + word + "\" is not " + kind.cell;
                return false;
            }
        }
        if (cells.empty()) continue;
        if ((!rows->empty() && cells.size() != rows->front().size()) || cells.size() > kind.max_side ||
            rows->size() == kind.max_side) {
            const std::string side = std::to_string(kind.max_side);
            *error = path + ":" + std::to_string(number) + ": rows of one length, at most " + side + " by " + side +
                     " " + kind.units;
            return false;
        }
        rows->push_back(std::move(cells));
    }
    if (rows->empty()) *error = path + ": " + kind.empty;
    return !rows->empty();
}

// The light grid of --light, one corner more each way than the map's tiles;
// false with the reason in error.
bool read_light(const std::string& path, const Grid<int>& map, Grid<LightPair>* light, std::string* error) {
    if (!read_grid(path, kLightGrid, parse_light_pair, light, error)) return false;
    const size_t rows = map.size() + 1, columns = map[0].size() + 1;
    if (light->size() == rows && (*light)[0].size() == columns) return true;
    *error = path + ": " + std::to_string((*light)[0].size()) + " by " + std::to_string(light->size()) +
             " corners, the map needs " + std::to_string(columns) + " by " + std::to_string(rows);
    return false;
}

// Lights the tile at (tx, ty) from its four corners, as Tile_Light24 orders them.
void light_tile(const Grid<LightPair>& light, size_t tx, size_t ty, unsigned char* tile) {
    const LightPair* corners[4] = {&light[ty][tx], &light[ty][tx + 1], &light[ty + 1][tx + 1], &light[ty + 1][tx]};
    unsigned char pairs[8];
    for (int k = 0; k < 4; ++k) std::copy_n(corners[k]->data(), 2, pairs + 2 * k);
    Tile_Light24(pairs, tile);
}

TOOLKIT_INDEXED_IMAGE compose_map(const Grid<int>& rows, const Grid<LightPair>& light, bool quiet) {
    TOOLKIT_INDEXED_IMAGE map;
    map.width = static_cast<int>(rows[0].size()) * TILE_SIZE;
    map.height = static_cast<int>(rows.size()) * TILE_SIZE;
    map.pixels.resize(size_t(map.width) * map.height);
    TOOLKIT_PROGRESS progress("compose", static_cast<int>(rows.size()), quiet);
    for (size_t ty = 0; ty < rows.size(); ++ty) {
        for (size_t tx = 0; tx < rows[ty].size(); ++tx) {
            unsigned char* tile = Tile_Compose(rows[ty][tx]);
            if (!light.empty()) light_tile(light, tx, ty, tile);
            for (int y = 0; y < TILE_SIZE; ++y)
                std::copy_n(tile + y * TILE_SIZE, TILE_SIZE,
                            &map.pixels[(ty * TILE_SIZE + y) * size_t(map.width) + tx * TILE_SIZE]);
        }
        progress.step(static_cast<int>(ty + 1));
    }
    return map;
}

int run_compose(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    if (!Toolkit_ParseSubcommand(args, {{"quiet", false}, {"light", true}}, 4,
                                 "compose takes FILE.til PALETTE.pal MAP.txt OUT.png", &line, &status))
        return status;
    Grid<int> rows;
    Grid<LightPair> light;
    std::string error;
    if (!read_grid(line.operands[2], kMapGrid, parse_code, &rows, &error) ||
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

int main(int argc, char** argv) {
    return Toolkit_RunSubcommands("morvit-tiles", argc, argv, kHelp,
                                  {{"info", run_info}, {"export", run_export}, {"compose", run_compose}});
}
