// morvit-tiles: information on tile sets, every tile of a set as a sheet
// with a JSON index, and tile maps composed from a text grid of codes. See
// docs/tools.md.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "lib/light/light.h"
#include "lib/palette/palette.h"
#include "lib/tile/tile.h"
#include "tools/toolkit/command_line.h"
#include "tools/toolkit/image_files.h"
#include "tools/toolkit/json_files.h"
#include "tools/toolkit/output_file.h"

namespace {

using json = nlohmann::ordered_json;

// Runs one of three subcommands on a tile set held in the tile library's global tables. main picks
// the subcommand, parse_line checks its arguments and load fills the tables, after which the
// colours are printed, the tiles are copied into a Sheet, or a map is composed from tile codes. A
// successful load is paired with Tile_Done before the subcommand returns. Pixels stay palette
// indices throughout; the loaded palette is added when the PNG is encoded.
constexpr int kGap = 1;
// The replacement rows are the widest, with one tile per pattern. Texture and mask rows leave
// their remaining columns at index 0.
constexpr int kSheetColumns = TILE_PATTERNS;
constexpr int kMaxMapTiles = 512;  // a side

constexpr const char* kHelp =
    "Usage: morvit-tiles info FILE.til\n"
    "       morvit-tiles export FILE.til PALETTE.pal OUT.png\n"
    "       morvit-tiles compose [--quiet] FILE.til PALETTE.pal MAP.txt OUT.png\n"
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
    "  --quiet             no progress line\n"
    "  --help              this help\n"
    "  --version           the version\n"
    "Exit status: 0 done, 1 a bad or unreadable file, 2 a usage error.\n";

// The code of a tile whose four corners share one value: four 3-bit corners from bit 0 up and the
// set from bit 14, with bits 12 and 13 zero. Value 5 in set 2 gives 5 x 585 + 2 x 16384 = 35693.
int uniform_code(int value, int set) { return value | value << 3 | value << 6 | value << 9 | set << 14; }

// Common start of the subcommands. The operand count must match exactly, so the callers can index
// operands without further checks. On false the message has been given and status holds the exit
// code.
bool parse_line(const std::vector<std::string>& args, const std::vector<TOOLKIT_OPTION>& options, size_t operands,
                const char* usage, TOOLKIT_COMMAND_LINE* line, int* status) {
    std::string error;
    if (!Toolkit_ParseCommandLine(args, options, line, &error)) {
        *status = Toolkit_UsageError(error);
        return false;
    }
    if (line->operands.size() != operands) {
        *status = Toolkit_UsageError(usage);
        return false;
    }
    return true;
}

// Loads the tile set (and the palette, when given) through the library.
bool load(const std::string& tiles, const std::string& palette) {
    // Lives until the function returns, so it spans both library calls and the message for an
    // empty name.
    TOOLKIT_MESSAGES_TO_STDERR to_stderr;
    // The palette goes first: if it fails, the tile set has not been opened and there is nothing
    // for Tile_Done to release.
    if (!palette.empty() && PaletteStuff_Load(palette.c_str()) != 1) return false;
    if (tiles.empty()) {
        std::printf("Error opening tile info file : no name\n");
        return false;
    }
    return Tile_Init(tiles.c_str()) == 1;
}

int run_info(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    if (!parse_line(args, {}, 1, "info takes FILE.til", &line, &status)) return status;
    // No palette is given, as the listing shows colour numbers and not the colours themselves.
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
    // Masks are stored variation by variation, so with 16 patterns entry 18 is variation 1,
    // pattern 2.
    for (int m = 0; m < TILEMAXMASKVARIATIONS * TILE_PATTERNS; ++m) {
        const unsigned char* w = tile_mask_weights[m];
        std::printf("  %d,%2d: %2d %2d %2d %2d\n", m / TILE_PATTERNS, m % TILE_PATTERNS, w[0], w[1], w[2], w[3]);
    }
    // The earlier returns skip this because they are taken before a tile set has been loaded.
    Tile_Done();
    return TOOLKIT_EXIT_OK;
}

// A picture and its index, built together: put copies a tile into the grid and records the place
// in cells, so the two cannot disagree. Columns and rows count from 0 and must lie within the size
// given to the constructor, as put does not check them.
struct Sheet {
    TOOLKIT_INDEXED_IMAGE image;
    json cells = json::array();

