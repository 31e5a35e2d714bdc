// SPDX-License-Identifier: Zlib
// The screen side against the emulated PC: mode set-up, banked transfers,
// pages, the palette and the software cursor (checked in PNG shots).
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "tests/host/shot_fixture.h"
#include "lib/debug/debug.h"
#include "lib/graph/graph.h"
#include "pc/pc.h"
#include "tests/graph/assert_fixture.h"

namespace {

// One bank selection as the emulated PC reported it. Tests read the events in order to see when a
// transfer switched.
struct BankEvent {
    int window, bank;
    long long written;  // nonzero bytes in video memory when the bank was selected
};

// Handed to the observer as its user pointer, so it must live until the observer is cleared.
// Counting is off by default because it scans half a megabyte at each event.
struct Recorder {
    std::vector<BankEvent> events;
    bool count_written = false;
};

void record_bank(int window, int bank, void* user) {
    auto* recorder = static_cast<Recorder*>(user);
    long long written = 0;
    if (recorder->count_written) {
        const uint8_t* memory = pc_video_memory();
        // Eight banks of 64 KB are 524288 bytes, more than the 307200 of page 0. On cleared memory
        // and with a picture free of zeros, the count equals the number of pixels written so far.
        for (uint32_t i = 0; i < 8 * 65536; ++i) written += memory[i] != 0;
    }
    recorder->events.push_back({window, bank, written});
}

// A full-screen bitmap whose pixels are never 0.
struct Picture {
    // The bitmap refers to this buffer, so the vector keeps its size after construction.
    std::vector<unsigned char> pixels;
    BITMAP bitmap{};
    // value is called once for each pixel with its column and row, and a plain function pointer is
    // enough as the patterns need no state.
    Picture(int width, int height, unsigned char (*value)(int x, int y))
        : pixels(static_cast<size_t>(width) * static_cast<size_t>(height)) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y * width + x)] = value(x, y);
        Bitmap_Init(&bitmap, width, height, pixels.data());
    }
    // There is no bounds check: callers must first make sure that the position lies inside the
    // bitmap.
    unsigned char at(int x, int y) const { return pixels[static_cast<size_t>(y * bitmap.x_size + x)]; }
};

// Results run from 1 to 90. They stay clear of 0, which marks untouched video memory, and of the
// cursor's colours 100 to 131, so one byte tells which of the three a pixel shows.
unsigned char background_value(int x, int y) { return static_cast<unsigned char>(1 + (x * 7 + y * 3) % 90); }

// Cursor column c shows 100 + c; column 15 and the last row are transparent.
unsigned char cursor_value(int x, int y) { return (x == 15 || y == 31) ? 0 : static_cast<unsigned char>(100 + x); }

// Resets the emulated PC and enters graphics mode anew for each test, with work page 0 and visible
// page 1 after Graph_InitPages.
class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        pc_reset();
        // An observer left in place would be called during the mode set-up with a recorder that
        // may no longer exist.
        pc_set_bank_observer(nullptr, nullptr);
        Graph_CursorInit();
        // Without a source, the cursor position comes from Graph_SetCursorPos and Graph_MoveCursor
        // alone.
        Graph_SetCursorSource(nullptr);
        ASSERT_EQ(Graph_Init(), 1);
        Graph_InitPages();
        bytes_per_line = static_cast<int>(pc_display().bytes_per_line);
        // The bank arithmetic and only_rectangle rely on lines of exactly 640 bytes, so a
        // different pitch stops the test here.
        ASSERT_EQ(bytes_per_line, 640);
    }
    void TearDown() override {
        // The observer goes first: a test that ended early may have left it pointing at a recorder
        // on its finished stack frame.
        pc_set_bank_observer(nullptr, nullptr);
        Graph_Done();
    }
    const uint8_t* video() const { return pc_video_memory(); }
    // Page 1 follows page 0 directly, 480 lines further on: offset(1, 0, 0) is 480 * 640 = 307200.
    size_t offset(int page, int x, int y) const { return static_cast<size_t>((y + page * 480) * bytes_per_line + x); }
    int bytes_per_line = 0;
};

