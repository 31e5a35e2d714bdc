// SPDX-License-Identifier: Zlib
// morvit-tiles on the demo tile set of our generator.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <tuple>

#include "lib/light/light.h"
#include "lib/palette/palette.h"
#include "lib/tile/tile.h"
#include "tests/tools/tools_fixture.h"
#include "tools/programs/morvit-tiles/tile_map.h"

namespace tools_test {
namespace {

using nlohmann::json;

// Runs the morvit-tiles program and checks its exit status, messages and pictures against the
// tile, palette and light libraries, which are loaded in the test process with the same demo
// files. The expected pixels come from Tile_Compose and the palette arrays, so SetUp must load
// both before a test body runs. Two tests skip the program and call TileMap_ReadCodes directly, to
// compare codes and error texts exactly. The rest write map and light files into dir, run the tool
// there and read the results back through the fixture's helpers.
class TilesToolTest : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        // Whatever the two loads print is captured and dropped, which keeps it out of the test
        // log. A failed ASSERT here returns from SetUp, and googletest then skips the test body
        // but still calls TearDown.
        testing::internal::CaptureStdout();
        ASSERT_EQ(PaletteStuff_Load(kTilesPalette.c_str()), 1);
        ASSERT_EQ(Tile_Init(kDemoTiles.c_str()), 1);
        testing::internal::GetCapturedStdout();
    }
    // Undoes SetUp in reverse order: the tiles go before the base fixture.
    void TearDown() override {
        Tile_Done();
        ToolsTest::TearDown();
    }
    // The RGBA of colour c of the tiles palette.
    static void expect_colour(const uint8_t* rgba, int c) {
        // All four channels are compared as one tuple, so a wrong pixel gives a single failure
        // that shows the whole colour. Alpha must be 255, so the pixel has to be opaque.
        EXPECT_EQ(std::tie(rgba[0], rgba[1], rgba[2], rgba[3]),
                  std::make_tuple(widen(pal_red[c]), widen(pal_green[c]), widen(pal_blue[c]), uint8_t(255)));
    }
};

TEST_F(TilesToolTest, InfoGivesTheTextureColours) {
    const ToolRun run = run_tool("morvit-tiles", {"info", kDemoTiles});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string set3 = "  set 3:";
    for (int v = 0; v < 8; ++v) {
        char number[8];
        // Set 3 takes entries 24 to 31 of the flat table, eight values to a set. The width of
        // three must match the tool's own column layout, since the line is searched for as text.
        std::snprintf(number, sizeof number, " %3d", tile_rgbntexture_colour[3 * 8 + v]);
        set3 += number;
    }
    EXPECT_NE(run.out.find(set3 + "\n"), std::string::npos) << run.out;
}

TEST_F(TilesToolTest, ExportLabelsEveryTileWithItsSetAndCode) {
    const fs::path png = dir / "tiles.png";
    ASSERT_EQ(run_tool("morvit-tiles", {"export", kDemoTiles, kTilesPalette, png.string()}).status, 0);
    const json index = json::parse(read_bytes(dir / "tiles.json"));
    const Bytes rgba = magick_rgba(png);
    // Sixteen tiles of 24 pixels, each followed by a one-pixel gap except the last: 16 * 25 - 1 =
    // 399. The height of 324 is 13 * 25 - 1 in the same way, so thirteen rows.
    const int width = 16 * 25 - 1;
    EXPECT_EQ(magick_sizes(png), std::vector<std::string>{"399x324"});
    int textures = 0;
    for (const json& cell : index["cells"]) {
        if (cell["kind"] != "texture") continue;
        ++textures;
        const int set = cell["set"], value = cell["value"], code = cell["code"], x = cell["x"], y = cell["y"];
        // A texture tile has the same value in all four 3-bit corner fields and no variation bits.
        // Set 3 with value 5 gives 5 + 40 + 320 + 2560 + 49152 = 52077.
        EXPECT_EQ(code, value | value << 3 | value << 6 | value << 9 | set << 14);
        const unsigned char* tile = Tile_Compose(code);
        // Index i runs along the rows of a 24 x 24 tile: 0 is the first pixel, 100 is row 4,
        // column 4, and 575 is the last. The row step is the width of the whole sheet, not of the
        // tile.
        for (int i : {0, 100, 575}) expect_colour(&rgba[4 * ((y + i / 24) * width + x + i % 24)], tile[i]);
    }
    // Eight sets of eight values. The count also catches an index with no texture cells, for which
    // the loop would check nothing.
    EXPECT_EQ(textures, 64);
}

