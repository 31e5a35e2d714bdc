// SPDX-License-Identifier: Zlib
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cutil/fgmisc/fgmisc.h"
#include "tests/kit/kit_fixture.h"
#include "tests/kit/pcx_fixture.h"

namespace {

// Checks the fg drawing and PCX loading functions against an emulated PC display. The fixture
// resets the machine and starts graphics before each test, so drawing begins on a fresh 640 by 480
// screen. Drawing tests capture it with shot and compare pixels, and add_text builds the expected
// picture from the same glyphs. Loader tests write PCX files described by a PcxSpec and compare
// the returned image with its pixels. A loader that fails ends the program, so those cases run in
// a child through EXPECT_LOADER_EXIT, which checks the exit status and the whole message.
class FgmiscTest : public KitTest {
protected:
    void SetUp() override {
        // The data directory must be set before fginitgraphics, which asserts that it got a font.
        // The reset also comes first, so that mode and font are set on the fresh machine.
        use_build_data_dir();
        pc_reset();
        fginitgraphics();
    }
};

// Expected text picture: the set pixels of each line's glyphs, cell rows
// y + 1 to y + 16.
void add_text(std::vector<uint8_t>& picture, int x, int y, const char* text, uint8_t colour) {
    // Character i starts 8 * i pixels to the right, and bit 0x80 is a glyph row's leftmost pixel.
    // Only set bits are written, so calls for overlapping lines add up as on the screen. Nothing
    // is clipped: the caller must keep the text inside the 640 by 480 picture.
    for (size_t i = 0; text[i]; ++i) {
        const uint8_t* glyph = kit_get_glyph8x16(uint8_t(text[i]));
        for (int row = 0; row < 16; ++row)
            for (int col = 0; col < 8; ++col)
                if (glyph[row] & (0x80 >> col)) picture[size_t((y + 1 + row) * 640 + x + 8 * int(i) + col)] = colour;
    }
}

TEST_F(FgmiscTest, StartsIn640By480WithTheFontAndReturnsToTextMode) {
    EXPECT_EQ(kit_get_video_mode(), KIT_MODE_640X480);
    EXPECT_EQ(pc_display().mode, 0x101);
    const KIT_CLIP c = kit_get_clip();
    // Clip limits are inclusive, so the full screen ends at 639 and 479.
    EXPECT_EQ(c.maxx, 639);
    EXPECT_EQ(c.maxy, 479);
    fgprintat(0, 0, 7, "x");
    EXPECT_EQ(kit_get_font(), 1);
    fgclosegraphics();
    EXPECT_EQ(kit_get_video_mode(), KIT_MODE_TEXT);
    EXPECT_EQ(pc_display().mode, 3);
    EXPECT_EQ(kit_get_font(), 0);
    // Text memory holds a character byte and then an attribute byte for each cell. The first cell
    // must be a blank in attribute 0x07 after graphics end.
    EXPECT_EQ(pc_linear(0xB8000)[0], ' ');
    EXPECT_EQ(pc_linear(0xB8000)[1], 0x07);
}

TEST_F(FgmiscTest, StatusLinesAtZeroAndTwelveOverlapByFourRows) {
    fgprintat(0, 0, 7, "Frame %d/%d", 1, 12);
    HOST_PNG_IMAGE p = shot();
    std::vector<uint8_t> want(640 * 480, 0);
    add_text(want, 0, 0, "Frame 1/12", 7);
    EXPECT_EQ(p.pixels, want);
    for (int x = 0; x < 640; ++x) EXPECT_EQ(at(p, x, 0), 0) << x;  // row 0 stays free

    fgprintat(0, 12, 7, "%s", "Hotspot");
    // The first line covers rows 1 to 16 and this one rows 13 to 28, so they share rows 13 to 16.
    // The expected picture is carried over, because printing must not erase pixels of the line
    // above.
    add_text(want, 0, 12, "Hotspot", 7);
    p = shot();
    EXPECT_EQ(p.pixels, want);
    int x, y;
    kit_get_cursor(&x, &y);
    // The cursor ends after the seven characters, at x 56, and 16 rows below the y that was
    // passed.
    EXPECT_EQ(x, 7 * 8);
    EXPECT_EQ(y, 12 + 16);
}

TEST_F(FgmiscTest, PrintingDrawsOnlySetPixelsAndNothingForEmptyText) {
    fgfillrect(0, 0, 639, 479, 3);
    fgprintat(20, 30, 9, "%s", "");
    HOST_PNG_IMAGE p = shot();
    // A fill with colour 3 makes any stray pixel visible, whether drawn in the text colour or
    // cleared to 0.
    EXPECT_EQ(std::count(p.pixels.begin(), p.pixels.end(), 3), 640 * 480);
    int x, y;
    kit_get_cursor(&x, &y);  // after the (empty) text, as for any other
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 46);
    fgprintat(20, 30, 9, "W");
    p = shot();
    EXPECT_EQ(at(p, 20, 31), 3);  // cell column 0 is background
    EXPECT_EQ(at(p, 21, 31), 9);
}