TEST_F(Screen, InitSetsTheModeAndDoneReturnsToText) {
    const PC_DISPLAY display = pc_display();
    EXPECT_NE(display.mode, 3);
    EXPECT_EQ(display.width, 640);
    EXPECT_EQ(display.height, 480);
    // TearDown calls Graph_Done once more after this, so a second call has to be harmless.
    Graph_Done();
    EXPECT_EQ(pc_display().mode, 3);
}

// The numbers in the name are the rows that straddle a 64 KB boundary: 65536 = 102 * 640 + 256, so
// row 102 has 256 pixels in bank 0 and 384 in bank 1.
TEST_F(Screen, FullScreenTransferSwitchesBanksInsideRows102_204_307_409) {
    Graph_SetWorkPage(0);
    const Picture picture(640, 480, background_value);
    Recorder recorder;
    // Counting must be on before the transfer, as the position of each switch is judged by the
    // bytes already written.
    recorder.count_written = true;
    pc_set_bank_observer(record_bank, &recorder);
    Bitmap_ToScreen(&picture.bitmap, nullptr, nullptr, 0, 0, 0, 0, 640, 480);
    pc_set_bank_observer(nullptr, nullptr);

    // Each switch comes after the first part of a split row: row r, first part s.
    const std::array<std::pair<int, int>, 4> splits{{{102, 256}, {204, 512}, {307, 128}, {409, 384}}};
    // 307200 bytes touch five banks, 0 to 4: the first selection and one switch for each split
    // row.
    ASSERT_EQ(recorder.events.size(), 5u);
    EXPECT_EQ(recorder.events[0].bank, 0);
    EXPECT_EQ(recorder.events[0].written, 0);
    for (size_t i = 0; i < splits.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [row, first_part] = splits[i];
        EXPECT_EQ(recorder.events[i + 1].bank, static_cast<int>(i + 1));
        // For the second split, 204 * 640 + 512 = 131072, exactly two full banks. A switch made
        // early or late would give another count.
        EXPECT_EQ(recorder.events[i + 1].written, row * 640 + first_part);
        // This checks the table itself: row 102 leaves 640 - 256 = 384 pixels, and 103 * 640 -
        // 65536 is 384 as well.
        EXPECT_EQ(640 - first_part, (row + 1) * 640 - static_cast<int>(i + 1) * 65536);  // rest after the switch
    }
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(video()[offset(0, x, y)], picture.at(x, y)) << x << "," << y;
}

TEST_F(Screen, NarrowTransferPlacesEveryRowAtItsOffsetOnBothPages) {
    const Picture picture(100, 300, background_value);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        // Clearing removes the rows of the previous round, which would otherwise add to the count
        // of nonzero bytes.
        Graph_ClearScreen();
        Graph_SetWorkPage(page);
        Bitmap_ToScreen(&picture.bitmap, nullptr, nullptr, 0, 0, 0, 0, 100, 300);
        long long nonzero = 0;
        // The first megabyte holds both pages (614400 bytes), so pixels that landed on the other
        // page are counted too.
        for (uint32_t i = 0; i < 0x100000; ++i) nonzero += video()[i] != 0;
        // The exact count rules out stray writes, and the loop after it rules out misplaced ones.
        EXPECT_EQ(nonzero, 100 * 300);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 100; ++x) ASSERT_EQ(video()[offset(page, x, y)], picture.at(x, y)) << x << "," << y;

        // The picture has no zeros, so a pixel that was not read back shows as a difference.
        std::vector<unsigned char> back(100 * 300, 0);
        BITMAP copy;
        Bitmap_Init(&copy, 100, 300, back.data());
        Bitmap_FromScreen(&copy, nullptr, nullptr, 0, 0, 0, 0, 100, 300);
        EXPECT_EQ(back, picture.pixels);
    }
}

