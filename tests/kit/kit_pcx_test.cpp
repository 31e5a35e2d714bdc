// SPDX-License-Identifier: Zlib
#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/kit/kit_fixture.h"
#include "tests/kit/pcx_fixture.h"

namespace {

using PcxTest = KitTest;

// Returns the path so that the call can stand inside a decode call. A second file of the same name
// in one test replaces the first.
std::string write_pcx(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = scratch_file(name);
    write_bytes(path, bytes);
    return path;
}

// Decodes a file into a fresh virtual buffer of the given size at (0, 0).
struct Decoded {
    // 0 when the picture was shown, 1 when the file is missing, 2 when its header or data is bad.
    int result;
    // One byte per pixel, rows from the top, with 0xEE wherever nothing was drawn.
    std::vector<uint8_t> pixels;
};
// The default flags 3 draw at the cursor and leave the DAC alone. The buffer is defined over
// d.pixels itself, so the vector must not be resized before the handle is released.
Decoded decode_into_buffer(const std::string& path, int width, int height, int flags = 3) {
    Decoded d{0, std::vector<uint8_t>(size_t(width) * size_t(height), 0xEE)};
    const int h = kit_define_virtual_buffer(d.pixels.data(), width, height);
    kit_open_virtual_buffer(h);
    kit_move_to(0, 0);
    d.result = kit_show_pcx(path.c_str(), flags);
    kit_close_virtual_buffer();
    // Gives the handle back on each call; there are only KIT_MAX_VIRTUAL_BUFFERS of them, and it
    // would otherwise still point at pixels the caller may free.
    kit_release_virtual_buffer(h);
    return d;
}

TEST_F(PcxTest, HeaderIsCheckedAgainstTheFormatAndTheFileSize) {
    PcxSpec good;
    good.width = 10;
    good.height = 5;
    good.pixels = pcx_pattern(10, 5, 256);
    const std::vector<uint8_t> valid = pcx_file(good);

    // Copies the valid file and overwrites consecutive bytes from offset on. The use of at() makes
    // an offset beyond the file throw instead of writing past its end.
    auto with = [&](size_t offset, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> f = valid;
        for (uint8_t byte : bytes) f.at(offset++) = byte;
        return f;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
    };
    // Header words are little-endian. with(66, {9, 0}) gives lines of 9 bytes to a picture 10
    // pixels wide at 8 bits, and with(8, ...) sets xmax and ymax to 65535, far beyond what these
    // few bytes can code.
    const Case cases[] = {
        {"valid", valid, 0},
        {"not made by the right manufacturer", with(0, {0x41}), -2},
        {"shorter than a header", std::vector<uint8_t>(valid.begin(), valid.begin() + 100), -2},
        {"xmax before xmin", with(4, {20, 0, 19, 0}), -2},
        {"ymax before ymin", with(6, {9, 0, 8, 0}), -2},
        {"24-bit colour", with(65, {3}), -2},
        {"8 bits in 2 planes", with(65, {2}), -2},
        {"3 bits a pixel", with(3, {3}), -2},
        {"no planes", with(65, {0}), -2},
        {"lines shorter than the width", with(66, {9, 0}), -2},
        {"far more pixels than the file holds", with(8, {0xFF, 0xFF, 0xFF, 0xFF}), -2},
        {"header only", std::vector<uint8_t>(valid.begin(), valid.begin() + 128), -2},
    };
    for (const Case& c : cases) {
        const std::string path = write_pcx("h.pcx", c.bytes);
        uint8_t header[128];
        EXPECT_EQ(kit_read_pcx_header(path.c_str(), header), c.result) << c.what;
    }
    uint8_t header[128];
    // A file that cannot be found gives -1, which sets it apart from the -2 of a file that is
    // there but bad.
    EXPECT_EQ(kit_read_pcx_header(scratch_file("missing.pcx").c_str(), header), -1);
}

TEST_F(PcxTest, ExtentComesFromTheHeaderWords) {
    PcxSpec s;
    s.width = 10;
    s.height = 5;
    // 300 is 0x012C and needs both bytes of its word; a reader of the low byte alone would give
    // 44.
    s.xmin = 300;
    s.ymin = 2;
    s.pixels = pcx_pattern(10, 5, 256);
    const std::string path = write_pcx("e.pcx", pcx_file(s));
    uint8_t header[128];
    ASSERT_EQ(kit_read_pcx_header(path.c_str(), header), 0);
    int xmin, xmax, ymin, ymax;
    kit_get_pcx_extent(header, &xmin, &xmax, &ymin, &ymax);
    EXPECT_EQ(xmin, 300);
    // The header holds the last column and row, not the size: 300 + 10 - 1 = 309, and 2 + 5 - 1 =
    // 6 for ymax.
    EXPECT_EQ(xmax, 309);
    EXPECT_EQ(ymin, 2);
    EXPECT_EQ(ymax, 6);
}

// File names are DOS paths: backslashes separate and case does not matter.
TEST_F(PcxTest, FileNamesAreDosPaths) {
    PcxSpec s;
    s.width = 4;
    s.height = 2;
    s.pixels = pcx_pattern(4, 2, 256);
    std::filesystem::create_directories(scratch_dir() / "Sub");
    write_bytes((scratch_dir() / "Sub" / "pic.pcx").string(), pcx_file(s));
    // Only the part below the scratch directory is in DOS form: on disk it is Sub/pic.pcx, so both
    // the separators and the case have to be resolved.
    const std::string dos_name = scratch_dir().string() + "\\SUB\\PIC.PCX";
    uint8_t header[128];
    EXPECT_EQ(kit_read_pcx_header(dos_name.c_str(), header), 0);
    const Decoded d = decode_into_buffer(dos_name, 4, 2);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels, s.pixels);
}

