// SPDX-License-Identifier: Zlib
// morvit-palette on the demo palette of our generator and on palettes
// written here.
#include <sys/stat.h>

#include <cstdio>

#include "lib/palette/palette.h"
#include "tests/tools/tools_fixture.h"
#include "tools/programs/morvit-palette/palette_formats.h"

namespace tools_test {
namespace {

// Checks palettes by two routes: by running the tool on files in the fixture's dir, and by calling
// PaletteFormats_Read, PaletteFormats_Write and PaletteStuff_Load in this process. Good palettes
// are exported, built and read back and must keep their colours; bad ones must give the expected
// message and leave no output behind. The palettestuff file stores DAC values, so byte-for-byte
// comparisons through the tool need colours that are already widened DAC values.
class PaletteToolTest : public ToolsTest {};

TEST_F(PaletteToolTest, InfoListsTheColours) {
    write_bytes(dir / "test.pal", test_palette_file());
    const ToolRun run = run_tool("morvit-palette", {"info", (dir / "test.pal").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("256 colours (256 distinct)"), std::string::npos) << run.out;
    char line[64];
    const auto dac = test_dac(77);
    // A row holds the index, the three DAC values as stored and the same colour widened to 8 bits
    // a channel, in hexadecimal.
    std::snprintf(line, sizeof line, "   77   %2d %3d %3d  #%02x%02x%02x", dac[0], dac[1], dac[2], widen(dac[0]),
                  widen(dac[1]), widen(dac[2]));
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST_F(PaletteToolTest, SwatchReadByImageMagickShowsTheColoursInOrder) {
    write_bytes(dir / "test.pal", test_palette_file());
    ASSERT_EQ(run_tool("morvit-palette", {"export", (dir / "test.pal").string(), (dir / "swatch.png").string()}).status,
              0);
    // 16 by 16 colours in squares of 16 pixels make 256 pixels a side.
    EXPECT_EQ(magick_sizes(dir / "swatch.png"), std::vector<std::string>{"256x256"});
    const Bytes rgba = magick_rgba(dir / "swatch.png");
    for (int c = 0; c < 256; ++c) {
        // The middle of each square is sampled. Colour 77 is in column 13 of row 4, so x = 13 * 16
        // + 8 = 216 and y = 4 * 16 + 8 = 72. test_index then turns the pixel back into its index.
        const int x = (c % 16) * 16 + 8, y = (c / 16) * 16 + 8;
        EXPECT_EQ(test_index(&rgba[4 * (y * 256 + x)]), c);
    }
}

TEST_F(PaletteToolTest, EveryFormatRoundTripsToTheSamePalettestuffFile) {
    // The demo palette's tables are computed as build computes them, so the
    // file comes back byte for byte.
    for (const char* name : {"demo.gpl", "demo.pal", "demo.act", "demo.hex", "demo.txt", "swatch.png"}) {
        SCOPED_TRACE(name);
        // With no --format given, the extension chooses the format. The exported demo.pal is a
        // JASC text, while built.pal is a palettestuff file, though both end in .pal.
        const fs::path exported = dir / name, built = dir / "built.pal";
        ASSERT_EQ(run_tool("morvit-palette", {"export", kDemoPalette, exported.string()}).status, 0);
        const ToolRun run = run_tool("morvit-palette", {"build", built.string(), exported.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_bytes(built), read_bytes(kDemoPalette));
    }
    // 256 colours of three bytes make 768, and four more bytes follow them.
    EXPECT_EQ(read_bytes(dir / "demo.act").size(), 772u);
}

// count distinct colours; widened DAC values when dac, as a palettestuff file holds them.
std::vector<TOOLKIT_COLOUR> test_colours(int count, bool dac) {
    // Without dac the colours use the full 8-bit range; colour 16 is (16, 239, 91), as 16 * 37 +
    // 11 = 603 wraps to 91. Red equals the index, so the colours stay distinct up to a count of
    // 256.
    std::vector<TOOLKIT_COLOUR> colours;
    for (int c = 0; c < count; ++c) {
        const auto v = test_dac(c);
        colours.push_back(dac ? TOOLKIT_COLOUR{widen(v[0]), widen(v[1]), widen(v[2])}
                              : TOOLKIT_COLOUR{uint8_t(c), uint8_t(255 - c), uint8_t(c * 37 + 11)});
    }
    return colours;
}

struct FormatCase {
    PALETTE_FORMATS_FORMAT format;
    const char* extension;
};
// PNG is not in this table; the round trip above covers it through the tool.
constexpr FormatCase kFormats[] = {{PALETTE_FORMATS_FORMAT::GPL, ".gpl"},
                                   {PALETTE_FORMATS_FORMAT::JASC, ".pal"},
                                   {PALETTE_FORMATS_FORMAT::ACT, ".act"},
                                   {PALETTE_FORMATS_FORMAT::HEX, ".hex"},
                                   {PALETTE_FORMATS_FORMAT::PAINT_NET, ".txt"}};

TEST_F(PaletteToolTest, EveryFormatKeepsCountOrderAndColours) {
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.extension);
        // The smallest palette, a partly filled one and a full one. A format that padded or cut
        // the list would change the size of back.
        for (const int count : {1, 16, 256}) {
            SCOPED_TRACE(count);
            const std::vector<TOOLKIT_COLOUR> colours = test_colours(count, false);
            std::vector<TOOLKIT_COLOUR> back;
            std::string error;
            ASSERT_TRUE(PaletteFormats_Read(PaletteFormats_Write(f.format, colours, "p"), "p", &back, &error)) << error;
            EXPECT_EQ(back, colours);
        }
        // Through the tool: built and exported again, a 16-colour file comes back byte for byte.
        // (The source sits in a folder of its own: a JASC source is a .pal too.)
        const fs::path source = dir / "in" / (std::string("sixteen") + f.extension), built = dir / "sixteen.pal",
                       exported = dir / (std::string("again") + f.extension);
        // From the second format on the folder is already there, which create_directories accepts.
        fs::create_directories(dir / "in");
        // Widened DAC values survive the build without rounding. The name "sixteen" matches that
        // of sixteen.pal, from which the export is made, so a format that stores a name can come
        // back with the same one.
        write_bytes(source, PaletteFormats_Write(f.format, test_colours(16, true), "sixteen"));
        ASSERT_EQ(run_tool("morvit-palette", {"build", built.string(), source.string()}).status, 0);
        ASSERT_EQ(run_tool("morvit-palette", {"export", built.string(), exported.string()}).status, 0);
        EXPECT_EQ(read_bytes(exported), read_bytes(source));
    }
}

TEST_F(PaletteToolTest, TheNewReadersTakeWhatPaletteSitesAndPaintNetWrite) {
    const std::vector<TOOLKIT_COLOUR> two = {{0x1a, 0x2b, 0x3c}, {0xff, 0x00, 0x80}};
    std::string crlf_hex;  // 96 lines of 8 bytes: the size of an .act, read as the text it is
    // 96 * 8 = 768 bytes, so the size alone cannot tell this text from a raw .act.
    for (int i = 0; i < 96; ++i) crlf_hex += "1a2b3c\r\n";
    // The hex cases mix upper and lower case, an optional #, blank lines and both line endings. In
    // the eight-digit cases the first two digits are alpha and are dropped, so 00ff0080 gives
    // ff0080, with or without a comment line first. A file of nothing but comments succeeds with
    // no colours.
    struct Case {
        std::string text;
        std::vector<TOOLKIT_COLOUR> colours;
    } const cases[] = {
        {"1a2b3c\nFF0080\n", two},
        {"\n#1A2B3C\r\n\n  #ff0080  \n\n", two},
        {"; paint.net Palette File\n;comment\nFF1A2B3C\n  ; indented comment\n00ff0080\n", two},
        {"ff1a2b3c\r\n80FF0080", two},
        {"; only comments\n", {}},
        {crlf_hex, std::vector<TOOLKIT_COLOUR>(96, two[0])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TOOLKIT_COLOUR> colours;
        std::string error;
        EXPECT_TRUE(PaletteFormats_Read(Bytes(c.text.begin(), c.text.end()), "p", &colours, &error)) << error;
        EXPECT_EQ(colours, c.colours);
    }
    Bytes act(768, 0);  // starting as a Paint.NET comment, but not text
    // The zero bytes after the semicolon are what make this binary. Byte 767 is 3 * 255 + 2, the
    // blue of the last colour.
    act[0] = ';';
    act[767] = 9;
    std::vector<TOOLKIT_COLOUR> colours;
    std::string error;
    ASSERT_TRUE(PaletteFormats_Read(act, "p", &colours, &error));
    ASSERT_EQ(colours.size(), 256u);
    EXPECT_EQ(colours[0], (TOOLKIT_COLOUR{';', 0, 0}));
    EXPECT_EQ(colours[255], (TOOLKIT_COLOUR{0, 0, 9}));
}

TEST_F(PaletteToolTest, AGimpPaletteWrittenHereLoadsInTheViewer) {
    // The text mixes what the reader must cope with: a comment, a blank line, numbers padded with
    // spaces, and names after a tab or a space.
    write_text(dir / "three.gpl",
               "GIMP Palette\nName: three\nColumns: 3\n# a comment\n\n  0   0   0\tblack\n255 128   4 orange\n"
               " 16  32 252\n");
    const fs::path built = dir / "three.pal";
    ASSERT_EQ(
        run_tool("morvit-palette", {"build", "--light", "ff0000", built.string(), (dir / "three.gpl").string()}).status,
        0);
    // Whatever the loader prints is kept out of the test's output.
    testing::internal::CaptureStdout();
    ASSERT_EQ(PaletteStuff_Load(built.string().c_str()), 1);
    testing::internal::GetCapturedStdout();
    // The 8-bit values come back divided by four: 255, 128 and 4 become 63, 32 and 1. The expected
    // bytes are elements of string literals because std::tie takes only lvalues.
    EXPECT_EQ(std::tie(pal_red[1], pal_green[1], pal_blue[1]), std::tie("\x3f"[0], "\x20"[0], "\x01"[0]));
    EXPECT_EQ(std::tie(pal_red[2], pal_green[2], pal_blue[2]), std::tie("\x04"[0], "\x08"[0], "\x3f"[0]));
    EXPECT_EQ(pal_red[3] + pal_green[3] + pal_blue[3], 0);  // past the source's colours: black
    // The table is indexed with five bits a channel, red highest. Orange's 63, 32 and 1 halve to
    // 31, 16 and 0, which selects entry 32256.
    EXPECT_EQ(rgb_to_index[31 << 10 | 16 << 5 | 0], 1);     // orange's nearest
    EXPECT_EQ(rgb_to_index[2 << 10 | 4 << 5 | 31], 2);
    // Row 32 leaves a colour as it is.
    EXPECT_EQ(shade_table[32][2], 2);
    EXPECT_EQ(shade_table[64][2], 1);  // lightest row: towards red, of the source's colours orange
}

TEST_F(PaletteToolTest, BadSourcesNameTheFileAndLineAndWriteNothing) {
    std::string many = "GIMP Palette\n";
    for (int i = 0; i < 300; ++i) many += std::to_string(i % 256) + " 0 0\n";
    write_text(dir / "many.gpl", many);
    write_text(dir / "bad.gpl", "GIMP Palette\n1 2 3\n1 2\n");
    // The count promises three colours but only two follow, so the error names the last line there
    // is.
    write_text(dir / "bad.pal", "JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n4 5 6\r\n");
    write_text(dir / "many.pal", "JASC-PAL\n0100\n300\n");
    write_bytes(dir / "short.act", Bytes(700, 1));
    std::string many_hex;
    for (int i = 0; i < 257; ++i) many_hex += "#000000\n";
    write_text(dir / "many.hex", many_hex);
    write_text(dir / "bad.hex", "123456\n12345\n");
    // The # that a six-digit line may carry is refused before eight digits.
    write_text(dir / "bad.txt", "; paint.net\nFF123456\n#FF123456\n");
    std::string many_txt = ";\n";
    for (int i = 0; i < 257; ++i) many_txt += "FF000000\n";
    write_text(dir / "many.txt", many_txt);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    write_text(dir / "big.gpl", "GIMP Palette\n");
    // One byte past 1 MiB, behind a valid GIMP header, so only the size can be the reason.
    fs::resize_file(dir / "big.gpl", (1u << 20) + 1);
    const std::string p = dir.string() + "/";
    const std::string out = p + "out.pal";
    // Status 1 stands for a file that cannot be used and 2 for a wrong command line. The last case
    // has both a bad --dark and a bad source and expects 2, so the option has to be judged first.
    const std::vector<Refusal> refusals = {
        {{"build", out, p + "many.gpl"}, 1, p + "many.gpl:258: more than 256 colours"},
        {{"build", out, p + "bad.gpl"}, 1, p + "bad.gpl:3: malformed colour line"},
        {{"build", out, p + "bad.pal"}, 1, p + "bad.pal:5: the file ends after 2 of 3 colours"},
        {{"build", out, p + "many.pal"}, 1, p + "many.pal:3: more than 256 colours"},
        {{"build", out, p + "short.act"},
         1,
         p + "short.act: not a GIMP .gpl, JASC .pal, .act, .hex, Paint.NET .txt or PNG palette"},
        {{"build", out, p + "many.hex"}, 1, p + "many.hex:257: more than 256 colours"},
        {{"build", out, p + "bad.hex"}, 1, p + "bad.hex:2: malformed colour line (expected RRGGBB in hexadecimal)"},
        {{"build", out, p + "many.txt"}, 1, p + "many.txt:258: more than 256 colours"},
        {{"build", out, p + "bad.txt"}, 1, p + "bad.txt:3: malformed colour line (expected AARRGGBB in hexadecimal)"},
        {{"build", out, p + "fifo"}, 1, p + "fifo: not a regular file"},
        {{"build", out, "/dev/zero"}, 1, "/dev/zero: not a regular file"},
        {{"build", out, p + "big.gpl"}, 1, p + "big.gpl: file too large (more than 1048576 bytes)"},
        {{"build", out, p + "missing.gpl"}, 1, p + "missing.gpl: No such file"},
        {{"info", p + "short.act"}, 1, p + "short.act"},
        {{"export", p + "missing.pal", p + "x.gpl"}, 1, p + "missing.pal"},
        {{"export", kDemoPalette, p + "x.doc"}, 2, "extension .png, .gpl, .pal, .act, .hex or .txt"},
        {{"export", "--format", "txt", kDemoPalette, p + "x.txt"},
         2,
         "--format txt: must be png, gpl, jasc, act, hex or paintnet"},
        {{"build", "--dark", "red", out, p + "bad.gpl"}, 2, "--dark"},
    };
    // The list has only the sources: neither out.pal nor any x file may have been created.
    expect_refusals("morvit-palette", refusals,
                    {"many.gpl", "bad.gpl", "bad.pal", "many.pal", "short.act", "many.hex", "bad.hex", "many.txt",
                     "bad.txt", "fifo", "big.gpl"});
}

}  // namespace
}  // namespace tools_test
