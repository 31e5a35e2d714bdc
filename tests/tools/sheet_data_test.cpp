// SPDX-License-Identifier: Zlib
// Other tools' sheet data (json-hash and json-array, with and without frame
// tags and slices): the reader in this process on a table of faults, and
// morvit-sprite build on each form, its cells compared with pictures cut
// from the sheet here.
#include <nlohmann/json.hpp>

#include <functional>

#include "lib/sprite/sprite.h"

#include "tests/host/png_fixture.h"
#include "tests/tools/tools_fixture.h"
#include "tools/programs/morvit-sprite/sprite_description.h"

namespace tools_test {
namespace {

using ordered = nlohmann::ordered_json;

// An 11 x 2 indexed sheet, pixel (x, y) of colour 1 + x + 11 y, of four 3 x 2
// frames: three whole at x = 0, 3, 6, and a trimmed one, its 2 x 1 at (9, 0)
// lying at (1, 1) of its cell.
constexpr int kSheetWidth = 11, kSheetHeight = 2, kCellWidth = 3, kCellHeight = 2;
// The colours run from 1 at (0, 0) to 22 at (10, 1), and no two pixels share one. A cell cut one
// pixel off, or taken from the wrong frame, therefore gives other numbers. Colour 0 doesn't occur.
int sheet_colour(int x, int y) { return 1 + x + kSheetWidth * y; }

// The palette holds the 256 test colours in their own order, so a sample is at once an entry of
// this PNG and an index of the test palette. Without that, the indices read back from the built
// sprite could not be compared with sheet_colour directly.
Bytes sheet_png() {
    PNG_FIXTURE f;
    f.width = kSheetWidth, f.height = kSheetHeight, f.colour_type = HOST_PNG_INDEXED;
    for (int c = 0; c < 256; ++c)
        for (int channel = 0; channel < 3; ++channel) f.plte.push_back(widen(test_dac(c)[channel]));
    // Samples go in row by row, so y has to be the outer loop: pixel (0, 1) is the twelfth sample.
    for (int y = 0; y < kSheetHeight; ++y)
        for (int x = 0; x < kSheetWidth; ++x) f.samples.push_back(uint16_t(sheet_colour(x, y)));
    return png_fixture_encode(f);
}

// The picture of data frame k as its cell shows it: -1 where transparent.
std::vector<int> frame_picture(int k) {
    // The cell starts wholly transparent, which leaves the trimmed frame's margin at -1, the value
    // draw_cell gives for an undrawn pixel.
    std::vector<int> cell(kCellWidth * kCellHeight, -1);
    if (k == 3) {
        // Cell positions 4 and 5, the last two of the lower row, take colours 10 and 11; the other
        // four stay transparent.
        cell[1 * kCellWidth + 1] = sheet_colour(9, 0), cell[1 * kCellWidth + 2] = sheet_colour(10, 0);
        return cell;
    }
    // Whole frame k begins at column 3k of the sheet. Pixel (1, 1) of frame 2, for instance, is
    // sheet pixel (7, 1), colour 1 + 7 + 11 = 19.
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) cell[size_t(y * kCellWidth + x)] = sheet_colour(3 * k + x, y);
    return cell;
}

// Each inner pair starts with a string, and that makes the JSON library build an object here, not
// an array of arrays.
ordered rect(int x, int y, int w, int h) { return {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

// The sheet's data. Names sort against the frames' order, so a reader that
// sorts the hash's members gets them wrong. With tags: walk (0..1) and run
// (2..3); slices: "hand" with pivots, moving at frame 2, and "box" without.
ordered sheet_data(bool hash, bool tags, const std::string& image = "sheet.png") {
    // The order survives because ordered_json keeps members as they were inserted; plain json
    // would write w, x, y, z and hide a reader that sorts.
    const char* names[] = {"z", "y", "x", "w"};
    ordered frames = hash ? ordered::object() : ordered::array();
    for (int k = 0; k < 4; ++k) {
        // Frame 3 alone is trimmed. Its "frame" gives the place in the sheet, its
        // "spriteSourceSize" the place in the cell, and both must have the same size, 2 x 1.
        const bool trimmed = k == 3;
        ordered frame = {{"frame", trimmed ? rect(9, 0, 2, 1) : rect(3 * k, 0, 3, 2)},
                         {"rotated", false},
                         {"trimmed", trimmed},
                         {"spriteSourceSize", trimmed ? rect(1, 1, 2, 1) : rect(0, 0, 3, 2)},
                         {"sourceSize", {{"w", 3}, {"h", 2}}},
                         {"duration", 100}};
        if (!tags) frame["pivot"] = {{"x", 0.5}, {"y", 0.5}};  // the other tool's own: not read
        // The hash form carries the name as the member's key, the array form as a "filename"
        // member inside the frame.
        if (hash) {
            frames[names[k]] = frame;
        } else {
            frame["filename"] = names[k];
            frames.push_back(frame);
        }
    }
    ordered meta = {{"app", tags ? "sheet editor" : "packer"}, {"image", image}, {"size", {{"w", 11}, {"h", 2}}}};
    if (tags) {
        meta["frameTags"] = {{{"name", "walk"}, {"from", 0}, {"to", 1}, {"direction", "forward"}},
                             {{"name", "run"}, {"from", 2}, {"to", 3}, {"direction", "forward"}}};
        // The keys of "hand" stand in reverse order, frame 2 before frame 0, so a reader that
        // trusts the list's order fails. A key holds until the next one: frames 0 and 1 take the
        // first pivot, 2 and 3 the second. A pivot counts from its bounds, so at frame 2 the spot
        // is (1 + 1, 0 + 0) = (2, 0).
        meta["slices"] = {
            {{"name", "box"}, {"keys", {{{"frame", 0}, {"bounds", rect(0, 0, 1, 1)}}}}},
            {{"name", "hand"},
             {"keys",
              {{{"frame", 2}, {"bounds", rect(1, 0, 1, 1)}, {"pivot", {{"x", 1}, {"y", 0}}}, {"infront", 1}},
               {{"frame", 0}, {"bounds", rect(0, 0, 3, 2)}, {"pivot", {{"x", 1}, {"y", 1}}}}}}}};
    }
    return {{"frames", frames}, {"meta", meta}};
}

// One way of writing the data and calling the tool, with the grid that must come out of it.
struct Form {
    const char* label;
    bool hash, tags;
    std::vector<std::string> args;
    std::vector<int> sources;  // the data frame of each cell, frame-major
    // The expected rotation count, which also divides the 4 data frames into sprite frames, and
    // the expected hot spots per cell.
    int rotations, hotspots;
};

// With tags each tag is a rotation, so the frame-major cells interleave them: walk 0, run 2, walk
// 1, run 3. Given --rotations, the tags no longer set the grid and the data's order is taken as
// frame-major already. With neither, the data is one rotation of 4 frames. Slice "box" has no
// pivot and adds no hot spot, hence 1 and not 2.
const Form kForms[] = {
    {"editor, hash, tags", true, true, {}, {0, 2, 1, 3}, 2, 1},
    {"editor, array, tags", false, true, {}, {0, 2, 1, 3}, 2, 1},
    {"editor, hash, tags and --rotations", true, true, {"--rotations", "4"}, {0, 1, 2, 3}, 4, 1},
    {"packer, hash", true, false, {}, {0, 1, 2, 3}, 1, 0},
    {"packer, array, --rotations", false, false, {"--rotations", "2"}, {0, 1, 2, 3}, 2, 0},
};

class SheetDataTest : public ToolsTest {};

// The image is written once and shared by the forms, while the data file and the sprite are
// overwritten for each. The checks go from the tool's exit status to the grid, then the pixels,
// then the hot spots.
TEST_F(SheetDataTest, EachFormBuildsItsCellsWithTrimmedFramesPlacedAndSlicePivotsAsHotSpots) {
    fs::create_directories(dir / "data");
    write_bytes(dir / "data" / "sheet.png", sheet_png());
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.label);
        const fs::path data = dir / "data" / "sheet.json", out = dir / "out.spr";
        write_text(data, sheet_data(form.hash, form.tags).dump());
        std::vector<std::string> args = {"build", out.string(), data.string()};
        args.insert(args.end(), form.args.begin(), form.args.end());
        const ToolRun run = run_tool("morvit-sprite", args);
        // A failed build must stop the test here, since the steps below would read a missing
        // sprite or the one left by the form before.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const SpriteShape shape = sprite_shape(out.string());
        EXPECT_EQ(std::tie(shape.frames, shape.rotations, shape.width, shape.height, shape.hotspots),
                  std::make_tuple(4 / form.rotations, form.rotations, kCellWidth, kCellHeight, form.hotspots));
        // Through this table a remapped colour is drawn as itself, so the numbers compared are the
        // stored indices.
        std::vector<uint8_t> identity(256);
        for (int c = 0; c < 256; ++c) identity[c] = uint8_t(c);
        // Cell k is frame k / rotations, rotation k % rotations. With 2 rotations, k = 1 is frame
        // 0 rotation 1, whose picture in the tagged forms is data frame 2.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(draw_cell(out.string(), int(k) / form.rotations, int(k) % form.rotations, identity.data()),
                      frame_picture(form.sources[k]))
                << "cell " << k;
        if (form.hotspots == 0) continue;
        SPRITE* s = Sprite_Load(out.string().c_str(), 0, 0);
        ASSERT_NE(s, nullptr);
        // Rows are x, y and infront. A key without "infront", like the one at frame 0, must read
        // as 0.
        const int expected[4][3] = {{1, 1, 0}, {1, 1, 0}, {2, 0, 1}, {2, 0, 1}};  // data frames 0..3
        for (size_t k = 0; k < 4; ++k) {
            // No expected spot is negative, so a call that leaves x and y unset can't pass.
            int x = -1, y = -1;
            const int infront = Sprite_Hotspot(s, 0, int(k) / form.rotations, int(k) % form.rotations, &x, &y);
            const int* spot = expected[form.sources[k]];
            EXPECT_EQ(std::tie(x, y, infront), std::tie(spot[0], spot[1], spot[2])) << "cell " << k;
        }
        Sprite_Free(s);
    }
}

