// SPDX-License-Identifier: Zlib
// PCX files: the bytes written, the escape of bytes 192 and up, sizes,
// palettes, runs past the image, bitmaps too small, failed writes, and the
// visible screen saved.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "lib/graph/graph.h"
#include "pc/pc.h"
#include "tests/graph/assert_fixture.h"
#include "tests/graph/image_file_fixture.h"

namespace {

using namespace image_test;

// 6-bit palette: entry i = (i / 4, 63 - i / 4, i % 64).
struct Palette6 {
    // Each entry is three bytes in red, green, blue order, all within 0..63: entry 255 gives (63,
    // 0, 63). The mixed slopes make swapped channels or shifted entries show up as a mismatch.
    unsigned char entries[768];
    Palette6() {
        for (int i = 0; i < 256; ++i) {
            entries[3 * i] = static_cast<unsigned char>(i / 4);
            entries[3 * i + 1] = static_cast<unsigned char>(63 - i / 4);
            entries[3 * i + 2] = static_cast<unsigned char>(i % 64);
        }
    }
};

// A PCX file of the given last indexes and pixel stream (no palette trailer
// unless given).
Bytes pcx_file(unsigned last_column, unsigned last_row, const Bytes& stream, const Bytes& trailer = {}) {
    // Fields not set below stay 0, among them the first column and row at offsets 4 and 6, so the
    // image size is the last index plus 1 in each direction.
    Bytes file(128, 0);
    file[0] = 10;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    put16(file, 8, last_column);
    put16(file, 10, last_row);
    file[65] = 1;
    // Bytes per line equals the width here, so the stream holds no padding. Tests that need
    // padding overwrite offset 66 in the returned bytes.
    put16(file, 66, last_column + 1);
    file.reserve(file.size() + stream.size() + trailer.size());
    file.insert(file.end(), stream.begin(), stream.end());
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

TEST(Pcx, RoundTripEscapesBytesFrom192AndWritesTheHeaderAndTrailer) {
    // 191 is the highest value that can stand alone in the stream. From 192 up a byte would read
    // as a run count, so those pixels need an escape.
    Bytes pixels = {1, 191, 192, 200, 255, 0};  // 3 x 2
    BITMAP bitmap;
    Bitmap_Init(&bitmap, 3, 2, pixels.data());
    const Palette6 palette;
    const std::string path = scratch("round.pcx");
    ASSERT_EQ(PCX_SaveBitmap(path.c_str(), &bitmap, palette.entries), 1);
    const Bytes file = read_file(path);
    // Header, then three plain pixels plus three escaped ones of two bytes (3 + 6 = 9), then the
    // marker byte with 768 palette bytes.
    ASSERT_EQ(file.size(), 128u + 9u + 769u);
    // Offsets 8 and 10 hold the last column 2 and the last row 1 of the 3 x 2 image, low byte
    // first.
    const Bytes header_start{10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), header_start);
    EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 65), Bytes(49, 0));
    EXPECT_EQ(file[65], 1);
    EXPECT_EQ(get16(file, 66), 3u);
    EXPECT_EQ(get16(file, 68), 1u);
    EXPECT_EQ(Bytes(file.begin() + 70, file.begin() + 128), Bytes(58, 0));
    // 193 is 0xC0 + 1, a run of one, placed before 192, 200 and 255. The values 1, 191 and 0 go
    // out as they are.
    EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 137), (Bytes{1, 191, 193, 192, 193, 200, 193, 255, 0}));
    // The stream ends at 128 + 9 = 137, so the marker sits there and the palette starts at 138.
    EXPECT_EQ(file[137], 12);
    // Palette bytes are stored shifted left by two: the 6-bit 63 becomes 252. Loading has to undo
    // this for the last comparison of the test to hold.
    EXPECT_EQ(file[138 + 3 * 255], 63 << 2);
    EXPECT_EQ(file[138 + 3 * 255 + 2], 63 << 2);

    // 77 is not among the pixels, so a byte the loader skipped cannot pass for a loaded one.
    Bytes back(6, 77);
    BITMAP loaded;
    Bitmap_Init(&loaded, 3, 2, back.data());
    ASSERT_EQ(PCX_LoadBitmap(path.c_str(), &loaded), 1);
    EXPECT_EQ(back, pixels);
    unsigned char read_palette[768];
    ASSERT_EQ(PCX_LoadPalette(path.c_str(), read_palette), 1);
    EXPECT_EQ(Bytes(read_palette, read_palette + 768), Bytes(palette.entries, palette.entries + 768));
}