TEST_F(FgmiscTest, FormattedTextIsCutAt255Characters) {
    const std::string longer(400, 'x');
    fgprintat(0, 100, 1, "%s", longer.c_str());
    int x, y;
    kit_get_cursor(&x, &y);
    // The cursor is not held to the screen: 255 characters end at x 2040, far beyond column 639.
    // That makes the cut measurable even though most of the text can't be seen.
    EXPECT_EQ(x, 255 * 8);
    EXPECT_EQ(y, 116);
}

TEST_F(FgmiscTest, FillCornersMayComeInAnyOrderAndTheCursorStays) {
    fgfillrect(0, 0, 639, 479, 5);
    const HOST_PNG_IMAGE forward = shot();
    fgfillrect(0, 0, 639, 479, 0);
    // Parks the cursor at a place no fill corner uses, so that a fill which moved it would show in
    // the check at the end.
    kit_move_to(33, 44);
    fgfillrect(639, 479, 0, 0, 5);
    EXPECT_EQ(shot().pixels, forward.pixels);
    EXPECT_EQ(count_set(forward), 640 * 480);

    fgfillrect(0, 0, 639, 479, 0);
    fgfillrect(30, 10, 20, 15, 6);  // mixed: x descending, y ascending
    const HOST_PNG_IMAGE p = shot();
    // Both corners belong to the rectangle: x 20 to 30 is 11 columns and y 10 to 15 is 6 rows, 66
    // pixels in all.
    EXPECT_EQ(count_set(p), 11 * 6);
    EXPECT_EQ(at(p, 20, 10), 6);
    EXPECT_EQ(at(p, 30, 15), 6);
    int x, y;
    kit_get_cursor(&x, &y);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
    // Unlike the cursor, the current colour is changed by a fill and stays at the last one used.
    EXPECT_EQ(kit_get_color(), 6);
}