// A width of 13 leaves the last byte of a line partly used at 1, 2 and 4 bits, so a decoder that
// expands whole bytes would write too many pixels.
TEST_F(PcxTest, EveryPixelFormatExpandsToOneBytePerPixel) {
    struct Case {
        int bits, planes, extra_line_bytes;
    };
    for (const Case c : {Case{8, 1, 0}, Case{8, 1, 3}, Case{1, 1, 0}, Case{2, 1, 0}, Case{4, 1, 2}, Case{1, 2, 0},
                         Case{1, 3, 0}, Case{1, 4, 0}, Case{1, 4, 5}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.planes << " planes +" << c.extra_line_bytes);
        PcxSpec s;
        s.width = 13;
        s.height = 7;
        s.bits = c.bits;
        s.planes = c.planes;
        // Bytes of one plane's line, rounded up: 13 pixels take 2 bytes at 1 bit, 4 at 2 bits, 7
        // at 4 bits and 13 at 8 bits.
        const int min_line = (s.width * s.bits + 7) / 8;
        // The extra bytes are padding that has to be skipped after each plane's line; drawn as
        // pixels, they would shift all that follows.
        s.bytes_per_line = min_line + c.extra_line_bytes;
        s.pixels = pcx_pattern(13, 7, 1 << (c.bits * c.planes));
        const Decoded d = decode_into_buffer(write_pcx("f.pcx", pcx_file(s)), 13, 7);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.pixels, s.pixels);
    }
}

// At the cursor (1, 2) the picture covers columns 1 to 3 of rows 2 and 3; at its own origin (4,
// 1), columns 4 to 6 of rows 1 and 2. The two share row 2 without overlapping, so one buffer shows
// both.
TEST_F(PcxTest, FlagTwoPlacesTheImageAtTheCursorOtherwiseAtItsOrigin) {
    PcxSpec s;
    s.width = 3;
    s.height = 2;
    s.xmin = 4;
    s.ymin = 1;
    s.pixels = {1, 2, 3, 4, 5, 6};
    const std::string path = write_pcx("o.pcx", pcx_file(s));
    std::vector<uint8_t> memory(8 * 4, 0);
    const int h = kit_define_virtual_buffer(memory.data(), 8, 4);
    kit_open_virtual_buffer(h);
    kit_move_to(1, 2);
    EXPECT_EQ(kit_show_pcx(path.c_str(), 3), 0);
    EXPECT_EQ(kit_show_pcx(path.c_str(), 1), 0);  // at (4, 1), clipped at the buffer's right edge
    kit_close_virtual_buffer();
    const std::vector<uint8_t> want = {
        0, 0, 0, 0, 0, 0, 0, 0,  //
        0, 0, 0, 0, 1, 2, 3, 0,  //
        0, 1, 2, 3, 4, 5, 6, 0,  //
        0, 4, 5, 6, 0, 0, 0, 0,  //
    };
    EXPECT_EQ(memory, want);
}

// Puts the coded bytes behind the header just as given, where pcx_file would code pixels itself.
// The tests can thus spell out single run codes and data that ends early.
std::vector<uint8_t> raw_pcx(int width, int height, std::initializer_list<uint8_t> data) {
    PcxSpec s;
    s.width = width;
    s.height = height;
    s.bytes_per_line = width;
    std::vector<uint8_t> f = pcx_header(s, width);
    f.reserve(f.size() + data.size());
    f.insert(f.end(), data);
    return f;
}

