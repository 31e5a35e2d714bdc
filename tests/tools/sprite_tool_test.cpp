// SPDX-License-Identifier: Zlib
// morvit-sprite on the demo sprite of our generator and on a small sprite
// written here byte by byte.
#include <gif_lib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

#include "lib/sprite/sprite.h"
#include "morvit_version.h"
#include "tests/tools/tools_fixture.h"

namespace tools_test {
namespace {

using nlohmann::json;

// Width and height differ, so swapped axes show up in the drawing and in the printed sizes.
constexpr int kWidth = 5, kHeight = 3;
// Comes to 32, the file offset of the first image block. The damage test adds block sizes to it to
// reach a given byte.
constexpr int kBlocksAt = 24 + 2 * 4;  // header and a size table of 4 cells

// An image block from its encoded rows: the row offsets, then the rows.
Bytes block(const std::vector<Bytes>& rows) {
    // Offsets count from the start of the block, low byte first, and the first row begins right
    // after the table, at twice the row count. Three rows of 7, 9 and 2 bytes get offsets 6, 13
    // and 22 in a block of 24 bytes. An offset has 16 bits, so a block built here must stay below
    // 65536 bytes.
    Bytes out;
    unsigned at = static_cast<unsigned>(2 * rows.size());
    for (const Bytes& row : rows) {
        out.insert(out.end(), {uint8_t(at), uint8_t(at >> 8)});
        at += static_cast<unsigned>(row.size());
    }
    for (const Bytes& row : rows) out.insert(out.end(), row.begin(), row.end());
    return out;
}

// 2 frames x 2 rotations of 5 x 3; cell (1, 1) repeats cell (0, 0). Plain
// colours 0..12 and 255, remapped colours 32..36 and 40; one hot spot.
std::vector<Bytes> small_blocks() {
    // A row alternates a count of skipped pixels with a run, whose length byte has its high bit
    // set for remapped colours. The first row skips 1 pixel and draws 10, 11, 12. A row that
    // reaches its fifth pixel stops there, like the second one; a shorter one closes with 0, 0x80.
    const Bytes a = block({{1, 3, 10, 11, 12, 0, 0x80}, {0, 0x82, 33, 34, 0, 3, 5, 6, 7}, {0, 0x80}});
    const Bytes b = block({{0, 5, 0, 1, 2, 3, 4}, {2, 0x81, 40, 0, 0x80}, {0, 0x85, 32, 33, 34, 35, 36}});
    const Bytes c = block({{4, 1, 255}, {0, 0x80}, {1, 2, 9, 9, 0, 0x80}});
    // The repeated block is written out a second time, so damage to cell (1, 1) leaves cell (0, 0)
    // whole.
    return {a, b, c, a};
}
// Three bytes per cell in frame-major order: x, y, infront. Cell (0, 1) has its spot at (3, 0)
// with infront 0, and the last cell repeats the first one's spot as it repeats its image.
const Bytes kSmallHotspots = {1, 2, 1, 3, 0, 0, 4, 2, 1, 1, 2, 1};

// The tests below draw their expected numbers from this file, so a change to its blocks or spots
// reaches the CSV text, the free colour 8 and the remap range 32..40.
Bytes small_sprite() { return sprite_file(2, 2, kWidth, kHeight, small_blocks(), 1, kSmallHotspots); }

// Leaves remapped colours where they are, so a drawing gives the stored indices. It can't tell a
// remapped run from a plain one.
std::vector<uint8_t> identity() {
    std::vector<uint8_t> table(256);
    for (int c = 0; c < 256; ++c) table[c] = uint8_t(c);
    return table;
}

// The viewer's colour bank b: colours 32..41 up by 8 x {4, 1, 2, 3, 5, 6, 7, 0}[b].
std::vector<uint8_t> viewer_bank(int b) {
    // Bank 0 moves 32 to 64 and bank 6 moves it to 88, while bank 7 moves nothing. b must lie in
    // 0..7, as it indexes this table.
    constexpr int kOrder[8] = {4, 1, 2, 3, 5, 6, 7, 0};
    std::vector<uint8_t> table = identity();
    for (int c = 32; c <= 41; ++c) table[c] = uint8_t(c + 8 * kOrder[b]);
    return table;
}

// Moves remapped pixels by one, whatever their colour, so two sprites that differ only in which
// runs are remapped draw differently. Colour 255 wraps to 0.
std::vector<uint8_t> shifted() {
    std::vector<uint8_t> table(256);
    for (int c = 0; c < 256; ++c) table[c] = uint8_t(c + 1);
    return table;
}

// Every cell of both sprites draws the same through table.
void expect_same_drawing(const std::string& a, const std::string& b, const std::vector<uint8_t>& table) {
    // The shapes are compared first, because the loops use the first sprite's grid for both files.
    // A failed ASSERT ends this helper only; the calling test goes on.
    const SpriteShape shape = sprite_shape(a);
    const SpriteShape other = sprite_shape(b);
    ASSERT_EQ(std::tie(shape.frames, shape.rotations, shape.width, shape.height, shape.hotspots),
              std::tie(other.frames, other.rotations, other.width, other.height, other.hotspots));
    for (int f = 0; f < shape.frames; ++f)
        for (int r = 0; r < shape.rotations; ++r)
            ASSERT_EQ(draw_cell(a, f, r, table.data()), draw_cell(b, f, r, table.data())) << f << "," << r;
}

class SpriteToolTest : public ToolsTest {
protected:
    // The base class goes first, then the small sprite and the test palette are written into dir,
    // where each test finds them under the same two names.
    void SetUp() override {
        ToolsTest::SetUp();
        small = (dir / "small.spr").string();
        palette = (dir / "test.pal").string();
        write_bytes(small, small_sprite());
        write_bytes(palette, test_palette_file());
    }
    std::string small, palette;
};

TEST_F(SpriteToolTest, InfoGivesTheGridHotspotsBytesAndSharedCells) {
    // The readable form is checked only for two phrases, the JSON form below for values.
    const ToolRun text = run_tool("morvit-sprite", {"info", small});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("2 frames x 2 rotations, 5 x 3 pixels, 1 hot spots"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("same image as frame 0 rotation 0"), std::string::npos) << text.out;

    const ToolRun scripted = run_tool("morvit-sprite", {"info", "--json", small});
    ASSERT_EQ(scripted.status, 0) << scripted.err;
    const json info = json::parse(scripted.out);
    EXPECT_EQ(info["cells"].size(), 4u);
    // The size counts the whole block, row offsets included: 24 bytes for the first cell.
    EXPECT_EQ(info["cells"][0]["bytes"], small_blocks()[0].size());
    // Cells are listed frame-major, so entry 2 is frame 1 rotation 0.
    EXPECT_EQ(info["cells"][2]["hotspots"][0], json({{"x", 4}, {"y", 2}, {"infront", 1}}));
    EXPECT_EQ(info["cells"][3]["same_as"], json({{"frame", 0}, {"rotation", 0}}));
    // A cell with an image of its own leaves the member out altogether, so scripts can test for
    // its presence.
    EXPECT_FALSE(info["cells"][1].contains("same_as"));

    // The demo sprite tells frames from hot spots and width from height by larger, differing
    // numbers.
    const json demo = json::parse(run_tool("morvit-sprite", {"info", "--json", kDemoSprite}).out);
    for (const auto& [key, value] :
         {std::pair{"frames", 8}, {"rotations", 8}, {"width", 48}, {"height", 72}, {"hotspot_count", 3}})
        EXPECT_EQ(demo[key], value) << key;
}

TEST_F(SpriteToolTest, CheckPassesSoundFiles) {
    // Both a file assembled by hand and one from the generator must pass, so the checker can't
    // lean on one writer's habits.
    for (const std::string& file : {small, kDemoSprite}) {
        const ToolRun check = run_tool("morvit-sprite", {"check", file});
        EXPECT_EQ(check.status, 0) << file << ": " << check.err;
        EXPECT_NE(check.out.find("sound"), std::string::npos);
    }
}

// Each case breaks one byte or length at a computed place, and both the checker and the viewer's
// loader must refuse the file. The checker also has to say where the fault lies.
TEST_F(SpriteToolTest, CheckLocatesEachDamagedBlockAsTheLoaderRejectsIt) {
    const std::vector<Bytes> blocks = small_blocks();
    // Blocks follow one another without gaps: 32 + 24 + 25 puts the third at 81, and its 17 bytes
    // put the fourth at 98.
    const size_t third = kBlocksAt + blocks[0].size() + blocks[1].size();  // cell (1, 0)
    const size_t fourth = third + blocks[2].size();
    struct Case {
        const char* label;
        std::function<void(Bytes&)> damage;
        std::string fault;
    };
    // Byte third + 4 is the low byte of row 2's offset, and 200 lies beyond a block of 17 bytes.
    // The last byte of the fourth block closes its empty row; turned into 5, it announces five
    // colours where no bytes are left. Cutting the file at fourth + 5 leaves 5 of that block's 24
    // bytes.
    const Case cases[] = {
        {"row offset outside the block", [&](Bytes& f) { f[third + 4] = 200; },
         "frame 1 rotation 0 row 2: row offset 200 lies outside the " + std::to_string(blocks[2].size()) +
             "-byte block"},
        {"run past the end of the block", [&](Bytes& f) { f[fourth + blocks[3].size() - 1] = 0x05; },
         "frame 1 rotation 1 row 2: a run of 5 colour bytes at byte " + std::to_string(blocks[3].size() - 1) +
             " (file offset " + std::to_string(fourth + blocks[3].size() - 1) + ") reaches past the end of the " +
             std::to_string(blocks[3].size()) + "-byte block"},
        {"block past the end of the file", [&](Bytes& f) { f.resize(fourth + 5); },
         "frame 1 rotation 1: the " + std::to_string(blocks[3].size()) + "-byte block at file offset " +
             std::to_string(fourth) + " runs past the end of the file"},
        {"version", [&](Bytes& f) { f[5] = 0x01, f[4] = 0x01; }, "version 0101 not supported (file offset 4)"},
        {"row offsets longer than the block",
         [&](Bytes& f) {
             // Three row offsets take 6 bytes, so a block of 4 can't hold even its table. The
             // first two blocks are unchanged, which keeps the offset in the message at third.
             f = sprite_file(2, 2, kWidth, kHeight, {blocks[0], blocks[1], {0, 0, 0, 0}, blocks[3]});
         },
         "frame 1 rotation 0: the table of 3 row offsets does not fit in the 4-byte block (file offset " +
             std::to_string(third) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new copy each time, so the faults don't add up.
        Bytes file = small_sprite();
        c.damage(file);
        write_bytes(dir / "damaged.spr", file);
        const std::string damaged = (dir / "damaged.spr").string();
        const ToolRun check = run_tool("morvit-sprite", {"check", damaged});
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.err.find(damaged + ": " + c.fault), std::string::npos) << check.err;
        // What the loader prints is held back from the test's own output and dropped. The capture
        // has to end before the next case, since the test library allows one at a time.
        testing::internal::CaptureStdout();
        EXPECT_EQ(Sprite_Load(damaged.c_str(), 0, 0), nullptr);  // the viewer refuses it too
        testing::internal::GetCapturedStdout();
    }
    // Status 2 is for a wrong command line, 1 for a file that fails the check.
    EXPECT_EQ(run_tool("morvit-sprite", {"check"}).status, 2);
    EXPECT_EQ(run_tool("morvit-sprite", {"check", "--frobnicate", small}).status, 2);
}

TEST_F(SpriteToolTest, ExportedPngsReadByImageMagickGiveTheDrawnIndicesAndTransparency) {
    const ToolRun run = run_tool("morvit-sprite", {"export", small, palette, (dir / "out").string(), "--hotspots"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (int f = 0; f < 2; ++f)
        for (int r = 0; r < 2; ++r) {
            // File names hold frame and rotation in two digits, as in f01_r00.png.
            const fs::path png = dir / "out" / ("f0" + std::to_string(f) + "_r0" + std::to_string(r) + ".png");
            SCOPED_TRACE(png.string());
            // The numbers are the PNG header's own: colour type 3, a palette image, at 8 bits a
            // pixel.
            EXPECT_EQ(
                shell_output(
                    "/usr/bin/identify-im6.q16 -format '%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]' " +
                    png.string()),
                "3 8");
            const Bytes rgba = magick_rgba(png);
            const std::vector<int> drawn = draw_cell(small, f, r, identity().data());
            // Four bytes a pixel must come back, and the loop below indexes by that, so a wrong
            // size stops the test.
            ASSERT_EQ(rgba.size(), 4 * drawn.size());
            // The colour read by another program is turned back into an index of the test palette,
            // or -1 where it is transparent, and set against the cell as the viewer draws it.
            for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(test_index(&rgba[4 * i]), drawn[i]) << i;
        }
    const Bytes csv = read_bytes(dir / "out" / "hotspots.csv");
    // One line per cell in frame-major order, with the values of kSmallHotspots.
    EXPECT_EQ(std::string(csv.begin(), csv.end()),
              "frame,rotation,hotspot,x,y,infront\n0,0,0,1,2,1\n0,1,0,3,0,0\n1,0,0,4,2,1\n1,1,0,1,2,1\n");
}

// The alpha table (tRNS) of a palette PNG: one byte per leading palette entry.
Bytes png_alpha_table(const fs::path& png) {
    const Bytes file = read_bytes(png);
    // The walk starts after the 8 signature bytes. The condition keeps the length and type of a
    // chunk inside the file before they are read.
    for (size_t at = 8; at + 8 <= file.size();) {
        // PNG lengths are stored high byte first.
        const size_t length =
            size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
        // The data is copied only when all of it lies in the file; a chunk cut short is passed
        // over.
        if (std::string(file.begin() + at + 4, file.begin() + at + 8) == "tRNS" && at + 8 + length <= file.size())
            return Bytes(file.begin() + at + 8, file.begin() + at + 8 + length);
        // A chunk takes 12 bytes besides its data: length, type and checksum of 4 each.
        at += 12 + length;
    }
    // An empty result means no table was found, which no expected table here equals.
    return {};
}

TEST_F(SpriteToolTest, TransparentIndexIsColourZeroWhenFreeElseTheFirstUnusedColour) {
    // One 3 x 1 cell of colours 1 and 2 and a transparent pixel: 0 is free.
    write_bytes(dir / "nozero.spr", sprite_file(1, 1, 3, 1, {block({{0, 2, 1, 2, 1, 0x80}})}));
    struct Case {
        std::string sprite;
        int transparent;
    };
    // The small sprite uses colours 0..7 and 9..12 (and more): 8 is its first free one.
    for (const Case& c : {Case{(dir / "nozero.spr").string(), 0}, Case{small, 8}}) {
        SCOPED_TRACE(c.sprite);
        const fs::path out = dir / "out";
        // Both sprites export to the same folder, so the first one's files must go, or a failed
        // write could pass unseen.
        fs::remove_all(out);
        ASSERT_EQ(run_tool("morvit-sprite", {"export", c.sprite, palette, out.string()}).status, 0);
        EXPECT_EQ(json::parse(read_bytes(out / "sprite.json"))["transparent"], c.transparent);
        // The table ends at the transparent entry, and those before it are opaque. Index 8 gives
        // eight bytes of 255 and a 0; index 0 gives a single 0.
        Bytes alpha(size_t(c.transparent) + 1, 255);
        alpha.back() = 0;
        EXPECT_EQ(png_alpha_table(out / "f00_r00.png"), alpha);
    }
}

TEST_F(SpriteToolTest, SheetHasFramesAcrossRotationsDownWithGapsAndItsJsonGivesTheCells) {
    const ToolRun run = run_tool("morvit-sprite", {"export", "--sheet", small, palette, (dir / "out").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Two frames of 5 and a gap of 1 make 11 across; two rotations of 3 and a gap of 1 make 7
    // down.
    EXPECT_EQ(magick_sizes(dir / "out" / "sheet.png"), std::vector<std::string>{"11x7"});
    const json sheet = json::parse(read_bytes(dir / "out" / "sheet.json"));
    // The range spans the lowest and highest remapped colour of the sprite, though 37..39 occur in
    // none of its cells.
    EXPECT_EQ(sheet["remap"], json({32, 40}));
    const Bytes rgba = magick_rgba(dir / "out" / "sheet.png");
    for (const json& cell : sheet["cells"]) {
        const int f = cell["frame"], r = cell["rotation"], x0 = cell["x"], y0 = cell["y"];
        // The step is the cell plus its gap, 6 across and 4 down.
        EXPECT_EQ(x0, f == 0 ? 0 : 6);
        EXPECT_EQ(y0, r == 0 ? 0 : 4);
        EXPECT_EQ(cell["hotspots"].size(), 1u);
        const std::vector<int> drawn = draw_cell(small, f, r, identity().data());
        // The sheet's rows are 11 pixels wide and the cell's 5, so each side needs its own stride.
        // Pixel (1, 2) of frame 1 rotation 1 is sheet pixel (7, 6), number 73.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                EXPECT_EQ(test_index(&rgba[4 * ((y0 + y) * 11 + x0 + x)]), drawn[y * kWidth + x]);
    }
    // Column 5 lies between the two frames and must be fully transparent in all 7 rows, the gap
    // row included.
    for (int y = 0; y < 7; ++y) EXPECT_EQ(rgba[4 * (y * 11 + 5) + 3], 0) << "gap column, row " << y;
}

TEST_F(SpriteToolTest, BankExportDrawsRemappedRunsThroughTheViewersBank) {
    // Cell (0, 1) is used because it has remapped runs in two rows. Its colour 40 must come out as
    // 72 in bank 0 and as 96 in bank 6.
    for (int bank : {0, 6}) {
        const fs::path out = dir / ("bank" + std::to_string(bank));
        ASSERT_EQ(
            run_tool("morvit-sprite", {"export", small, palette, out.string(), "--bank", std::to_string(bank)}).status,
            0);
        const Bytes rgba = magick_rgba(out / "f00_r01.png");
        const std::vector<int> drawn = draw_cell(small, 0, 1, viewer_bank(bank).data());
        for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(test_index(&rgba[4 * i]), drawn[i]) << bank << ":" << i;
    }
    // There are banks 0 to 7, so 8 is a command-line error.
    EXPECT_EQ(run_tool("morvit-sprite", {"export", small, palette, (dir / "x").string(), "--bank", "8"}).status, 2);
}

TEST_F(SpriteToolTest, GifLoopsOverOneRotationWithItsDelayAndTransparency) {
    const fs::path gif = dir / "walk.gif";
    // The rotation chosen is 1, not the first, so an export that ignores the option draws other
    // cells and fails.
    const ToolRun run = run_tool("morvit-sprite", {"export", small, palette, (dir / "out").string(), "--gif",
                                                   gif.string(), "--rotation", "1", "--fps", "4"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(magick_sizes(gif), (std::vector<std::string>{"5x3", "5x3"}));
    // GIF delays are in hundredths of a second: 100 / 4 frames a second is 25 for both frames.
    EXPECT_EQ(shell_output("/usr/bin/identify-im6.q16 -format '%T;' " + gif.string()), "25;25;");  // hundredths
    // An iteration count of 0 means an endless loop. The program prints the line once per frame,
    // so two frames give 2.
    EXPECT_EQ(shell_output("/usr/bin/identify-im6.q16 -verbose " + gif.string() + " | grep -c 'Iterations: 0'"), "2\n");
    for (int f = 0; f < 2; ++f) {
        const Bytes rgba = magick_rgba(gif, f);
        const std::vector<int> drawn = draw_cell(small, f, 1, identity().data());
        ASSERT_EQ(rgba.size(), 4 * drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(test_index(&rgba[4 * i]), drawn[i]) << f << ":" << i;
    }
}

TEST_F(SpriteToolTest, EveryGifFrameIsDisposedToTheBackgroundWithTheTransparentIndex) {
    const fs::path gif = dir / "walk.gif";
    ASSERT_EQ(
        run_tool("morvit-sprite", {"export", small, palette, (dir / "out").string(), "--gif", gif.string()}).status, 0);
    int error = 0;
    // ImageMagick's view isn't enough here, so the control block of each frame is read with the
    // GIF library itself.
    GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
    ASSERT_NE(file, nullptr) << GifErrorString(error);
    // The frames and their extensions are in memory only after this call, and the count and
    // control blocks below depend on it.
    ASSERT_EQ(DGifSlurp(file), GIF_OK) << GifErrorString(file->Error);
    ASSERT_EQ(file->ImageCount, 2);
    for (int k = 0; k < file->ImageCount; ++k) {
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(file, k, &control), GIF_OK) << "frame " << k;
        // Without this disposal a frame's transparent pixels would show the frame before it.
        EXPECT_EQ(control.DisposalMode, DISPOSE_BACKGROUND) << "frame " << k;
        // The small sprite's first free colour, as in the PNG export.
        EXPECT_EQ(control.TransparentColor, 8) << "frame " << k;
    }
    DGifCloseFile(file, &error);
}

// Exports are built back by four routes: a sheet with its JSON, single cells with theirs, a sheet
// cut by --cell, and a plain list of files. The last two have no JSON, so options must supply what
// it would have held.
TEST_F(SpriteToolTest, ExportThenBuildDrawsIdenticallyCellForCell) {
    const fs::path sheet = dir / "sheet", cells = dir / "cells";
    ASSERT_EQ(run_tool("morvit-sprite", {"export", "--sheet", kDemoSprite, kDemoPalette, sheet.string()}).status, 0);
    ASSERT_EQ(run_tool("morvit-sprite", {"build", (dir / "demo.spr").string(), (sheet / "sheet.json").string()}).status,
              0);
    // The viewer's banks move only colours 32..41; the shifted table after them also catches a run
    // outside that range that was stored as the wrong kind.
    for (int bank = 0; bank < 8; ++bank)
        expect_same_drawing(kDemoSprite, (dir / "demo.spr").string(), viewer_bank(bank));
    expect_same_drawing(kDemoSprite, (dir / "demo.spr").string(), shifted());
    EXPECT_EQ(read_bytes(dir / "demo.spr"), read_bytes(kDemoSprite));  // the encoder's own file comes back whole

    ASSERT_EQ(run_tool("morvit-sprite", {"export", small, palette, cells.string()}).status, 0);
    ASSERT_EQ(
        run_tool("morvit-sprite", {"build", (dir / "small2.spr").string(), (cells / "sprite.json").string()}).status,
        0);
    expect_same_drawing(small, (dir / "small2.spr").string(), shifted());

    // The sheet cut by --cell and the frames listed one by one, hot spots from CSV.
    ASSERT_EQ(run_tool("morvit-sprite", {"export", "--sheet", "--hotspots", small, palette, sheet.string()}).status, 0);
    // A bare sheet says nothing about remapping or hot spots, so both are passed in. The gaps
    // aren't named in the command: 11 x 7 is cut into 2 x 2 cells of 5 x 3.
    ASSERT_EQ(run_tool("morvit-sprite",
                       {"build", (dir / "cut.spr").string(), "--sheet", (sheet / "sheet.png").string(), "--cell", "5x3",
                        "--remap", "32-40", "--hotspots", (sheet / "hotspots.csv").string()})
                  .status,
              0);
    expect_same_drawing(small, (dir / "cut.spr").string(), shifted());
    std::vector<std::string> listed = {
        "build",      (dir / "listed.spr").string(),    "--frames", "2", "--rotations", "2",
        "--hotspots", (sheet / "hotspots.csv").string()};
    // The order of the list alone places the files in the grid, rotations running fastest.
    for (const char* name : {"f00_r00.png", "f00_r01.png", "f01_r00.png", "f01_r01.png"})
        listed.push_back((cells / name).string());
    ASSERT_EQ(run_tool("morvit-sprite", listed).status, 0);
    // No remap range was given for this build, so the drawing is compared by stored colour only.
    expect_same_drawing(small, (dir / "listed.spr").string(), identity());
}

TEST_F(SpriteToolTest, ExportedSheetDataHasTheEditorsSchemaAndBuildsBackByteForByte) {
    // The same sprite is exported once in the tool's own format and once in the editor's. The
    // images must be equal byte for byte, and so must the sprites built from the two data files.
    const fs::path ours = dir / "ours", theirs = dir / "theirs";
    for (const std::string& sprite : {small, kDemoSprite}) {
        SCOPED_TRACE(sprite);
        // The folders are reused by the second sprite and must not still hold the first one's
        // results.
        fs::remove_all(ours), fs::remove_all(theirs);
        ASSERT_EQ(run_tool("morvit-sprite", {"export", "--sheet", sprite, palette, ours.string()}).status, 0);
        const ToolRun run =
            run_tool("morvit-sprite", {"export", "--sheet", "--format", "aseprite", sprite, palette, theirs.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_bytes(theirs / "sheet.png"), read_bytes(ours / "sheet.png"));
        for (const fs::path& folder : {ours, theirs})
            ASSERT_EQ(
                run_tool("morvit-sprite", {"build", (folder / "built.spr").string(), (folder / "sheet.json").string()})
                    .status,
                0);
        EXPECT_EQ(read_bytes(theirs / "built.spr"), read_bytes(ours / "built.spr"));
    }
    // The loop ends with the demo sprite, so theirs now holds that one; this line depends on the
    // loop's order.
    EXPECT_EQ(read_bytes(theirs / "built.spr"), read_bytes(kDemoSprite));
    // The demo palette repeats colours: entries that agree keep their index.
    ASSERT_EQ(run_tool("morvit-sprite",
                       {"export", "--sheet", "--format", "aseprite", kDemoSprite, kDemoPalette, theirs.string()})
                  .status,
              0);
    const ToolRun mapped = run_tool(
        "morvit-sprite",
        {"build", "--palette", kDemoPalette, (theirs / "built.spr").string(), (theirs / "sheet.json").string()});
    EXPECT_EQ(mapped.status, 0) << mapped.err;
    // An empty error stream shows that no pixel had to take a nearest colour.
    EXPECT_EQ(mapped.err, "");
    EXPECT_EQ(read_bytes(theirs / "built.spr"), read_bytes(kDemoSprite));

    // From here theirs holds the small sprite, at 4 frames a second, and its data is checked
    // member by member.
    ASSERT_EQ(run_tool("morvit-sprite",
                       {"export", "--sheet", "--format", "aseprite", "--fps", "4", small, palette, theirs.string()})
                  .status,
              0);
    const json data = json::parse(read_bytes(theirs / "sheet.json"));
    std::vector<std::string> names;
    // Parsed twice, since plain json sorts its keys and would lose the order in which the file
    // lists the frames.
    const auto in_order = nlohmann::ordered_json::parse(read_bytes(theirs / "sheet.json"));
    for (const auto& [name, frame] : in_order["frames"].items()) names.push_back(name);
    // Frames are listed rotation by rotation, not frame-major, so that a tag can cover a rotation
    // with one unbroken range.
    EXPECT_EQ(names, (std::vector<std::string>{"f00_r00.png", "f01_r00.png", "f00_r01.png", "f01_r01.png"}));
    // Rotation 1 lies one row down the sheet at y = 4, and 4 frames a second give 1000 / 4 = 250
    // milliseconds.
    EXPECT_EQ(data["frames"]["f00_r01.png"],
              json::parse(R"({"frame": {"x": 0, "y": 4, "w": 5, "h": 3}, "rotated": false, "trimmed": false,
                              "spriteSourceSize": {"x": 0, "y": 0, "w": 5, "h": 3}, "sourceSize": {"w": 5, "h": 3},
                              "duration": 250})"));
    const json& meta = data["meta"];
    EXPECT_EQ(meta["app"], "morvit-sprite");
    EXPECT_EQ(meta["version"], MORVIT_VERSION);
    EXPECT_EQ(std::tie(meta["image"], meta["format"], meta["scale"]), std::make_tuple("sheet.png", "I8", "1"));
    EXPECT_EQ(meta["size"], json({{"w", 11}, {"h", 7}}));
    // Each rotation is a tag of 2 frames: data frames 0..1, then 2..3.
    EXPECT_EQ(meta["frameTags"], json::parse(R"([{"name": "rotation 0", "from": 0, "to": 1, "direction": "forward"},
                                                 {"name": "rotation 1", "from": 2, "to": 3, "direction": "forward"}])"));
    // One slice stands for the one hot spot, with a key for a data frame. Its bounds are the whole
    // cell, so the pivot equals the spot's place in the cell.
    ASSERT_EQ(meta["slices"].size(), 1u);
    EXPECT_EQ(meta["slices"][0]["keys"][2],
              json::parse(R"({"frame": 2, "bounds": {"x": 0, "y": 0, "w": 5, "h": 3}, "pivot": {"x": 3, "y": 0},
                              "infront": 0})"));  // frame 0 rotation 1
    // The range goes into the data as a member of its own, so a build from the file can store the
    // same runs as remapped.
    EXPECT_EQ(meta["remap"], json({32, 40}));
}

// An RGBA image written by ImageMagick from a PAM of the test's own.
void write_rgba_png(const fs::path& png, int width, int height, const Bytes& rgba, const char* kind = "png32") {
    const fs::path pam = png.string() + ".pam";
    std::string header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                         "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), rgba.begin(), rgba.end());
    write_bytes(pam, file);
    int status = 0;
    // The prefix before the colon fixes the kind of PNG, so the converter doesn't choose one by
    // the picture's colours; png32 keeps it RGBA.
    shell_output("/usr/bin/convert-im6.q16 " + pam.string() + " " + kind + ":" + png.string(), &status);
    ASSERT_EQ(status, 0);
    // The intermediate file must go, since the refusal test names the files it expects in the
    // folder.
    fs::remove(pam);
}

TEST_F(SpriteToolTest, BadInputGivesAMessageNamingTheFileAStatusAndNoOutput) {
    // One column too wide for a 5 x 3 cell or for cutting into such cells.
    write_rgba_png(dir / "wide.png", 6, 3, Bytes(6 * 3 * 4, 255));
    write_rgba_png(dir / "ok.png", 5, 3, Bytes(5 * 3 * 4, 255));
    write_text(dir / "bad.json", "{\"frames\": 1,\n\"rotations\": 1,\n oops}");
    // Sound sheet data, so the build gets as far as looking for the image it names.
    write_text(dir / "sheet.json", R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 1, "h": 1}}],
                                        "meta": {"image": "missing.png"}})");
    Bytes damaged = small_sprite();
    // The 20 bytes taken off are more than the 12 of the hot spots.
    damaged.resize(damaged.size() - 20);
    write_bytes(dir / "damaged.spr", damaged);
    const std::string out = (dir / "out.spr").string();
    const std::string p = dir.string() + "/";
    // Each entry has the arguments, the exit status and a text the message must contain. Status 1
    // means a file was missing or unusable, 2 that the command line was wrong. Options are judged
    // before files are read: bad.json with --rotations 0 gives 2 for the option, while bad.json
    // alone gives 1 for its third line.
    const std::vector<Refusal> refusals = {
        {{"info", p + "missing.spr"}, 1, p + "missing.spr"},
        {{"export", p + "damaged.spr", palette, p + "outdir"}, 1, p + "damaged.spr"},
        {{"export", small, p + "missing.pal", p + "outdir"}, 1, p + "missing.pal"},
        {{"build", out, "--palette", palette, "--frames", "2", p + "ok.png", p + "wide.png"},
         1,
         p + "wide.png: a 6x3 PNG"},
        {{"build", out, "--frames", "1", p + "ok.png"}, 1, p + "ok.png: a PNG that is not indexed needs --palette"},
        {{"build", out, "--frames", "1", "--transparent", "256", p + "ok.png"},
         2,
         "--transparent 256: must be 0 to 255"},
        {{"build", out, p + "bad.json", "--rotations", "0"}, 2, "--rotations 0: must be 1 to 65536"},
        {{"build", out, p + "sheet.json"}, 1, p + "missing.png"},
        {{"export", "--format", "aseprite", small, palette, p + "outdir"}, 2, "--format takes"},
        {{"export", "--sheet", "--format", "gif", small, palette, p + "outdir"}, 2, "--format takes"},
        {{"build", out, "--sheet", p + "wide.png", "--cell", "5x3"}, 1, p + "wide.png: a 6x3 sheet"},
        {{"build", out, p + "bad.json"}, 1, p + "bad.json:3: malformed JSON"},
        {{"build", out, p + "missing.json"}, 1, p + "missing.json"},
        {{"build", out, "--frames", "2", p + "ok.png"},
         2,
         "--frames 2 --rotations 1 take 2 frame files, frame-major; 1 given"},
        {{"export", small, palette}, 2, "export takes"},
        {{"frobnicate"}, 2, "unknown subcommand"},
    };
    // The list holds the files written by the fixture and above, so an out.spr or outdir left by a
    // refused command would stand out.
    expect_refusals("morvit-sprite", refusals,
                    {"small.spr", "test.pal", "wide.png", "ok.png", "bad.json", "sheet.json", "damaged.spr"});
}

TEST(ToolCommandLines, HelpAndVersionGoToStandardOutput) {
    // The three programs answer alike, and run_tool starts each by its name.
    for (const char* tool : {"morvit-sprite", "morvit-palette", "morvit-tiles"}) {
        const ToolRun help = run_tool(tool, {"--help"});
        EXPECT_EQ(help.status, 0);
        // Searching backwards from position 0 can match only at the start, so the usage line must
        // come first.
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + tool, 0), 0u) << help.out;
        const ToolRun version = run_tool(tool, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(tool) + " (morvit) " MORVIT_VERSION "\n");
        // The version goes to standard output alone, so a script can read it from there.
        EXPECT_EQ(version.err, "");
        // Called without arguments, a tool reports a command-line error instead of printing help
        // with success.
        EXPECT_EQ(run_tool(tool, {}).status, 2);
    }
}

}  // namespace
}  // namespace tools_test