// Screen pixels (x, y) in [x0, x1) x [y0, y1) of page hold picture (x - dx, y - dy), the
// rest of the first megabyte is 0.
::testing::AssertionResult only_rectangle(const uint8_t* memory, int page, int x0, int y0, int x1, int y1, int dx,
                                          int dy, const Picture& picture) {
    for (int i = 0; i < 0x100000; ++i) {
        const int line = i / 640, x = i % 640, y = line - page * 480;
        const bool inside = y >= y0 && y < y1 && x >= x0 && x < x1;
        // The picture is read only inside the rectangle, which keeps the coordinates passed to
        // at() within its bounds.
        const int expected = inside ? picture.at(x - dx, y - dy) : 0;
        if (memory[i] != expected)
            return ::testing::AssertionFailure()
                   << "line " << line << " column " << x << ": " << int(memory[i]) << " instead of " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Screen, TransferClipAppliesToTheBitmapSidePosition) {
    const Picture picture(64, 64, background_value);
    Graph_ClearScreen();
    Graph_SetWorkPage(0);
    // Bitmap columns 10..29 and rows 5..39 remain; the screen position moves with them.
    const RECT clip{10, 5, 20, 1000};
    Bitmap_ToScreen(&picture.bitmap, &clip, nullptr, 0, 0, 300, 200, 64, 40);
    EXPECT_TRUE(only_rectangle(video(), 0, 310, 205, 330, 240, 300, 200, picture));
    // A clip window beyond the screen's 640 columns is cut to them on the bitmap side.
    const Picture wide(700, 2, background_value);
    // The first rectangle has to go, or it would count as stray pixels in the next check.
    Graph_ClearScreen();
    const RECT beyond{630, 0, 100, 2};
    // Bitmap column 600 goes to screen column 0. The clip keeps columns 630..639, which land at
    // 30..39, hence the shift of -600 in the check.
    Bitmap_ToScreen(&wide.bitmap, &beyond, nullptr, 600, 0, 0, 0, 100, 2);
    EXPECT_TRUE(only_rectangle(video(), 0, 30, 0, 40, 2, -600, 0, wide));
}

// A clip rectangle ending below int's range is empty: nothing is drawn,
// where a wrapped-round edge would let the whole bitmap through.
TEST_F(Screen, TransferClipFarOffThePageLeavesNothing) {
    const Picture picture(64, 2, background_value);
    Graph_ClearScreen();
    Graph_SetWorkPage(0);
    const RECT far_off{INT_MIN, 0, -1, 2};
    Bitmap_ToScreen(&picture.bitmap, &far_off, nullptr, 0, 0, 0, 0, 64, 2);
    // The rectangle is empty, so every byte of the megabyte is expected to be 0.
    EXPECT_TRUE(only_rectangle(video(), 0, 0, 0, 0, 0, 0, 0, picture));
}

struct PageEdgeCase {
    const char* name;
    int page, screen_x, screen_y;
    // The right and bottom edges are exclusive, as in only_rectangle.
    int x0, y0, x1, y1;  // part of the page written
};

TEST_F(Screen, TransfersNeverLeaveThePage) {
    const Picture picture(64, 64, background_value);
    // In the last case the bitmap starts 10 columns left of and 5 rows above page 1. Its pixel
    // (10, 5) lands at the page's corner and 54 x 59 pixels remain. Rows not cut at the top would
    // appear at the bottom of page 0.
    const PageEdgeCase cases[] = {
        {"right and bottom of page 0", 0, 600, 440, 600, 440, 640, 480},
        {"bottom of page 1", 1, 0, 470, 0, 470, 64, 480},
        {"left and top of page 1", 1, -10, -5, 0, 0, 54, 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graph_ClearScreen();
        Graph_SetWorkPage(c.page);
        Bitmap_ToScreen(&picture.bitmap, nullptr, nullptr, 0, 0, c.screen_x, c.screen_y, 64, 64);
        EXPECT_TRUE(only_rectangle(video(), c.page, c.x0, c.y0, c.x1, c.y1, c.screen_x, c.screen_y, picture));
        Graph_ClearScreen();
        // Bitmap_ToVisible goes by the visible page, so that page is set here. It must cut at the
        // same edges as the transfer to the work page.
        Graph_SetVisiblePage(c.page);
        Bitmap_ToVisible(&picture.bitmap, 0, 0, c.screen_x, c.screen_y, 64, 64);
        EXPECT_TRUE(only_rectangle(video(), c.page, c.x0, c.y0, c.x1, c.y1, c.screen_x, c.screen_y, picture));
    }
}

TEST_F(Screen, FromScreenClipsOnTheBitmapAndMarksTheGrid) {
    const Picture picture(64, 64, background_value);
    Graph_ClearScreen();
    Graph_SetWorkPage(0);
    // The 40 x 40 block ends exactly at the lower right corner of the page, so nothing is cut
    // here.
    Bitmap_ToScreen(&picture.bitmap, nullptr, nullptr, 0, 0, 600, 440, 40, 40);

    std::vector<unsigned char> back(64 * 64, 0);
    BITMAP copy;
    Bitmap_Init(&copy, 64, 64, back.data());
    std::array<unsigned char, 16> cells{};
    DIRTY_GRID grid;
    DirtyGrid_Init(&grid, 64, 64, cells.data());
    // Clears whatever DirtyGrid_Init left in the cells, so that only marks from the transfer below
    // remain.
    cells.fill(0);
    const RECT bitmap_clip{40, 0, 100, 100};
    // The target columns are 30..69. The clip drops those before 40 and the bitmap ends at 63, so
    // the first column kept comes from screen column 610, which shows picture column 10.
    Bitmap_FromScreen(&copy, &bitmap_clip, &grid, 30, 2, 600, 440, 40, 20);
    EXPECT_EQ(back[static_cast<size_t>(2 * 64 + 39)], 0);
    EXPECT_EQ(back[static_cast<size_t>(2 * 64 + 40)], picture.at(10, 0));
    EXPECT_EQ(back[static_cast<size_t>(21 * 64 + 63)], picture.at(33, 19));
    // The 16 cells cover 16 x 16 pixels each. Columns 40..63 fall into cell columns 2 and 3, rows
    // 2..21 into cell rows 0 and 1.
    EXPECT_EQ(cells, (std::array<unsigned char, 16>{0, 0, 2, 2, 0, 0, 2, 2}));
}

TEST_F(Screen, ClearScreenZeroesTheFirstMegabyte) {
    uint8_t* memory = pc_video_memory();
    // The first and last byte of the cleared range and the one just past it pin down both ends.
    memory[0] = memory[0xFFFFF] = 5;
    memory[0x100000] = 6;
    Graph_ClearScreen();
    EXPECT_EQ(memory[0], 0);
    EXPECT_EQ(memory[0xFFFFF], 0);
    EXPECT_EQ(memory[0x100000], 6);
}

TEST_F(Screen, VisiblePageMovesTheDisplayStart) {
    EXPECT_EQ(Graph_GetWorkPage(), 0);
    EXPECT_EQ(Graph_GetVisiblePage(), 1);
    // Page 1 is visible after the set-up, so the display starts at its first byte, 307200.
    EXPECT_EQ(pc_display().start, 480u * 640u);
    EXPECT_EQ(Graph_SetVisiblePage(0), 1);
    EXPECT_EQ(pc_display().start, 0u);
    Graph_SetWorkPage(1);
    EXPECT_EQ(Graph_GetWorkPage(), 1);
}

TEST_F(Screen, PageNumbersOtherThanZeroAndOneFail) {
    // 2 and -1 are the nearest values on either side of the two valid pages.
    EXPECT_GRAPH_ASSERT(Graph_SetWorkPage(2), "lib/graph/screen.cpp", "(page == 0) || (page == 1)");
    EXPECT_GRAPH_ASSERT(Graph_SetVisiblePage(-1), "lib/graph/screen.cpp", "(page == 0) || (page == 1)");
}

// Runs as an exit handler in the death test's child, so it reports the mode left once the
// assertion has done its work.
void report_display_mode() { std::fprintf(stderr, "display mode at exit: %d\n", pc_display().mode); }

TEST_F(Screen, AssertionReturnsTheDisplayToTextModeFirst) {
    EXPECT_EXIT(
        {
            std::atexit(report_display_mode);
            Graph_SetWorkPage(3);
        },
        ::testing::ExitedWithCode(DEBUG_ASSERT_EXIT_STATUS), "display mode at exit: 3\n");
}

TEST_F(Screen, VesaInformationAndDosMemory) {
    int major = 0, minor = 0;
    uint32_t oem = 0, memory_kb = 0;
    ASSERT_EQ(Vesa_GetInfo(&major, &minor, &oem, &memory_kb), 1);
    EXPECT_GE(major, 1);
    EXPECT_NE(oem, 0u);
    // The reported size is in units of 1024 bytes.
    EXPECT_EQ(memory_kb, PC_VIDEO_MEMORY_SIZE / 1024);
    // The mode set by Graph_Init keeps working after the information call.
    EXPECT_EQ(Graph_SetVisiblePage(1), 1);

    uint16_t segment = 0, selector = 0;
    const uint32_t address = Dos_Alloc(1000, &segment, &selector);
    ASSERT_NE(address, 0u);
    // A real-mode segment counts paragraphs of 16 bytes, so the linear address is the segment
    // times 16.
    EXPECT_EQ(address, static_cast<uint32_t>(segment) * 16);
    Dos_Free(&selector);
    Dos_Free(nullptr);
    EXPECT_EQ(Dos_Alloc(0x200000, &segment, &selector), 0u);  // more than conventional memory
    // 0x100010 bytes are 0x10001 paragraphs. Cut to 16 bits that would be 1, and a tiny block
    // would be handed out as a success.
    EXPECT_EQ(Dos_Alloc(0x100010, &segment, &selector), 0u);  // more paragraphs than BX holds
}

// ---------------------------------------------------------------------------
// Palette

TEST_F(Screen, SetPaletteWritesTheDacAndTheShadow) {
    std::array<unsigned char, 768> palette{};
    for (int i = 0; i < 768; ++i) palette[static_cast<size_t>(i)] = static_cast<unsigned char>(i % 64);
    // A mask of 0x0F would hide the upper colour bits, so setting the palette has to put it back
    // to 0xFF.
    pc_outp(PC_PORT_DAC_PIXEL_MASK, 0x0F);
    EXPECT_EQ(Graph_SetPalette(palette.data(), 0, 256), 256);
    const PC_DISPLAY display = pc_display();
    EXPECT_EQ(display.pixel_mask, 0xFF);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), display.dac));

    std::array<unsigned char, 768> part{};
    // The source is indexed by the colour number itself: entry 20 is read from bytes 60..62, not
    // from the start of the array.
    part[3 * 20] = 1;
    part[3 * 20 + 1] = 2;
    part[3 * 20 + 2] = 3;
    // The result is the entry after the last one written, 20 + 1.
    EXPECT_EQ(Graph_SetPalette(part.data(), 20, 1), 21);
    EXPECT_EQ(pc_display().dac[60], 1);
    EXPECT_EQ(pc_display().dac[63], palette[63]);  // entry 21 untouched

    std::array<unsigned char, 9> got{};
    // Reading packs the entries from the start of the buffer, unlike Graph_SetPalette: entry 19
    // goes to bytes 0..2. The result is again the entry after the last, 19 + 3.
    EXPECT_EQ(Graph_GetPalette(got.data(), 19, 3), 22);
    EXPECT_EQ(got, (std::array<unsigned char, 9>{palette[57], palette[58], palette[59], 1, 2, 3, palette[63],
                                                 palette[64], palette[65]}));
}