TEST_F(PcxTest, RunsCarryAcrossLinesAndStopAtTheImageEnd) {
    // One run of 8 covers both lines of a 4 x 2 image.
    Decoded d = decode_into_buffer(write_pcx("a.pcx", raw_pcx(4, 2, {0xC8, 7, 0, 0, 0})), 4, 2);
    // 0xC8 is 0xC0 + 8, and 4 * 2 pixels use up the run, so the zeros behind it must not reach the
    // picture.
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels, std::vector<uint8_t>(8, 7));

    // A run of 63 in a 4 x 1 image ends with the image: the row below stays.
    d = decode_into_buffer(write_pcx("b.pcx", raw_pcx(4, 1, {0xFF, 5})), 4, 2);
    // 0xFF is 0xC0 + 63. Four pixels are used and the other 59 dropped; the buffer has a second
    // row to show any that spill over.
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels, (std::vector<uint8_t>{5, 5, 5, 5, 0xEE, 0xEE, 0xEE, 0xEE}));

    // Runs of 0 give nothing; a literal byte stands for itself.
    d = decode_into_buffer(write_pcx("c.pcx", raw_pcx(3, 1, {0xC0, 9, 1, 0xC1, 0xC5, 2})), 3, 1);
    // The run of 0 still takes its value byte 9 with it. 0xC5 needs the run of one before it, as
    // on its own it would start a run of 5.
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels, (std::vector<uint8_t>{1, 0xC5, 2}));
}

TEST_F(PcxTest, ShortImageDataIsABadFile) {
    // The header promises 64 x 1 and passes the size check; the data stops
    // early: a run code without its value, then a file one byte short.
    Decoded d = decode_into_buffer(write_pcx("t.pcx", raw_pcx(64, 1, {0xFF, 7, 0xC1})), 64, 1);
    // 0xFF, 7 gives 63 of the 64 pixels, and the last one hangs on 0xC1, whose value is not there.
    EXPECT_EQ(d.result, 2);
    d = decode_into_buffer(write_pcx("u.pcx", raw_pcx(64, 1, {0xFE, 7, 8})), 64, 1);  // 63 of 64 bytes
    // 0xFE is a run of 62, and the literal 8 makes 63, one short of the line.
    EXPECT_EQ(d.result, 2);
    std::vector<uint8_t> not_pcx = raw_pcx(4, 1, {1, 2, 3, 4});
    not_pcx[0] = 0;
    EXPECT_EQ(decode_into_buffer(write_pcx("n.pcx", not_pcx), 4, 1).result, 2);
    EXPECT_EQ(decode_into_buffer(scratch_file("missing.pcx"), 4, 1).result, 1);
}

TEST_F(PcxTest, PaletteTrailerIsLoadedOnlyWhenAskedAndPresent) {
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(255 - i % 256);
    uint8_t before[768];
    // Values below 64 fit the DAC's six bits, so they read back unchanged when no palette is
    // loaded.
    for (int i = 0; i < 768; ++i) before[i] = uint8_t(i % 64);
    struct Case {
        const char* what;
        int version, flags;
        uint8_t marker;
        bool loads;
    };
    // Loading takes three things together: flags without bit 1, version 5 and the marker 0x0C.
    // Each case after the first takes away one of them, and the pixels must decode all the same.
    for (const Case c : {Case{"asked, version 5", 5, 2, 0x0C, true}, Case{"kept", 5, 3, 0x0C, false},
                         Case{"version 4", 4, 2, 0x0C, false}, Case{"no marker", 5, 2, 0x0B, false}}) {
        SCOPED_TRACE(c.what);
        kit_write_dac(0, 256, before);
        PcxSpec s;
        s.width = 4;
        s.height = 2;
        s.version = c.version;
        s.pixels = pcx_pattern(4, 2, 256);
        s.palette = palette;
        std::vector<uint8_t> f = pcx_file(s);
        // The trailer is the marker followed by 768 palette bytes, which puts the marker 769 bytes
        // before the end.
        f[f.size() - 769] = c.marker;
        const Decoded d = decode_into_buffer(write_pcx("p.pcx", f), 4, 2, c.flags);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.pixels, s.pixels);
        uint8_t dac[768];
        kit_read_dac(0, 256, dac);
        // File palettes have 8 bits a channel and the DAC has 6, so 255 loads as 63 and 200 as 50.
        for (int i = 0; i < 768; ++i) ASSERT_EQ(dac[i], c.loads ? palette[i] >> 2 : before[i]) << i;
    }
}

TEST_F(PcxTest, ImageOnTheScreenIsClippedAndCrossesBanks) {
    PcxSpec s;
    s.width = 64;
    s.height = 20;
    s.pixels = pcx_pattern(64, 20, 255);
    for (auto& p : s.pixels) ++p;  // no 0, so every drawn pixel shows
    const std::string path = write_pcx("s.pcx", pcx_file(s));
    // The clip ends at column 619, which leaves 20 of the picture's 64 columns visible from x =
    // 600.
    kit_set_clip_rect(0, 619, 0, 479);
    kit_move_to(600, 95);  // rows 95 to 114 cross the end of bank 0 (row 102)
    EXPECT_EQ(kit_show_pcx(path.c_str(), 3), 0);
    const HOST_PNG_IMAGE p = shot();
    EXPECT_EQ(count_set(p), 20 * 20);
    // Source rows stay 64 pixels apart although only 20 are drawn; the 44 clipped ones have to be
    // passed over in each row.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(at(p, 600 + x, 95 + y), s.pixels[size_t(y * 64 + x)]) << x << "," << y;
}

}  // namespace