// All three data files lie in sub while the only image lies one folder up, so a path resolved
// against the wrong folder finds nothing.
TEST_F(SheetDataTest, TheImageIsReadBesideTheDataOrAtItsAbsolutePath) {
    write_bytes(dir / "sheet.png", sheet_png());
    fs::create_directories(dir / "sub");
    write_text(dir / "sub" / "relative.json", sheet_data(true, true, "../sheet.png").dump());
    write_text(dir / "sub" / "absolute.json", sheet_data(true, true, (dir / "sheet.png").string()).dump());
    // The default image name is meant beside the data, in sub. The sheet.png in the parent folder
    // must not be picked up instead.
    write_text(dir / "sub" / "missing.json", sheet_data(true, true).dump());
    for (const char* name : {"relative.json", "absolute.json"}) {
        const ToolRun run =
            run_tool("morvit-sprite", {"build", (dir / "out.spr").string(), (dir / "sub" / name).string()});
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    }
    const ToolRun missing =
        run_tool("morvit-sprite", {"build", (dir / "none.spr").string(), (dir / "sub" / "missing.json").string()});
    EXPECT_EQ(missing.status, 1);
    // The message has to give the resolved path, not just the name as the data spells it.
    EXPECT_NE(missing.err.find((dir / "sub" / "sheet.png").string()), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(dir / "none.spr"));
}