// These functions work on plain arrays, so the test needs no graphics mode and no fixture.
TEST(Palette, ScaleClampAndCopy) {
    std::array<unsigned char, 768> src{};
    for (int i = 0; i < 768; ++i) src[static_cast<size_t>(i)] = static_cast<unsigned char>(i % 64);
    std::array<unsigned char, 768> dest{};
    // A factor of 256 means full strength, so 128 halves and rounds down: 63 becomes 31.
    EXPECT_EQ(Graph_ScalePalette(dest.data(), src.data(), 0, 256, 128, 128, 128), 256);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(dest[static_cast<size_t>(i)], src[static_cast<size_t>(i)] / 2) << i;
    EXPECT_EQ(Graph_ScalePalette(dest.data(), src.data(), 0, 256, 256, 256, 256), 256);
    EXPECT_EQ(dest, src);

    dest.fill(0);
    // Entries 10 and 11 cover bytes 30..35, with red kept, green removed and blue quartered. Bytes
    // 29 and 36 show that the neighbours stay untouched.
    Graph_ScalePalette(dest.data(), src.data(), 10, 2, 256, 0, 64);
    EXPECT_EQ(dest[29], 0);
    EXPECT_EQ(dest[30], src[30]);
    EXPECT_EQ(dest[31], 0);
    EXPECT_EQ(dest[32], src[32] / 4);
    EXPECT_EQ(dest[36], 0);

    std::array<unsigned char, 768> clamp = src;
    // Only red exceeds its limit: 63 drops to 10, while 0 and 1 lie below 20 and 70 and stay. The
    // result is 1, not the following entry 22.
    EXPECT_EQ(Graph_ClampPalette(clamp.data(), 21, 1, 10, 20, 70), 1);  // entry 21: 63, 0, 1
    EXPECT_EQ(clamp[63], 10);
    EXPECT_EQ(clamp[64], 0);
    EXPECT_EQ(clamp[65], 1);
    EXPECT_EQ(clamp[62], src[62]);
    EXPECT_EQ(clamp[66], src[66]);

    std::array<unsigned char, 768> copy{};
    // Target entry 2, source entry 5, three entries: bytes 15..23 are copied to bytes 6..14. Here
    // the result is the count.
    EXPECT_EQ(Graph_CopyPalette(copy.data(), src.data(), 2, 5, 3), 3);
    EXPECT_TRUE(std::equal(copy.begin() + 6, copy.begin() + 15, src.begin() + 15));
    EXPECT_EQ(copy[5], 0);
    EXPECT_EQ(copy[15], 0);
}

