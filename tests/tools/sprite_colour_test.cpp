// SPDX-License-Identifier: Zlib
// morvit-sprite build on PNGs of every kind, as other tools write them: the
// colours each pixel takes in the palette, the indices kept, the transparent
// index and the count of pixels without an exact colour.
#include "tests/host/png_fixture.h"
#include "tests/tools/tools_fixture.h"

namespace tools_test {
namespace {

// The test palette's index nearest (r, g, b), as docs/tools.md gives the rule:
// squared RGB distance to the widened colours, the lowest index on a tie,
// never excluded.
int nearest(int r, int g, int b, int excluded = -1) {
    int best = -1;
    long best_distance = 0;
    for (int c = 0; c < 256; ++c) {
        if (c == excluded) continue;
        const auto dac = test_dac(c);
        const long dr = widen(dac[0]) - r, dg = widen(dac[1]) - g, db = widen(dac[2]) - b;
        const long distance = dr * dr + dg * dg + db * db;
        if (best < 0 || distance < best_distance) best = c, best_distance = distance;
    }
    return best;
}

std::vector<uint8_t> widened(int c) { return {widen(test_dac(c)[0]), widen(test_dac(c)[1]), widen(test_dac(c)[2])}; }

std::vector<uint8_t> identity() {
    std::vector<uint8_t> table(256);
    for (int c = 0; c < 256; ++c) table[c] = uint8_t(c);
    return table;
}

std::string count_line(int pixels, const std::string& palette) {
    return "warning: " + std::to_string(pixels) + " pixels have no exact colour in " + palette +
           " and took the nearest\n";
}

class SpriteColourTest : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        write_bytes(palette, test_palette_file());
    }
    // Builds one cell from png with args; its drawn pixels (-1 transparent).
    std::vector<int> build(const PNG_FIXTURE& png, std::vector<std::string> args, std::string* err = nullptr) {
        write_bytes(dir / "in.png", png_fixture_encode(png));
        const std::string out = (dir / "out.spr").string();
        args.insert(args.begin(), {"build", out, "--frames", "1", (dir / "in.png").string()});
        const ToolRun run = run_tool("morvit-sprite", args);
        EXPECT_EQ(run.status, 0) << run.err;
        if (err != nullptr) *err = run.err;
        return run.status == 0 ? draw_cell(out, 0, 0, identity().data()) : std::vector<int>{};
    }
    const std::string palette = (dir / "test.pal").string();
};

// Another tool's palette: its entry 1 agrees with the test palette's, entry 0
// holds colour 9, entry 2 colour 0, entry 3 a colour the palette lacks and
// entry 4 is transparent.
PNG_FIXTURE foreign_indexed() {
    PNG_FIXTURE f;
    f.width = 5, f.colour_type = HOST_PNG_INDEXED;
    for (const std::vector<uint8_t>& colour : {widened(9), widened(1), widened(0), {250, 3, 130}, {1, 2, 3}})
        f.plte.insert(f.plte.end(), colour.begin(), colour.end());
    f.trns = {255, 255, 255, 255, 0};
    f.samples = {0, 1, 2, 3, 4};
    return f;
}

TEST_F(SpriteColourTest, IndexedPngsOfAnotherPaletteMapByColourKeepingAgreeingEntries) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::vector<int> pixels;
        int inexact;
    };
    const int odd = nearest(250, 3, 130);
    const Case cases[] = {
        {"mapped: colour 9, kept 1, colour 0, the nearest", {"--palette", palette}, {9, 1, 0, odd, -1}, 1},
        {"--keep-indices", {"--palette", palette, "--keep-indices"}, {0, 1, 2, 3, -1}, 0},
        {"no palette: indices kept", {}, {0, 1, 2, 3, -1}, 0},
        {"--transparent 2: the PNG's index 2", {"--palette", palette, "--transparent", "2"}, {9, 1, -1, odd, -1}, 1},
        {"--transparent 9: colour 9 is never chosen",
         {"--palette", palette, "--transparent", "9"},
         {nearest(widened(9)[0], widened(9)[1], widened(9)[2], 9), 1, 0, nearest(250, 3, 130, 9), -1},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string err;
        EXPECT_EQ(build(foreign_indexed(), c.args, &err), c.pixels);
        EXPECT_EQ(err, c.inexact == 0 ? "" : "morvit-sprite: " + count_line(c.inexact, palette));
    }
}