TEST_F(FgmiscTest, LineWithOneEndOffTheScreenDrawsTheVisiblePart) {
    fgdrawline(620, 100, 660, 140, 12);
    const HOST_PNG_IMAGE p = shot();
    // The diagonal leaves the screen after column 639, so 620 to 639 gives 20 pixels. The cursor
    // still moves to the unclipped end point.
    EXPECT_EQ(count_set(p), 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(at(p, 620 + i, 100 + i), 12) << i;
    int x, y;
    kit_get_cursor(&x, &y);
    EXPECT_EQ(x, 660);
    EXPECT_EQ(y, 140);
}

// ---------------------------------------------------------------------------
// PCX loading

PcxSpec pcx_spec_of(int width, int height) {
    PcxSpec s;
    s.width = width;
    s.height = height;
    s.pixels = pcx_pattern(width, height, 256);
    return s;
}

std::string pcx_path(const char* name, const PcxSpec& s) {
    // Writes the encoded file into the scratch directory and returns its path, ready to hand to a
    // loader.
    const std::string path = scratch_file(name);
    write_bytes(path, pcx_file(s));
    return path;
}

TEST_F(FgmiscTest, AnySizeLoadsTheImageFromItsTopLeftPixel) {
    PcxSpec s;
    s.width = 10;
    s.height = 5;
    // The width is xmax - xmin + 1, so 19 - 10 + 1 = 10. The offset must not shift the image: its
    // first byte is the file's first pixel.
    s.xmin = 10;  // xmin 10, xmax 19, ymin 0, ymax 4
    s.pixels = pcx_pattern(10, 5, 256);
    const std::string path = pcx_path("a.pcx", s);
    int w = 0, h = 0;
    // The loader allocates the image and the caller releases it with std::free. It holds width *
    // height bytes, here 50, without padding between rows.
    unsigned char* image = fgloadpcxanysize(path.c_str(), &w, &h, 0);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(std::vector<uint8_t>(image, image + 50), s.pixels);
    std::free(image);
    EXPECT_FALSE(kit_virtual_buffer_open());
    image = fgloadpcxassertsize(path.c_str(), 10, 5, 0);
    EXPECT_EQ(std::vector<uint8_t>(image, image + 50), s.pixels);
    std::free(image);
    // Every handle is free again.
    uint8_t scratch[1];
    // With no handle in use, definitions return 0, 1, 2 and so on. A handle still held by one of
    // the loads above would break that sequence.
    for (int i = 0; i < KIT_MAX_VIRTUAL_BUFFERS; ++i) EXPECT_EQ(kit_define_virtual_buffer(scratch, 1, 1), i);
}

TEST_F(FgmiscTest, PaletteFlagLoadsTheTrailerDividedByFour) {
    uint8_t palette[768];
    // The values cover the byte range and many aren't multiples of 4, so the rounding is tested as
    // well: entry 1 is 37 and must become 9, entry 7 is 3 and must become 0.
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t((i * 37) % 256);
    PcxSpec s;
    s.width = 2;
    s.height = 2;
    s.pixels = {1, 2, 3, 4};
    s.palette = palette;
    const std::string path = pcx_path("p.pcx", s);
    uint8_t before[768], after[768];
    kit_read_dac(0, 256, before);
    int w, h;
    // The load with flag 0 comes first, while the colours read before it are still in place to
    // compare with. Only the second load may change them.
    std::free(fgloadpcxanysize(path.c_str(), &w, &h, 0));
    kit_read_dac(0, 256, after);
    EXPECT_EQ(std::memcmp(before, after, 768), 0);
    std::free(fgloadpcxassertsize(path.c_str(), 2, 2, 1));
    kit_read_dac(0, 256, after);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(after[i], palette[i] / 4) << i;
}

std::string escape_regex(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Messages contain file names and punctuation that a regular expression would interpret:
        // "g.pcx" has to become "g\.pcx" to match only itself.
        if (std::strchr(".^$|()[]{}*+?\\", c)) out += '\\';
        out += c;
    }
    return out;
}

// Runs a loader in a child whose standard output is the captured stream and
// whose standard error goes nowhere, so the message must come on stdout.
#define EXPECT_LOADER_EXIT(statement, message)                          \
    EXPECT_EXIT(                                                        \
        {                                                               \
            std::fflush(nullptr);                                       \
            dup2(2, 1);                                                 \
            FILE* null_stream = std::freopen("/dev/null", "w", stderr); \
            (void)null_stream;                                          \
            statement;                                                  \
        },                                                              \
        ::testing::ExitedWithCode(1), "^" + escape_regex(message) + "$")