// ---------------------------------------------------------------------------
// Software cursor

class Cursor : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        std::array<unsigned char, 768> palette{};
        for (int i = 0; i < 768; ++i) palette[static_cast<size_t>(i)] = static_cast<unsigned char>(i % 64);
        Graph_SetPalette(palette.data(), 0, 256);
        // The cursor picture is a member of the fixture, so it outlives each use of the pointer,
        // including those during TearDown.
        Graph_SetMouseCursor(&cursor.bitmap);
        Graph_ClearScreen();
        Graph_ShowCursor();
    }
    // The picture expected with the cursor's square at (px, py).
    std::vector<uint8_t> expected(int px, int py) const {
        std::vector<uint8_t> frame(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int cx = x - px, cy = y - py;
                const bool in_square = cx >= 0 && cx < 32 && cy >= 0 && cy < 32;
                // Colour 0 is transparent and also stands for positions outside the square, so the
                // next line has one rule for both.
                const unsigned char c = in_square ? cursor.at(cx, cy) : 0;
                frame[static_cast<size_t>(y * 640 + x)] = c ? c : background.at(x, y);
            }
        return frame;
    }
    // Shot of the display, as indices.
    std::vector<uint8_t> shot(const char* name) const {
        const std::string path = std::string(name) + ".png";
        EXPECT_TRUE(host_write_shot(path.c_str()));
        HOST_PNG_IMAGE picture;
        EXPECT_TRUE(read_png_shot(path.c_str(), &picture));
        // The picture is in memory by now, so the file can go and its name can be used again for
        // the next move.
        std::remove(path.c_str());
        EXPECT_EQ(picture.width, 640);
        EXPECT_EQ(picture.height, 480);
        return picture.pixels;
    }
    static int differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        // A size mismatch gives -1, which fails a comparison with 0 and keeps the loop from
        // reading past the shorter vector.
        if (a.size() != b.size()) return -1;
        int count = 0;
        for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
        return count;
    }
    const Picture background{640, 480, background_value};
    const Picture cursor{32, 32, cursor_value};
};