    Sheet(int columns, int rows) {
        // Gaps lie between tiles and not around the edge: 16 columns of 24-pixel tiles take 16 x
        // 25 - 1 = 399 pixels.
        image.width = columns * (TILE_SIZE + kGap) - kGap;
        image.height = rows * (TILE_SIZE + kGap) - kGap;
        // The gaps and unused places keep this index 0.
        image.pixels.assign(size_t(image.width) * image.height, 0);
    }
    void put(int column, int row, const unsigned char* tile, json label) {
        const int x = column * (TILE_SIZE + kGap), y = row * (TILE_SIZE + kGap);
        for (int ty = 0; ty < TILE_SIZE; ++ty)
            for (int tx = 0; tx < TILE_SIZE; ++tx)
                image.pixels[size_t(y + ty) * image.width + x + tx] = tile[ty * TILE_SIZE + tx];
        // label is the function's own copy, so the place is added without changing the caller's
        // object.
        label["x"] = x, label["y"] = y, label["width"] = TILE_SIZE, label["height"] = TILE_SIZE;
        cells.push_back(label);
    }
};

// Sets (rows 0..7), replacement groups (rows 8..11), masks (row 12).
Sheet tile_sheet() {
    Sheet sheet(kSheetColumns, TILE_SETS + TILE_GROUPS + 1);
    for (int s = 0; s < TILE_SETS; ++s)
        for (int v = 0; v < TILE_VALUES; ++v) {
            // The code goes into the index as well, where it can be taken over into a map for
            // compose.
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

// Swaps the extension for .json. A dot counts only after the last slash, so "out/sheet.png" gives
// "out/sheet.json", while "out.d/sheet" has no extension and gives "out.d/sheet.json".
std::string json_beside(const std::string& png) {
    const size_t dot = png.rfind('.');
    const size_t slash = png.rfind('/');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? png.substr(0, dot) : png) + ".json";
}

int run_export(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    if (!parse_line(args, {}, 3, "export takes FILE.til PALETTE.pal OUT.png", &line, &status)) return status;
    if (!load(line.operands[0], line.operands[1])) return TOOLKIT_EXIT_FAILURE;
    const Sheet sheet = tile_sheet();
    const std::string& out = line.operands[2];
    const json index = {{"tiles", line.operands[0]}, {"sheet", out}, {"gap", kGap}, {"cells", sheet.cells}};
    std::string error;
    // The && skips the index when the picture could not be written, so error holds the reason of
    // the first failure.
    const bool written =
        Toolkit_WriteFile(out, Toolkit_EncodePng(sheet.image, Toolkit_LoadedPalette(), TOOLKIT_NO_TRANSPARENCY),
                          &error) &&
        Toolkit_WriteText(json_beside(out), Toolkit_JsonText(index), &error);
    // Called before the result is looked at, so that success and failure both release the tile
    // set.
    Tile_Done();
    if (!written) Toolkit_Error(error);
    return written ? TOOLKIT_EXIT_OK : TOOLKIT_EXIT_FAILURE;
}

// The rows of codes of a map; false with "NAME:LINE: reason" in error.
bool read_map(const std::string& path, std::vector<std::vector<int>>* rows, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!Toolkit_ReadFile(path, &bytes, error)) return false;
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::string row;
    for (int number = 1; std::getline(text, row); ++number) {
        // Without a # find returns npos, and substr then takes the whole row.
        std::istringstream words(row.substr(0, row.find('#')));
        std::vector<int> codes;
        for (std::string word; words >> word;) {
            char* end = nullptr;
            const long code = std::strtol(word.c_str(), &end, 0);
            // *end is not zero when characters are left over, as in "12x". A number too large for
            // long comes back as the largest long and fails the range test. The limit of 17 bits
            // leaves three bits for the set, from bit 14 up.
            if (*end != '\0' || code < 0 || code >= (1 << 17)) {
                *error = path + ":" + std::to_string(number) + ": \"" + word + "\" is not a tile code 0..0x1ffff";
                return false;
            }
            codes.push_back(static_cast<int>(code));
        }
        // Blank and comment-only lines are not rows of the map, but they still count in the line
        // numbers of messages.
        if (codes.empty()) continue;
        // The first row sets the length for the rest. The row count is tested before the row is
        // added, so 512 rows pass and a further one is refused.
        if ((!rows->empty() && codes.size() != rows->front().size()) || codes.size() > kMaxMapTiles ||
            rows->size() == kMaxMapTiles) {
            *error = path + ":" + std::to_string(number) + ": rows of one length, at most " +
                     std::to_string(kMaxMapTiles) + " by " + std::to_string(kMaxMapTiles) + " tiles";
            return false;
        }
        rows->push_back(codes);
    }
    // A map without codes is an error, which lets run_compose use rows[0] and guarantees a picture
    // at least one tile in size.
    if (rows->empty()) *error = path + ": no tile codes";
    return !rows->empty();
}

int run_compose(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    if (!parse_line(args, {{"quiet", false}}, 4, "compose takes FILE.til PALETTE.pal MAP.txt OUT.png", &line, &status))
        return status;
    std::vector<std::vector<int>> rows;
    std::string error;
    // The map is read before the tile set is loaded, so a bad map can return without Tile_Done.
    if (!read_map(line.operands[2], &rows, &error)) {
        Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    if (!load(line.operands[0], line.operands[1])) return TOOLKIT_EXIT_FAILURE;
    TOOLKIT_INDEXED_IMAGE map;
    map.width = static_cast<int>(rows[0].size()) * TILE_SIZE;
    map.height = static_cast<int>(rows.size()) * TILE_SIZE;
    // Converted to size_t before multiplying. The tiles cover the whole picture, so no background
    // has to be set.
    map.pixels.resize(size_t(map.width) * map.height);
    TOOLKIT_PROGRESS progress("compose", static_cast<int>(rows.size()), line.has("quiet"));
    for (size_t ty = 0; ty < rows.size(); ++ty) {
        for (size_t tx = 0; tx < rows[ty].size(); ++tx) {
            const unsigned char* tile = Tile_Compose(rows[ty][tx]);
            // The tile is copied row by row, since its rows are 24 bytes apart and those of the
            // map a full map width. In a map 5 tiles (120 pixels) wide, row 3 of the tile at
            // column 2, row 1 starts at (24 + 3) x 120 + 48 = 3288.
            for (int y = 0; y < TILE_SIZE; ++y)
                std::copy_n(tile + y * TILE_SIZE, TILE_SIZE,
                            &map.pixels[(ty * TILE_SIZE + y) * size_t(map.width) + tx * TILE_SIZE]);
        }
        progress.step(static_cast<int>(ty + 1));
    }
    const bool written = Toolkit_WriteFile(
        line.operands[3], Toolkit_EncodePng(map, Toolkit_LoadedPalette(), TOOLKIT_NO_TRANSPARENCY), &error);
    // The picture has its own pixels by now, so the tile set is released whether or not the file
    // was written.
    Tile_Done();
    if (!written) Toolkit_Error(error);
    return written ? TOOLKIT_EXIT_OK : TOOLKIT_EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
    Toolkit_SetProgramName("morvit-tiles");
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Comes before the check for a subcommand, so that --help works alone.
    if (Toolkit_HelpOrVersion(args, kHelp)) return TOOLKIT_EXIT_OK;
    if (args.empty()) return Toolkit_UsageError("no subcommand (info, export or compose)");
    // The subcommand's name is dropped, so operands[0] is the first file name in the run
    // functions.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "info") return run_info(rest);
    if (args[0] == "export") return run_export(rest);
    if (args[0] == "compose") return run_compose(rest);
    return Toolkit_UsageError("unknown subcommand " + args[0]);
}