TEST_F(FgmiscTest, EveryLoaderFailureHasItsMessageAndExitCode) {
    // In this style the child starts the test program afresh and runs this test again up to the
    // statement that should exit. The setup before such a statement must therefore be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string missing = scratch_file("missing.pcx");
    const std::string not_pcx = scratch_file("n.pcx");
    write_bytes(not_pcx, std::vector<uint8_t>(300, 0x41));
    const std::string short_data = scratch_file("s.pcx");
    {
        PcxSpec s;
        s.width = 64;
        s.pixels.assign(64, 7);
        std::vector<uint8_t> f = pcx_header(s, 64);
        // 0xFE has its two top bits set and 62 in the rest, so it repeats the 7 that follows 62
        // times. The literal 8 is the 63rd byte, one short of the row.
        f.insert(f.end(), {0xFE, 7, 8});  // 63 of 64 bytes
        write_bytes(short_data, f);
    }
    PcxSpec good;
    good.width = 10;
    good.height = 5;
    good.pixels = pcx_pattern(10, 5, 256);
    const std::string good_path = scratch_file("g.pcx");
    write_bytes(good_path, pcx_file(good));
    int w, h;
    // Both loaders must refuse the same three files, with messages that differ only in the
    // loader's name.
    for (const bool any : {true, false}) {
        const std::string prefix = any ? "fgloadpcxanysize" : "fgloadpcxassertsize";
        SCOPED_TRACE(prefix);
        auto load = [&](const std::string& path) {
            if (any)
                fgloadpcxanysize(path.c_str(), &w, &h, 1);
            else
                fgloadpcxassertsize(path.c_str(), 64, 1, 1);
        };
        EXPECT_LOADER_EXIT(load(missing), prefix + ": Error loading pcxfile " + missing + " : file not found\n");
        EXPECT_LOADER_EXIT(load(not_pcx),
                           prefix + ": Error loading pcxfile " + not_pcx + " : file not in pcx format\n");
        EXPECT_LOADER_EXIT(load(short_data), prefix + ": file " + short_data + " is not a pcx file\n");
    }
    // One dimension is right in each of these two cases, which shows that height and width are
    // both compared.
    EXPECT_LOADER_EXIT(fgloadpcxassertsize(good_path.c_str(), 10, 6, 0),
                       "fgloadpcxassertsize: PCX file " + good_path + " had dimension 10x5 but expected 10x6\n");
    EXPECT_LOADER_EXIT(fgloadpcxassertsize(good_path.c_str(), 11, 5, 0),
                       "fgloadpcxassertsize: PCX file " + good_path + " had dimension 10x5 but expected 11x5\n");
}