TEST_F(Cursor, ShowBitmapDrawsTheCursorAndMovesRestoreTheBackground) {
    // The position is set before the picture is shown, and -10 puts the first ten cursor columns
    // off the screen.
    Graph_SetCursorPos(-10, 5);
    Graph_ShowBitmap(&background.bitmap);
    const std::vector<uint8_t> first = shot("cursor-left-edge");
    EXPECT_EQ(differences(first, expected(-10, 5)), 0);
    // Columns 10..31 of the cursor at screen columns 0..21 (cursor column 15 is transparent).
    EXPECT_EQ(first[static_cast<size_t>(5 * 640 + 0)], 110);
    // Screen column 21 shows the last cursor column, 31, as 100 + 31. Column 22 is already
    // background.
    EXPECT_EQ(first[static_cast<size_t>(5 * 640 + 21)], 131);
    EXPECT_EQ(first[static_cast<size_t>(5 * 640 + 5)], background.at(5, 5));
    EXPECT_EQ(first[static_cast<size_t>(5 * 640 + 22)], background.at(22, 5));

    // The stops cover an open area, the lower right corner, a spot where only the transparent
    // pixel (31, 31) is on screen, the left edge again, and the exact right edge at 608 + 32 =
    // 640.
    const std::pair<int, int> moves[] = {{300, 200}, {620, 470}, {-31, -31}, {-10, 5}, {608, 0}};
    for (const auto& [x, y] : moves) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        Graph_MoveCursor(x, y);
        // The whole frame is compared, so a remnant of the cursor at its previous place counts as
        // a difference.
        EXPECT_EQ(differences(shot("cursor-moved"), expected(x, y)), 0);
    }
}