TEST(SheetData, FramesInNoTagAreLeftOutWithAWarning) {
    ordered data = sheet_data(true, true);
    // Only walk remains, so data frames 2 and 3 belong to no tag.
    data["meta"]["frameTags"].erase(1);
    SPRITE_DESCRIPTION d;
    std::string warning, error;
    // A rotation count of 0 leaves the grid to the tags: one tag gives one rotation, of 2 frames.
    // Frames left out are a warning, and the parse still succeeds.
    ASSERT_TRUE(SpriteDescription_ParseSheetData(data.dump(), "s.json", 0, &d, &warning, &error)) << error;
    EXPECT_EQ(std::tie(d.frames, d.rotations), std::make_tuple(2, 1));
    EXPECT_EQ(warning, "s.json: 2 of the 4 frames are in no frame tag and are left out");
}

TEST(SheetData, RefusesEachFaultWithAMessageNamingTheFileAndTheFrame) {
    struct Case {
        const char* label;
        // Changes one thing in a sound hash form with tags, so the expected message can come from
        // that change alone.
        std::function<void(ordered&)> damage;
        std::string message;
        // Stays 0 except in the case that asks for 3 rotations of the 4 frames.
        int rotations = 0;
    };
    // The numbers in the messages follow from the damage. Starting run at 1 makes it 1..3, 3
    // frames against walk's 2. Moving the trimmed picture to x = 2 makes it end at 2 + 2 = 4 in a
    // cell 3 wide. A pivot x of 300 in bounds that start at 1 lies at 301.
    const Case cases[] = {
        {"rotated", [](ordered& d) { d["frames"]["y"]["rotated"] = true; },
         "frame \"y\": is stored rotated in the sheet; export the sheet without rotation"},
        {"tags of unequal length", [](ordered& d) { d["meta"]["frameTags"][1]["from"] = 1; },
         "frame tag \"run\": 3 frames, but frame tag \"walk\" 2; each tag is a rotation, and rotations are all of "
         "one length"},
        {"tag past the frames", [](ordered& d) { d["meta"]["frameTags"][1]["to"] = 9; },
         "frame tag \"run\": \"to\" is 9, outside 2..3"},
        {"rotations that do not divide the frames", [](ordered&) {}, "4 frames do not make 3 rotations of one length",
         3},
        {"cells of two sizes", [](ordered& d) { d["frames"]["x"]["sourceSize"]["w"] = 4; },
         "frame \"x\": a 4x2 \"sourceSize\"; the first frame's is 3x2"},
        {"trim of another size", [](ordered& d) { d["frames"]["w"]["spriteSourceSize"]["w"] = 1; },
         "frame \"w\": \"spriteSourceSize\" is 1x1 but its \"frame\" 2x1"},
        {"trim outside the cell", [](ordered& d) { d["frames"]["w"]["spriteSourceSize"]["x"] = 2; },
         "frame \"w\": \"spriteSourceSize\" reaches outside the 3x2 \"sourceSize\""},
        {"frame without its rectangle", [](ordered& d) { d["frames"]["z"].erase("frame"); },
         "frame \"z\": no \"frame\" object"},
        {"no frames", [](ordered& d) { d["frames"] = ordered::array(); }, "\"frames\" holds 0 frames, not 1..65536"},
        {"no image", [](ordered& d) { d["meta"].erase("image"); }, "\"meta\" names no \"image\""},
        {"no meta", [](ordered& d) { d.erase("meta"); }, "no \"meta\" object"},
        {"pivot outside a sprite file's reach",
         [](ordered& d) { d["meta"]["slices"][1]["keys"][0]["pivot"]["x"] = 300; },
         "slice \"hand\": key 0: the pivot lies at 301,0 of the cell; a hot spot lies in 0..255 each way"},
        {"slice without keys", [](ordered& d) { d["meta"]["slices"][0].erase("keys"); },
         "slice \"box\": no \"keys\" list"},
        {"remap", [](ordered& d) { d["meta"]["remap"] = "32-41"; }, "\"remap\" is not [first, last] or null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Built anew for each case, so one case's damage doesn't reach the next.
        ordered data = sheet_data(true, true);
        c.damage(data);
        SPRITE_DESCRIPTION d;
        std::string warning, error;
        EXPECT_FALSE(SpriteDescription_ParseSheetData(data.dump(), "s.json", c.rotations, &d, &warning, &error));
        // The whole text is compared, prefix included, so a change of wording in the reader needs
        // the same change here.
        EXPECT_EQ(error, "s.json: " + c.message);
    }
    SPRITE_DESCRIPTION d;
    std::string warning, error;
    EXPECT_FALSE(SpriteDescription_ParseSheetData("{\"frames\": {},\n]", "s.json", 0, &d, &warning, &error));
    EXPECT_EQ(error, "s.json:2: malformed JSON");
    // Both texts have "frames". A list of frames marks sheet data, while a number beside "cells"
    // is the tool's own description and must go to the other reader.
    EXPECT_TRUE(SpriteDescription_IsSheetData(sheet_data(false, false).dump()));
    EXPECT_FALSE(SpriteDescription_IsSheetData("{\"frames\": 1, \"cells\": []}"));
}

}  // namespace
}  // namespace tools_test
