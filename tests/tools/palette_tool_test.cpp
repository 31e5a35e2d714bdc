// SPDX-License-Identifier: Zlib
// morvit-palette on the demo palette of our generator and on palettes
// written here.
#include <cstdio>

#include "lib/palette/palette.h"
#include "tests/tools/tools_fixture.h"

namespace tools_test {
namespace {

class PaletteToolTest : public ToolsTest {};

TEST_F(PaletteToolTest, InfoListsTheColours) {
    write_bytes(dir / "test.pal", test_palette_file());
    const ToolRun run = run_tool("morvit-palette", {"info", (dir / "test.pal").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("256 colours (256 distinct)"), std::string::npos) << run.out;
    char line[64];
    const auto dac = test_dac(77);
    std::snprintf(line, sizeof line, "   77   %2d %3d %3d  #%02x%02x%02x", dac[0], dac[1], dac[2], widen(dac[0]),
                  widen(dac[1]), widen(dac[2]));
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST_F(PaletteToolTest, SwatchReadByImageMagickShowsTheColoursInOrder) {
    write_bytes(dir / "test.pal", test_palette_file());
    ASSERT_EQ(run_tool("morvit-palette", {"export", (dir / "test.pal").string(), (dir / "swatch.png").string()}).status,
              0);
    EXPECT_EQ(magick_sizes(dir / "swatch.png"), std::vector<std::string>{"256x256"});
    const Bytes rgba = magick_rgba(dir / "swatch.png");
    for (int c = 0; c < 256; ++c) {
        const int x = (c % 16) * 16 + 8, y = (c / 16) * 16 + 8;
        EXPECT_EQ(test_index(&rgba[4 * (y * 256 + x)]), c);
    }
}

TEST_F(PaletteToolTest, EveryFormatRoundTripsToTheSamePalettestuffFile) {
    // The demo palette's tables are computed as build computes them, so the
    // file comes back byte for byte.
    for (const char* name : {"demo.gpl", "demo.pal", "demo.act", "swatch.png"}) {
        SCOPED_TRACE(name);
        const fs::path exported = dir / name, built = dir / "built.pal";
        ASSERT_EQ(run_tool("morvit-palette", {"export", kDemoPalette, exported.string()}).status, 0);
        const ToolRun run = run_tool("morvit-palette", {"build", built.string(), exported.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_bytes(built), read_bytes(kDemoPalette));
    }
    EXPECT_EQ(read_bytes(dir / "demo.act").size(), 768u);
}

TEST_F(PaletteToolTest, AGimpPaletteWrittenHereLoadsInTheViewer) {
    write_text(dir / "three.gpl",
               "GIMP Palette\nName: three\nColumns: 3\n# a comment\n\n  0   0   0\tblack\n255 128   4 orange\n"
               " 16  32 252\n");
    const fs::path built = dir / "three.pal";
    ASSERT_EQ(
        run_tool("morvit-palette", {"build", "--light", "ff0000", built.string(), (dir / "three.gpl").string()}).status,
        0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(PaletteStuff_Load(built.string().c_str()), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::tie(pal_red[1], pal_green[1], pal_blue[1]), std::tie("\x3f"[0], "\x20"[0], "\x01"[0]));
    EXPECT_EQ(std::tie(pal_red[2], pal_green[2], pal_blue[2]), std::tie("\x04"[0], "\x08"[0], "\x3f"[0]));
    EXPECT_EQ(pal_red[3] + pal_green[3] + pal_blue[3], 0);  // past the source's colours: black
    EXPECT_EQ(rgb_to_index[31 << 10 | 16 << 5 | 0], 1);     // orange's nearest
    EXPECT_EQ(rgb_to_index[2 << 10 | 4 << 5 | 31], 2);
    EXPECT_EQ(shade_table[32][2], 2);
    EXPECT_EQ(shade_table[64][2], 1);  // lightest row: towards red, of the source's colours orange
}

TEST_F(PaletteToolTest, BadSourcesNameTheFileAndLineAndWriteNothing) {
    std::string many = "GIMP Palette\n";
    for (int i = 0; i < 300; ++i) many += std::to_string(i % 256) + " 0 0\n";
    write_text(dir / "many.gpl", many);
    write_text(dir / "bad.gpl", "GIMP Palette\n1 2 3\n1 2\n");
    write_text(dir / "bad.pal", "JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n4 5 6\r\n");
    write_text(dir / "many.pal", "JASC-PAL\n0100\n300\n");
    write_bytes(dir / "short.act", Bytes(700, 1));
    const std::string p = dir.string() + "/";
    const std::string out = p + "out.pal";
    const std::vector<Refusal> refusals = {
        {{"build", out, p + "many.gpl"}, 1, p + "many.gpl:258: more than 256 colours"},
        {{"build", out, p + "bad.gpl"}, 1, p + "bad.gpl:3: malformed colour line"},
        {{"build", out, p + "bad.pal"}, 1, p + "bad.pal:5: the file ends after 2 of 3 colours"},
        {{"build", out, p + "many.pal"}, 1, p + "many.pal:3: more than 256 colours"},
        {{"build", out, p + "short.act"}, 1, p + "short.act: not a GIMP"},
        {{"build", out, p + "missing.gpl"}, 1, p + "missing.gpl: No such file"},
        {{"info", p + "short.act"}, 1, p + "short.act"},
        {{"export", p + "missing.pal", p + "x.gpl"}, 1, p + "missing.pal"},
        {{"export", kDemoPalette, p + "x.txt"}, 2, "extension"},
        {{"build", "--dark", "red", out, p + "bad.gpl"}, 2, "--dark"},
    };
    expect_refusals("morvit-palette", refusals, {"many.gpl", "bad.gpl", "bad.pal", "many.pal", "short.act"});
}

}  // namespace
}  // namespace tools_test