TEST_F(Cursor, FlipDrawsOnTheWorkPageAndSwapsPages) {
    Graph_SetCursorPos(100, 50);
    Graph_ShowBitmap(&background.bitmap);
    // The picture was drawn on work page 0, which then became visible, and page 1 became the work
    // page.
    EXPECT_EQ(Graph_GetVisiblePage(), 0);
    EXPECT_EQ(Graph_GetWorkPage(), 1);
    EXPECT_EQ(differences(shot("flip-1"), expected(100, 50)), 0);
    // The next frame goes to page 1 and shows the cursor where it moved meanwhile.
    Graph_MoveCursor(200, 60);
    Graph_ShowBitmap(&background.bitmap);
    EXPECT_EQ(Graph_GetVisiblePage(), 1);
    EXPECT_EQ(differences(shot("flip-2"), expected(200, 60)), 0);
    // This move restores the background from what the second flip saved on page 1, not from the
    // square at the old place on page 0.
    Graph_MoveCursor(10, 10);
    EXPECT_EQ(differences(shot("flip-3"), expected(10, 10)), 0);
}

void fixed_position(int* x, int* y) {
    *x = 400;
    *y = 300;
}

TEST_F(Cursor, FlipTakesThePositionFromTheInstalledSource) {
    Graph_SetCursorPos(0, 0);
    Graph_SetCursorSource(fixed_position);
    // The source gives (400, 300), which takes precedence over the position (0, 0) set before.
    Graph_ShowBitmap(&background.bitmap);
    Graph_SetCursorSource(nullptr);
    EXPECT_EQ(differences(shot("source"), expected(400, 300)), 0);
    Graph_MoveCursor(410, 300);  // restores from the square the flip drew
    EXPECT_EQ(differences(shot("source-moved"), expected(410, 300)), 0);
}