TEST_F(FgmiscTest, MemoryLoadersGiveThePathLoadersImagesAndMessages) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PcxSpec good;
    good.width = 10;
    good.height = 5;
    good.xmin = 3;
    good.pixels = pcx_pattern(10, 5, 256);
    const std::vector<uint8_t> file = pcx_file(good);
    const std::string path = pcx_path("g.pcx", good);
    int w = 0, h = 0, memory_w = 0, memory_h = 0;
    unsigned char* from_path = fgloadpcxanysize(path.c_str(), &w, &h, 0);
    // The memory loaders get bytes and a length. The name is there for messages, so no file called
    // g.pcx is needed at that relative path.
    unsigned char* from_memory = fgloadpcxanysizememory(file.data(), file.size(), "g.pcx", &memory_w, &memory_h, 0);
    EXPECT_EQ(memory_w, w);
    EXPECT_EQ(memory_h, h);
    EXPECT_EQ(std::vector<uint8_t>(from_memory, from_memory + 50), std::vector<uint8_t>(from_path, from_path + 50));
    std::free(from_memory);
    from_memory = fgloadpcxassertsizememory(file.data(), file.size(), "g.pcx", 10, 5, 0);
    EXPECT_EQ(std::vector<uint8_t>(from_memory, from_memory + 50), std::vector<uint8_t>(from_path, from_path + 50));
    std::free(from_memory);
    std::free(from_path);

    const std::vector<uint8_t> not_pcx(300, 0x41);
    std::vector<uint8_t> short_data = file;
    // Leaves the 128-byte header whole and 12 bytes of image data, so the format is recognised but
    // the pixels run out.
    short_data.resize(140);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool any_size_too;    // false: only the size check of assertsize refuses it
        const char* message;  // after the loader's name
    } cases[] = {
        {"not PCX", not_pcx, true, ": Error loading pcxfile name.pcx : file not in pcx format\n"},
        {"short data", short_data, true, ": file name.pcx is not a pcx file\n"},
        {"another size", pcx_file(pcx_spec_of(4, 2)), false,
         ": PCX file name.pcx had dimension 4x2 but expected 10x5\n"},
    };
    // The expected prefixes are the path loaders' names, without "memory", since both kinds of
    // loader must print the same text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The 4 by 2 file is valid, so the any-size loader would return an image for it and not
        // exit.
        if (c.any_size_too) {
            EXPECT_LOADER_EXIT(fgloadpcxanysizememory(c.bytes.data(), c.bytes.size(), "name.pcx", &w, &h, 1),
                               std::string("fgloadpcxanysize") + c.message);
        }
        EXPECT_LOADER_EXIT(fgloadpcxassertsizememory(c.bytes.data(), c.bytes.size(), "name.pcx", 10, 5, 1),
                           std::string("fgloadpcxassertsize") + c.message);
    }
}

TEST_F(FgmiscTest, AFileOverTheKitsBoundHasItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = pcx_path("huge.pcx", pcx_spec_of(4, 2));
    // Extends a valid small file to one byte over the limit, so its size is the only reason to
    // refuse it.
    ASSERT_EQ(truncate(path.c_str(), off_t(KIT_PCX_MAX_FILE_BYTES + 1)), 0);  // sparse: nothing to read
    int w, h;
    EXPECT_LOADER_EXIT(fgloadpcxanysize(path.c_str(), &w, &h, 0),
                       "fgloadpcxanysize: Error loading pcxfile " + path + " : file too large\n");
    EXPECT_LOADER_EXIT(fgloadpcxassertsize(path.c_str(), 4, 2, 0),
                       "fgloadpcxassertsize: Error loading pcxfile " + path + " : file too large\n");
    std::remove(path.c_str());
}

TEST_F(FgmiscTest, NoFreeVirtualBufferFailsTheHandleAssertion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PcxSpec s;
    s.pixels = {1};
    const std::string path = pcx_path("one.pcx", s);
    uint8_t scratch[1];
    int w = 0, h = 0;
    // This runs in the child, so the handles it takes are never used up in the test process. With
    // none left, the loader can't define its own buffer and its assertion fails.
    auto fill_handles_then_load = [&] {
        for (int i = 0; i < KIT_MAX_VIRTUAL_BUFFERS; ++i) kit_define_virtual_buffer(scratch, 1, 1);
        fgloadpcxanysize(path.c_str(), &w, &h, 0);
    };
    // The assertion writes to standard error, which a death test captures, so no redirection is
    // needed. The line number is matched by a pattern and may change freely.
    EXPECT_DEATH(fill_handles_then_load(), "cutil/fgmisc/pcxload\\.cpp:[0-9]+: .*Assertion `handle != -1' failed");
}

TEST_F(FgmiscTest, MissingFontFailsTheFontAssertion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path empty = scratch_dir() / "empty";
    std::filesystem::create_directories(empty);
    // Both the current directory and the data directories point to the empty one, so the font
    // can't be found through either. The changes stay in the child.
    EXPECT_DEATH(
        {
            std::filesystem::current_path(empty);
            pc_set_data_directories({empty.string()});
            fginitgraphics();
        },
        "cutil/fgmisc/fgmisc\\.cpp:[0-9]+: .*Assertion `fontid != 0' failed");
}

}  // namespace