TEST_F(TilesToolTest, ComposeDrawsTheMapsCodes) {
    // The codes mix sets, variations and unequal corners. 0x4924 is set 1 with 4 in every corner,
    // 146 is set 0 with corners 2, 2, 2, 0, and 0x1249 is variation 1 of set 0 with 1 in every
    // corner.
    const int codes[2][3] = {{0x4924, 1 | 2 << 3 | 3 << 6 | 4 << 9 | 1 << 12, 146}, {0x1249, 0, 5 << 14 | 0x0DB6}};
    std::string map = "# two rows\n";
    for (const auto& row : codes)
        map += std::to_string(row[0]) + " 0x" + (std::stringstream() << std::hex << row[1]).str() + " " +
               std::to_string(row[2]) + "  # a row\n";
    write_text(dir / "map.txt", map);
    const fs::path png = dir / "map.png";
    const ToolRun run =
        run_tool("morvit-tiles", {"compose", kDemoTiles, kTilesPalette, (dir / "map.txt").string(), png.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Composed tiles touch, unlike those of the export: 3 * 24 by 2 * 24. The assertion also
    // guards the indexing below, which takes 72 as the row step.
    ASSERT_EQ(magick_sizes(png), std::vector<std::string>{"72x48"});
    const Bytes rgba = magick_rgba(png);
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            const unsigned char* tile = Tile_Compose(codes[ty][tx]);
            for (int i : {0, 301, 575}) expect_colour(&rgba[4 * ((ty * 24 + i / 24) * 72 + tx * 24 + i % 24)], tile[i]);
        }
}

// The legend of the map-by-names tests: two sets, a value 0 and two masks.
constexpr const char* kLegend =
    "terrain g 4 4   # grass\n"
    "terrain s 4 3\n"
    "terrain none 4 0\n"
    "terrain Snow_2 7 7\n"
    "mask ragged 2\n"
    "mask m3 3\n";

// Packs a tile code from the low bits up: four corners of 3 bits, 2 bits of variation, then the
// set from bit 14. Nothing is masked, so an argument out of range would spill into the next field.
// code_of(4, 4, 3, 0, 4) is 4 + 24 + 0 + 2048 + 65536 = 67612.
constexpr int code_of(int set, int c0, int c1, int c2, int c3, int variation = 0) {
    return c0 | c1 << 3 | c2 << 6 | c3 << 9 | variation << 12 | set << 14;
}

// One name fills all four corners, dots join four names, and four letters stand for four
// one-letter names. "none" has four letters too but must be read as a name, and its value 0 still
// carries set 4, which makes the code 65536 and not 0.
TEST_F(TilesToolTest, NamesGiveTheCodesOfTheirSetValuesAndMask) {
    const struct {
        const char* cells;
        std::vector<int> codes;
    } cases[] = {
        {"g", {code_of(4, 4, 4, 4, 4)}},
        {"g.s.none.g", {code_of(4, 4, 3, 0, 4)}},
        {"gssg gsgs/ragged", {code_of(4, 4, 3, 3, 4), code_of(4, 4, 3, 4, 3, 2)}},
        {"Snow_2/m3 none", {code_of(7, 7, 7, 7, 7, 3), code_of(4, 0, 0, 0, 0)}},
        {"0x4924 g 146", {0x4924, code_of(4, 4, 4, 4, 4), 146}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        TILE_MAP_GRID<int> rows;
        std::string error;
        ASSERT_TRUE(TileMap_ReadCodes(std::string(kLegend) + c.cells + "\n", "map", &rows, &error)) << error;
        // The legend lines add no rows, so one line of cells must give a grid of exactly one row.
        EXPECT_EQ(rows, TILE_MAP_GRID<int>{c.codes});
    }
}

// Terrains and masks share one space of names, the two keywords are reserved, and a name must be
// declared above the line that uses it. Set and value stop at 7 and the variation at 3, the most
// their bit fields hold. An error about the whole text, such as a map without codes, has no line
// number.
TEST_F(TilesToolTest, NamesRefusedNameTheLineAndTheReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"terrain g 8 1\n", "map:1: expected \"terrain NAME SET VALUE\" with SET and VALUE 0..7"},
        {"terrain g 1\n", "map:1: expected \"terrain NAME SET VALUE\" with SET and VALUE 0..7"},
        {"mask m 4\n", "map:1: expected \"mask NAME VARIATION\" with VARIATION 0..3"},
        {"terrain 2g 1 1\n", "map:1: \"2g\" is not a name: a letter, then letters, digits or _"},
        {"mask terrain 1\n", "map:1: \"terrain\" is not a name: a letter, then letters, digits or _"},
        {"terrain g 1 1\nmask g 1\n", "map:2: \"g\" is named twice"},
        {"terrain g 1 1\ng.g\n",
         "map:2: \"g.g\": a tile by names is four terrain names joined by \".\", four terrain letters or one name, "
         "then an optional /MASK"},
        {"terrain g 1 1\ng.g.q.g\n", "map:2: \"g.g.q.g\": no terrain is named \"q\""},
        {"terrain g 1 1\ngrass\n", "map:2: \"grass\": no terrain is named \"grass\""},
        {"terrain g 1 1\nterrain w 2 1\ngwgg\n",
         "map:3: \"gwgg\": its corners are of sets 1 and 2; a tile has one set"},
        {"terrain g 1 1\ng/z\n", "map:2: \"g/z\": no mask is named \"z\""},
        {"g 1\nterrain g 1 1\n", "map:1: \"g\": no terrain is named \"g\""},
        {"terrain g 1 1\n", "map: no tile codes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TILE_MAP_GRID<int> rows;
        std::string error;
        EXPECT_FALSE(TileMap_ReadCodes(c.text, "map", &rows, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(TilesToolTest, ComposeByNamesDrawsAsByCodes) {
    write_text(dir / "names.txt", std::string(kLegend) + "gggg gssg/ragged s.none.g.g\nSnow_2 none s.s.g.g/m3\n");
    // The same six tiles as above, worked out by hand: "gssg/ragged" is corners 4, 3, 3, 4 with
    // variation 2, and "none" is 0x10000, set 4 with value 0.
    write_text(dir / "codes.txt",
               std::to_string(code_of(4, 4, 4, 4, 4)) + " " + std::to_string(code_of(4, 4, 3, 3, 4, 2)) + " " +
                   std::to_string(code_of(4, 3, 0, 4, 4)) + "\n" + std::to_string(code_of(7, 7, 7, 7, 7)) +
                   " 0x10000 " + std::to_string(code_of(4, 3, 3, 4, 4, 3)) + "\n");
    for (const char* name : {"names", "codes"}) {
        const ToolRun run = run_tool("morvit-tiles", {"compose", kDemoTiles, kTilesPalette,
                                                      (dir / name).string() + ".txt", (dir / name).string() + ".png"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // Whole files are compared, not just pixels, so the output may depend on the codes alone and
    // not on how or in which file they were written.
    EXPECT_EQ(read_bytes(dir / "names.png"), read_bytes(dir / "codes.png"));
}

TEST_F(TilesToolTest, ComposeLightsEachTileFromItsFourCorners) {
    // Corners of a 3 x 2 map, no two alike, so a corner taken from the wrong
    // place of the grid shows.
    constexpr int kCodes[2][3] = {{0x4924, 0x18d1, 146}, {0x1249, 0, 0x14db6}};
    // Light belongs to corners, which neighbouring tiles share, so a map of 3 x 2 tiles needs 4 x
    // 3 pairs.
    constexpr unsigned char kLight[3][4][2] = {{{64, 64}, {40, 44}, {20, 30}, {70, 60}},
                                               {{90, 80}, {64, 10}, {100, 90}, {50, 50}},
                                               {{0, 8}, {127, 120}, {30, 98}, {64, 70}}};
    std::string map, light = "# corner pairs\n";
    for (const auto& row : kCodes)
        map += std::to_string(row[0]) + " " + std::to_string(row[1]) + " " + std::to_string(row[2]) + "\n";
    for (const auto& row : kLight) {
        for (const auto& pair : row) light += std::to_string(pair[0]) + "," + std::to_string(pair[1]) + " ";
        light += "\n";
    }
    write_text(dir / "map.txt", map);
    write_text(dir / "light.txt", light);
    const fs::path png = dir / "lit.png";
    const ToolRun run = run_tool("morvit-tiles", {"compose", "--light", (dir / "light.txt").string(), kDemoTiles,
                                                  kTilesPalette, (dir / "map.txt").string(), png.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes rgba = magick_rgba(png);
    ASSERT_EQ(rgba.size(), 4u * 72 * 48);
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            unsigned char corners[8];
            // Clockwise from the top left, as row and column of the corner grid. Tile 1, 0 takes
            // the pairs 40,44 then 20,30 then 100,90 then 64,10.
            const int at[4][2] = {
                {ty, tx}, {ty, tx + 1}, {ty + 1, tx + 1}, {ty + 1, tx}};  // as Tile_Light24 orders them
            for (int k = 0; k < 4; ++k) std::copy_n(kLight[at[k][0]][at[k][1]], 2, corners + 2 * k);
            unsigned char* tile = Tile_Compose(kCodes[ty][tx]);
            // Lights the composed tile in place, so the loop below compares the lit colours.
            Tile_Light24(corners, tile);
            // Every pixel is checked but only counted, so a badly lit tile gives one failure and
            // not hundreds.
            int wrong = 0;
            for (int i = 0; i < TILE_PIXELS; ++i) {
                const uint8_t* pixel = &rgba[4 * ((ty * 24 + i / 24) * 72 + tx * 24 + i % 24)];
                const int c = tile[i];
                wrong += std::tie(pixel[0], pixel[1], pixel[2]) !=
                         std::make_tuple(widen(pal_red[c]), widen(pal_green[c]), widen(pal_blue[c]));
            }
            EXPECT_EQ(wrong, 0) << "tile " << tx << ", " << ty;
        }
}

TEST_F(TilesToolTest, BadInputNamesTheFileAndWritesNothing) {
    write_text(dir / "ragged.txt", "1 2\n3\n");
    write_text(dir / "word.txt", "1 2\n3 sand\n");
    write_text(dir / "row.txt", "1 2\n");
    write_text(dir / "pairs.txt", "64,64 1,2\n");
    write_text(dir / "dark.txt", "64,64 128,0 0,0\n64,64 0,0 0,0\n");
    write_bytes(dir / "bad.til", Bytes{'N', 'O', 'P', 'E'});
    const std::string p = dir.string() + "/";
    // Status 1 is for bad input files and 2 for a wrong command line. In the third case both map
    // and light file are bad and the map's error is expected, so the map has to be read first. 127
    // is the highest light accepted, hence the refusal of 128.
    const std::vector<Refusal> refusals = {
        {{"compose", kDemoTiles, kTilesPalette, p + "ragged.txt", p + "m.png"}, 1, p + "ragged.txt:2: rows of one"},
        {{"compose", kDemoTiles, kTilesPalette, p + "word.txt", p + "m.png"}, 1, p + "word.txt:2: \"sand\""},
        {{"compose", "--light", p + "word.txt", kDemoTiles, kTilesPalette, p + "ragged.txt", p + "m.png"},
         1,
         p + "ragged.txt:2: rows of one"},
        {{"compose", "--light", p + "word.txt", kDemoTiles, kTilesPalette, p + "row.txt", p + "m.png"},
         1,
         p + "word.txt:1: \"1\" is not a light pair"},
        {{"compose", "--light", p + "pairs.txt", kDemoTiles, kTilesPalette, p + "row.txt", p + "m.png"},
         1,
         p + "pairs.txt: 2 by 1 corners, the map needs 3 by 2"},
        {{"compose", "--light", p + "dark.txt", kDemoTiles, kTilesPalette, p + "row.txt", p + "m.png"},
         1,
         p + "dark.txt:1: \"128,0\" is not a light pair"},
        {{"export", p + "bad.til", kTilesPalette, p + "t.png"}, 1, p + "bad.til"},
        {{"info", p + "missing.til"}, 1, p + "missing.til"},
        {{"export", kDemoTiles, kTilesPalette}, 2, "export takes"},
    };
    // The six files written above are all that may be in the directory after each run, so a
    // refused run must not leave even a partial picture.
    expect_refusals("morvit-tiles", refusals,
                    {"ragged.txt", "word.txt", "row.txt", "pairs.txt", "dark.txt", "bad.til"});
}

}  // namespace
}  // namespace tools_test