TEST_F(Cursor, HiddenOrRebuildingCursorIsNotMoved) {
    Graph_SetCursorPos(50, 50);
    Graph_ShowBitmap(&background.bitmap);
    Graph_HideCursor();
    EXPECT_EQ(Graph_IsCursorShown(), 0);
    Graph_MoveCursor(100, 100);
    // Hiding does not erase the cursor: the shot still has it at (50, 50), and only the move was
    // ignored.
    EXPECT_EQ(differences(shot("hidden"), expected(50, 50)), 0);
    Graph_ShowCursor();
    // The cursor is shown again, so this flag alone has to hold back the next move.
    Graph_SetCursorDrawing(0);
    Graph_MoveCursor(100, 100);
    EXPECT_EQ(differences(shot("rebuilding"), expected(50, 50)), 0);
    Graph_SetCursorDrawing(1);
    Graph_MoveCursor(100, 100);
    EXPECT_EQ(differences(shot("shown"), expected(100, 100)), 0);
    // Clears both states at once, shown and drawing, as the two checks below confirm.
    Graph_CursorOff();
    EXPECT_EQ(Graph_IsCursorShown(), 0);
    EXPECT_EQ(Graph_IsCursorDrawing(), 0);

    Graph_ShowCursor();
    Graph_ShowBitmap(&background.bitmap);  // hidden while drawn: background only
    Graph_HideCursor();
    Graph_ShowBitmap(&background.bitmap);
    // At (-1000, -1000) the square lies wholly off the screen, so the expected frame is the plain
    // background.
    EXPECT_EQ(differences(shot("flip-hidden"), expected(-1000, -1000)), 0);
}

TEST_F(Cursor, MoveReselectsTheInterruptedBank) {
    Graph_SetCursorPos(0, 0);
    Graph_ShowBitmap(&background.bitmap);
    Recorder recorder;
    pc_set_bank_observer(record_bank, &recorder);
    Vesa_SetWriteBank(3);        // the interrupted transfer's bank
    // The square starts at 400 * 640 + 300 = 256300, in bank 3, and its last row begins at 275840,
    // in bank 4. The move therefore has to leave bank 3 and select it again at the end.
    Graph_MoveCursor(300, 400);  // visible page 0, rows 400..431: bank 3 and 4
    pc_set_bank_observer(nullptr, nullptr);
    // The first event is the test's own selection of bank 3. Without a second one the check below
    // would pass even if the move selected nothing.
    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events.back().bank, 3);
    EXPECT_EQ(differences(shot("reselected"), expected(300, 400)), 0);
}

TEST_F(Cursor, CursorMustBe32By32) {
    BITMAP wrong{nullptr, 1, 32, 16};
    EXPECT_GRAPH_ASSERT(Graph_SetMouseCursor(&wrong), "lib/graph/cursor.cpp", "mouse_cursor->y_size == 32");
    // The height is still 16, yet the width is the condition reported, so the width must be
    // checked before the height.
    wrong.x_size = 31;
    EXPECT_GRAPH_ASSERT(Graph_SetMouseCursor(&wrong), "lib/graph/cursor.cpp", "mouse_cursor->x_size == 32");
}

}  // namespace