TEST_F(SpriteColourTest, AnEntryThatAgreesKeepsItsIndexWhereThePaletteRepeatsItsColour) {
    // Colour 20 of this palette is colour 10 again.
    Bytes file = test_palette_file();
    for (int channel = 0; channel < 3; ++channel) file[size_t(8 + 256 * channel + 20)] = test_dac(10)[channel];
    const std::string twins = (dir / "twins.pal").string();
    write_bytes(twins, file);
    PNG_FIXTURE same;  // the palette's own 256 colours, pixels of 20 and 10
    same.width = 2, same.colour_type = HOST_PNG_INDEXED, same.samples = {20, 10};
    for (int c = 0; c < 256; ++c) {
        const std::vector<uint8_t> colour = widened(c == 20 ? 10 : c);
        same.plte.insert(same.plte.end(), colour.begin(), colour.end());
    }
    EXPECT_EQ(build(same, {"--palette", twins}), (std::vector<int>{20, 10}));
    PNG_FIXTURE moved = same;  // the same colours at entries 0 and 1: the lowest index of the colour
    moved.samples = {0, 1};
    std::copy_n(widened(10).begin(), 3, moved.plte.begin());
    std::copy_n(widened(10).begin(), 3, moved.plte.begin() + 3);
    EXPECT_EQ(build(moved, {"--palette", twins}), (std::vector<int>{10, 10}));
}

TEST_F(SpriteColourTest, RgbaPixelsTakeTheExactColourElseTheNearestIndexZeroIncluded) {
    PNG_FIXTURE f;
    f.width = 4;
    // Colour 0 exactly, colour 35 (a bank colour, stored remapped), white, and alpha 127.
    auto put = [&](const std::vector<uint8_t>& rgb, int alpha) {
        f.samples.insert(f.samples.end(), {rgb[0], rgb[1], rgb[2], uint16_t(alpha)});
    };
    put(widened(0), 255), put(widened(35), 255), put({255, 255, 255}, 200), put({9, 9, 9}, 127);
    std::string err;
    EXPECT_EQ(build(f, {"--palette", palette}, &err), (std::vector<int>{0, 35, nearest(255, 255, 255), -1}));
    EXPECT_EQ(err, "morvit-sprite: " + count_line(1, palette));
    std::vector<uint8_t> shifted(256);
    for (int c = 0; c < 256; ++c) shifted[c] = uint8_t(c + 1);
    EXPECT_EQ(draw_cell((dir / "out.spr").string(), 0, 0, shifted.data())[1], 36);  // remapped
    EXPECT_EQ(build(f, {"--palette", palette, "--transparent", "0"})[0], nearest(0, 0, 0, 0));
}

TEST_F(SpriteColourTest, PngsOfEveryDepthAndGreyKindBuild) {
    struct Case {
        const char* label;
        PNG_FIXTURE png;
        std::vector<int> pixels;
    };
    auto png = [](int colour_type, int depth, std::vector<uint16_t> samples, std::vector<uint8_t> plte = {}) {
        PNG_FIXTURE f;
        f.width = 3, f.colour_type = colour_type, f.bit_depth = depth, f.samples = std::move(samples);
        f.plte = std::move(plte);
        f.interlaced = depth == 16;
        return f;
    };
    auto wide = [](int c, int channel) { return uint16_t(widen(test_dac(c)[channel]) * 257); };
    std::vector<uint8_t> four_colours;
    for (int c : {5, 7, 0, 200}) {
        const std::vector<uint8_t> colour = widened(c);
        four_colours.insert(four_colours.end(), colour.begin(), colour.end());
    }
    const Case cases[] = {
        {"16-bit RGBA, interlaced",
         png(HOST_PNG_RGBA, 16,
             {wide(3, 0), wide(3, 1), wide(3, 2), 65535, wide(0, 0), wide(0, 1), wide(0, 2), 65535, 0, 0, 0, 0}),
         {3, 0, -1}},
        {"8-bit grey", png(HOST_PNG_GREY, 8, {0, 128, 255}), {0, nearest(128, 128, 128), nearest(255, 255, 255)}},
        {"1-bit grey", png(HOST_PNG_GREY, 1, {1, 0, 1}), {nearest(255, 255, 255), 0, nearest(255, 255, 255)}},
        {"16-bit grey with alpha",
         png(HOST_PNG_GREY_ALPHA, 16, {0, 65535, 0, 0, 65535, 65535}),
         {0, -1, nearest(255, 255, 255)}},
        {"2-bit indexed", png(HOST_PNG_INDEXED, 2, {3, 0, 2}, four_colours), {200, 5, 0}},
        {"4-bit indexed", png(HOST_PNG_INDEXED, 4, {1, 2, 3}, four_colours), {7, 0, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(build(c.png, {"--palette", palette}), c.pixels);
    }
}

}  // namespace
}  // namespace tools_test