TEST(Pcx, SizeComesFromTheLastIndexes) {
    const std::string path = scratch("size.pcx");
    // 639 and 479 both exceed 255, so the high byte of each field counts. The empty stream shows
    // that the size needs the header alone.
    write_file(path, pcx_file(639, 479, {}));
    int width = -1, height = -1;
    EXPECT_EQ(PCX_GetSize(path.c_str(), &width, &height), 1);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    Bytes not_pcx = pcx_file(639, 479, {});
    // Only the first byte changes, so the refusal comes from it. The variables still hold 640 and
    // 480 here, which proves that a failed call writes zeros over them.
    not_pcx[0] = 11;
    write_file(path, not_pcx);
    EXPECT_EQ(PCX_GetSize(path.c_str(), &width, &height), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    write_file(path, Bytes(100, 10));  // shorter than a header
    EXPECT_EQ(PCX_GetSize(path.c_str(), &width, &height), 0);
    EXPECT_EQ(PCX_GetSize(scratch("absent.pcx").c_str(), &width, &height), 0);
    unsigned char palette[768];
    EXPECT_EQ(PCX_LoadPalette(scratch("absent.pcx").c_str(), palette), 0);
}

// The bitmap sits inside a larger buffer; the bytes after it must stay.
struct GuardedBitmap {
    // The pixels come first, then 64 guard bytes of 0xEE that catch writes past the last row.
    Bytes memory;
    BITMAP bitmap{};
    // The bitmap points into memory, so memory must not be resized while the bitmap is in use, and
    // a copy of this struct would still point at the original's buffer.
    GuardedBitmap(int width, int height) : memory(static_cast<size_t>(width * height) + 64, 0xEE) {
        Bitmap_Init(&bitmap, width, height, memory.data());
    }
    bool guard_intact() const {
        // The scan starts at the first byte after the pixels, which is index 4 for a 2 x 2 bitmap.
        for (size_t i = static_cast<size_t>(bitmap.x_size * bitmap.y_size); i < memory.size(); ++i)
            if (memory[i] != 0xEE) return false;
        return true;
    }
};

TEST(Pcx, ARunPastTheImageStopsAtItsEnd) {
    const std::string path = scratch("long-run.pcx");
    // The image has four pixels. The 7 takes one, so only three of the run's 60 fives may be
    // stored, and the nines after it are surplus.
    write_file(path, pcx_file(1, 1, {7, 0xC0 + 60, 5, 9, 9, 9}));
    GuardedBitmap target(2, 2);
    ASSERT_EQ(PCX_LoadBitmap(path.c_str(), &target.bitmap), 1);
    EXPECT_EQ(Bytes(target.memory.begin(), target.memory.begin() + 4), (Bytes{7, 5, 5, 5}));
    EXPECT_TRUE(target.guard_intact());
}

// Lines padded past the width (other writers round bytes per line up to an
// even count) lose their padding, also where a run crosses a line's end.
TEST(Pcx, LinePaddingFromBytesPerLineIsDropped) {
    const std::string path = scratch("padded.pcx");
    // The first line is 1, 2, 3 and the padding 0. The run of five nines fills the four bytes of
    // the second line and has one left over.
    Bytes file = pcx_file(2, 1, {1, 2, 3, 0, 0xC5, 9});  // 3 x 2, 4 bytes per line
    put16(file, 66, 4);
    write_file(path, file);
    GuardedBitmap target(3, 2);
    ASSERT_EQ(PCX_LoadBitmap(path.c_str(), &target.bitmap), 1);
    EXPECT_EQ(Bytes(target.memory.begin(), target.memory.begin() + 6), (Bytes{1, 2, 3, 9, 9, 9}));
    EXPECT_TRUE(target.guard_intact());
    // Bytes per line below the width (0 in some files) reads width-byte lines.
    put16(file, 66, 0);
    // The same stream now splits after every third byte: the former padding 0 becomes the first
    // pixel of row two, and only two nines of the run are used.
    write_file(path, file);
    GuardedBitmap plain(3, 2);
    ASSERT_EQ(PCX_LoadBitmap(path.c_str(), &plain.bitmap), 1);
    EXPECT_EQ(Bytes(plain.memory.begin(), plain.memory.begin() + 6), (Bytes{1, 2, 3, 0, 9, 9}));
}

TEST(Pcx, ShortDataAndTooSmallBitmapsAreRefused) {
    const std::string path = scratch("short.pcx");
    // A 2 x 2 image needs four pixels. The first stream stops after three, the second gives a
    // count of five with no value behind it.
    const struct {
        const char* name;
        Bytes stream;
    } streams[] = {{"ends inside the pixels", {1, 2, 3}}, {"ends before a run's value", {1, 2, 3, 0xC5}}};
    for (const auto& s : streams) {
        SCOPED_TRACE(s.name);
        write_file(path, pcx_file(1, 1, s.stream));
        GuardedBitmap target(2, 2);
        EXPECT_EQ(PCX_LoadBitmap(path.c_str(), &target.bitmap), 0);
        // The loader may have stored some pixels before it found the data short, so only the guard
        // is checked, not the pixels.
        EXPECT_TRUE(target.guard_intact());
    }
    // A 3 x 3 image passes the last-index checks of a 2 x 2 bitmap but does
    // not fit in it.
    write_file(path, pcx_file(2, 2, Bytes(9, 4)));
    GuardedBitmap small(2, 2);
    // This case returns 0 instead of asserting, unlike a bitmap well below the header's size,
    // which BitmapSmallerThanTheHeaderIsAsserted covers.
    EXPECT_EQ(PCX_LoadBitmap(path.c_str(), &small.bitmap), 0);
    EXPECT_TRUE(small.guard_intact());
    // A palette read of a file shorter than a palette.
    write_file(path, pcx_file(0, 0, {1}));
    unsigned char palette[768];
    // The file has 128 + 1 = 129 bytes, fewer than the 768 a palette takes.
    EXPECT_EQ(PCX_LoadPalette(path.c_str(), palette), 0);
}

// Everything the readers give for one file: size, palette and the pixels
// into a guarded bitmap of the given size.
struct PcxLoad {
    // The -1 start values differ from both results a reader can give and from the zeros written on
    // failure.
    int size_result = -1, width = -1, height = -1;
    int palette_result = -1;
    Bytes palette = Bytes(768, 0xAA);
    int bitmap_result = -1;
    Bytes memory;  // the bitmap with its guard
    // The comparison covers the palette buffer and the guarded memory too, so both ways of loading
    // must leave the same bytes behind even when they fail.
    bool operator==(const PcxLoad&) const = default;
};

// From the file at path, or (with file) from those bytes in memory.
PcxLoad load_pcx(const std::string& path, const Bytes* file, int width, int height) {
    PcxLoad load;
    GuardedBitmap target(width, height);
    // With file set, path is not used at all.
    if (file) {
        load.size_result = PCX_GetSizeFromMemory(file->data(), file->size(), &load.width, &load.height);
        load.palette_result = PCX_LoadPaletteFromMemory(file->data(), file->size(), load.palette.data());
        load.bitmap_result = PCX_LoadBitmapFromMemory(file->data(), file->size(), &target.bitmap);
    } else {
        load.size_result = PCX_GetSize(path.c_str(), &load.width, &load.height);
        load.palette_result = PCX_LoadPalette(path.c_str(), load.palette.data());
        load.bitmap_result = PCX_LoadBitmap(path.c_str(), &target.bitmap);
    }
    // The copy is taken after the load, as target is gone once the function returns.
    load.memory = target.memory;
    return load;
}

TEST(Pcx, MemoryEntriesGiveWhatThePathEntriesGive) {
    Bytes trailer(769);
    trailer[0] = 12;
    // The values wrap at 256 (i = 100 gives 300, stored as 44), so the palette also has bytes that
    // are not multiples of four.
    for (size_t i = 1; i < trailer.size(); ++i) trailer[i] = static_cast<unsigned char>(i * 3);
    Bytes odd_padding = pcx_file(2, 1, {1, 2, 3, 0, 0xC5, 9}, trailer);  // 3 x 2, 4 bytes per line
    put16(odd_padding, 66, 4);
    Bytes not_pcx = pcx_file(2, 1, Bytes(6, 1), trailer);
    not_pcx[0] = 11;
    // bitmap_result is the outcome expected for a 3 x 2 target. Sizes and palettes have no
    // expected value here and are only compared between the two ways.
    const struct {
        const char* name;
        Bytes file;
        int bitmap_result;
    } cases[] = {
        {"with a palette", pcx_file(2, 1, {1, 0xC2, 200, 4, 5, 6}, trailer), 1},
        {"padded lines, a run crossing rows", odd_padding, 1},
        {"a run past the image", pcx_file(1, 1, {7, 0xC0 + 60, 5}), 1},
        {"ends before a run's value", pcx_file(2, 1, {1, 2, 3, 0xC5}), 0},
        {"not PCX", not_pcx, 0},
        {"a header only", pcx_file(2, 1, {}), 0},
        {"shorter than a header", Bytes(100, 10), 0},
        {"empty", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch("memory.pcx");
        write_file(path, c.file);
        const PcxLoad from_memory = load_pcx(path, &c.file, 3, 2);
        // Without this fixed expectation, both ways could be wrong alike and still compare equal.
        EXPECT_EQ(from_memory.bitmap_result, c.bitmap_result);
        EXPECT_EQ(from_memory, load_pcx(path, nullptr, 3, 2));
    }
}

TEST(Pcx, AFileOverTheSizeBoundIsRefusedBeforeItIsRead) {
    const std::string path = scratch("huge.pcx");
    write_file(path, pcx_file(2, 1, Bytes(6, 1)));
    // The header and pixels at the front stay valid and the rest reads as zeros, so the length is
    // the only reason to refuse the file.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(KIT_PCX_MAX_FILE_BYTES + 1)), 0);  // sparse
    int width = -1, height = -1;
    EXPECT_EQ(PCX_GetSize(path.c_str(), &width, &height), 0);
    EXPECT_EQ(width, 0);
    GuardedBitmap target(3, 2);
    EXPECT_EQ(PCX_LoadBitmap(path.c_str(), &target.bitmap), 0);
    // The scratch folder outlives the program, so a file of this apparent size is deleted here.
    std::remove(path.c_str());
}

TEST(PcxDeathTest, BitmapSmallerThanTheHeaderIsAsserted) {
    const std::string path = scratch("big.pcx");
    write_file(path, pcx_file(9, 9, Bytes(100, 4)));
    // The height of 20 is enough for the 10 rows, so the width check is the one that fires.
    GuardedBitmap small(2, 20);
    EXPECT_GRAPH_ASSERT(PCX_LoadBitmap(path.c_str(), &small.bitmap), "lib/graph/pcx.cpp",
                        "bitmap->x_size >= pcx_header.width");
    const Palette6 palette;
    EXPECT_GRAPH_ASSERT(PCX_SaveBitmap("", &small.bitmap, palette.entries), "lib/graph/pcx.cpp", "*filename");
}

// Writes of the header, the pixels, the trailer and the close fail in turn
// under a file size limit: every one gives 0 and leaves no file.
TEST(PcxDeathTest, FailedWritesGiveZero) {
    // At one byte per pixel the whole file takes 128 + 10000 + 769 = 10897 bytes. Limits 0 and 100
    // end inside the header, 5128 inside the pixels and 10828 inside the palette.
    for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{128 + 5000}, rlim_t{128 + 10000 + 700}}) {
        SCOPED_TRACE(limit);
        EXPECT_EXIT(
            {
                limit_file_size(limit);
                Bytes pixels(100 * 100, 3);
                BITMAP bitmap;
                Bitmap_Init(&bitmap, 100, 100, pixels.data());
                const Palette6 palette;
                const std::string path = scratch("limited.pcx");
                const int saved = PCX_SaveBitmap(path.c_str(), &bitmap, palette.entries);
                std::exit(saved == 0 && !exists(path) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(Pcx, SaveScreenWritesTheVisiblePageWithTheShadowPalette) {
    pc_reset();
    Graph_CursorInit();
    Graph_SetCursorSource(nullptr);
    ASSERT_EQ(Graph_Init(), 1);
    Graph_InitPages();
    // Page 0 gets the picture, then becomes visible; page 1 (now work) stays clear.
    Bytes picture(SCREEN_WIDTH * SCREEN_HEIGHT);
    // The sum wraps at 256 and reaches values from 192 up, so the saved screen also exercises the
    // escape.
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            picture[static_cast<size_t>(y * SCREEN_WIDTH + x)] = static_cast<unsigned char>(x * 3 + y * 5);
    BITMAP source;
    Bitmap_Init(&source, SCREEN_WIDTH, SCREEN_HEIGHT, picture.data());
    Graph_SetWorkPage(0);
    Bitmap_ToScreen(&source, nullptr, nullptr, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    Graph_SetVisiblePage(0);
    // The work page now differs from the visible one, so saving the wrong page would give a clear
    // picture.
    Graph_SetWorkPage(1);
    const Palette6 palette;
    Graph_SetPalette(palette.entries, 0, 256);

    const std::string path = scratch("screen.pcx");
    ASSERT_EQ(PCX_SaveScreen(path.c_str()), 1);
    // Saving must leave the caller's work page and the cursor drawing state as they were.
    EXPECT_EQ(Graph_GetWorkPage(), 1);
    EXPECT_EQ(Graph_IsCursorDrawing(), 1);
    int width, height;
    ASSERT_EQ(PCX_GetSize(path.c_str(), &width, &height), 1);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    Bytes back(picture.size());
    BITMAP loaded;
    Bitmap_Init(&loaded, SCREEN_WIDTH, SCREEN_HEIGHT, back.data());
    ASSERT_EQ(PCX_LoadBitmap(path.c_str(), &loaded), 1);
    EXPECT_EQ(back, picture);
    unsigned char read_palette[768];
    ASSERT_EQ(PCX_LoadPalette(path.c_str(), read_palette), 1);
    EXPECT_EQ(Bytes(read_palette, read_palette + 768), Bytes(palette.entries, palette.entries + 768));
    Graph_Done();
}

}  // namespace
