// SPDX-License-Identifier: Zlib
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "tests/kit/kit_fixture.h"
#include "tests/kit/pcx_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Modes and pages

TEST_F(KitTest, ModeSetResetsStateAndShowsTheMode) {
    // Colour, cursor and clip get values other than their defaults first, or the reset by the mode
    // set could not be seen.
    kit_set_color(9);
    kit_move_to(5, 6);
    kit_set_clip_rect(10, 20, 30, 40);
    kit_set_video_mode(KIT_MODE_800X600);
    EXPECT_EQ(kit_get_video_mode(), KIT_MODE_800X600);
    EXPECT_EQ(kit_get_color(), 0);
    // Starts at -1 so that the zeros checked below must have been written by the call.
    int x = -1, y = -1;
    kit_get_cursor(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    const KIT_CLIP c = kit_get_clip();
    EXPECT_EQ(c.minx, 0);
    EXPECT_EQ(c.maxx, 799);
    EXPECT_EQ(c.miny, 0);
    EXPECT_EQ(c.maxy, 599);
    const PC_DISPLAY d = pc_display();
    EXPECT_EQ(d.mode, 0x103);
    EXPECT_EQ(d.width, 800);
    EXPECT_EQ(d.height, 600);

    kit_set_video_mode(KIT_MODE_TEXT);
    EXPECT_EQ(kit_get_video_mode(), KIT_MODE_TEXT);
    EXPECT_EQ(pc_display().mode, 3);
}

// A page takes whole banks of 65536 bytes, rounded up: 640 * 480 = 307200 bytes is 4.7 banks, so
// page 1 begins at bank 5. 1024 * 768 fills exactly 12 banks and needs no rounding.
TEST_F(KitTest, EachPageStartsOnABankAndTheVisualPageMovesTheDisplayStart) {
    struct Case {
        int mode, vbe, page1_bank;
    };
    for (const Case c : {Case{KIT_MODE_640X400, 0x100, 4}, Case{KIT_MODE_640X480, 0x101, 5},
                         Case{KIT_MODE_800X600, 0x103, 8}, Case{KIT_MODE_1024X768, 0x105, 12}}) {
        SCOPED_TRACE(c.mode);
        kit_set_video_mode(c.mode);
        EXPECT_TRUE(kit_is_banked_mode(c.mode));
        EXPECT_EQ(pc_display().mode, c.vbe);
        EXPECT_EQ(kit_get_page_first_bank(0), 0);
        EXPECT_EQ(kit_get_page_first_bank(1), c.page1_bank);
        kit_set_visual_page(1);
        EXPECT_EQ(kit_get_visual_page(), 1);
        // The display start counts in bytes, so bank 5 is 5 << 16 = 327680.
        EXPECT_EQ(pc_display().start, uint32_t(c.page1_bank) << 16);
        kit_set_visual_page(0);
        EXPECT_EQ(pc_display().start, 0u);
    }
    EXPECT_FALSE(kit_is_banked_mode(KIT_MODE_TEXT));
}

TEST_F(KitTest, DrawingOnTheHiddenPageShowsOnlyAfterTheFlip) {
    // Drawing follows the active page and the display the visual page; setting them apart is what
    // hides the fill.
    kit_set_visual_page(0);
    kit_set_active_page(1);
    kit_set_color(14);
    kit_fill_rect(100, 109, 200, 209);
    EXPECT_EQ(count_set(shot()), 0);
    // Page 1 begins at bank 5: the fill is there, not in page 0.
    EXPECT_EQ(pc_video_memory()[(5u << 16) + 200 * 640 + 100], 14);
    // The same offset within page 0. It would be set if the drawing left out the first bank of the
    // active page.
    EXPECT_EQ(pc_video_memory()[200 * 640 + 100], 0);

    kit_set_visual_page(1);
    const HOST_PNG_IMAGE p = shot();
    EXPECT_EQ(count_set(p), 100);
    EXPECT_EQ(at(p, 100, 200), 14);
    EXPECT_EQ(at(p, 109, 209), 14);
}

TEST_F(KitTest, RowsAcrossABankEndAreSplitBetweenBanks) {
    std::vector<int> banks;
    // The observer is a plain function pointer, so the lambda captures nothing and gets the vector
    // through the user argument.
    pc_set_bank_observer([](int, int bank, void* user) { static_cast<std::vector<int>*>(user)->push_back(bank); },
                         &banks);
    kit_set_color(3);
    kit_fill_rect(0, 639, 101, 103);  // row 102 holds the end of bank 0 at column 256
    // Taken off before shot(), whose bank switches must not be counted, and before the vector it
    // points to goes out of scope.
    pc_set_bank_observer(nullptr, nullptr);
    // Each bank is selected once for the whole fill, not once per row. Row 102 starts at 102 * 640
    // = 65280, so its first 256 pixels belong to bank 0 and the other 384 to bank 1.
    EXPECT_EQ(banks, (std::vector<int>{0, 1}));
    const HOST_PNG_IMAGE p = shot();
    EXPECT_EQ(count_set(p), 3 * 640);
    for (int x : {0, 255, 256, 639}) EXPECT_EQ(at(p, x, 102), 3) << x;
    // A drawing call leaves the last bank it used selected.
    EXPECT_EQ(kit_get_bank(), 1);
}

// ---------------------------------------------------------------------------
// Text

// Where the set pixels of text printed at (x, y) land for each justification.
TEST_F(KitTest, TextIsPlacedByItsJustificationAndMovesTheCursor) {
    // "AB" is 16 pixels wide, so it starts at 100, 92 or 84 as h goes from left through centre to
    // right. With v = 1 the cell starts one row below the cursor, at 101; with -1 it ends on the
    // cursor's row, 85 to 100.
    struct Case {
        int h, v;
        int left, top;         // of the first cell, for "AB" at (100, 100)
        int after_x, after_y;  // cursor afterwards
    };
    for (const Case c :
         {Case{-1, 1, 100, 101, 116, 116}, Case{-1, -1, 100, 85, 116, 100}, Case{-1, 0, 100, 93, 116, 108},
          Case{0, 1, 92, 101, 108, 116}, Case{1, 1, 84, 101, 100, 116}}) {
        SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
        // Wipes the text of the case before, which would otherwise add to the pixel count.
        kit_set_color(0);
        kit_fill_rect(0, 639, 0, 479);
        kit_set_color(7);
        kit_set_text_justify(c.h, c.v);
        kit_move_to(100, 100);
        kit_print_text("AB", 2);
        int x, y;
        kit_get_cursor(&x, &y);
        EXPECT_EQ(x, c.after_x);
        EXPECT_EQ(y, c.after_y);
        const HOST_PNG_IMAGE p = shot();
        int expected = 0;
        for (int i = 0; i < 2; ++i) {
            const uint8_t* glyph = kit_get_glyph8x16(uint8_t('A' + i));
            for (int row = 0; row < 16; ++row)
                for (int col = 0; col < 8; ++col) {
                    // The top bit of a glyph row is the leftmost pixel of the cell.
                    const bool set = glyph[row] & (0x80 >> col);
                    expected += set;
                    EXPECT_EQ(at(p, c.left + 8 * i + col, c.top + row), set ? 7 : 0);
                }
        }
        // The cells were compared one by one; the total shows that nothing was drawn outside them.
        EXPECT_EQ(count_set(p), expected);
    }
}

TEST_F(KitTest, BuiltInGlyphsCoverThePrintableCodesAndBlankTheRest) {
    for (int c = 33; c <= 126; ++c) {
        const uint8_t* g = kit_get_glyph8x16(uint8_t(c));
        // Collects every column that any row of the glyph uses, so one value answers both checks.
        int bits = 0;
        for (int row = 0; row < 16; ++row) bits |= g[row];
        EXPECT_NE(bits, 0) << c;
        EXPECT_EQ(bits & 0x81, 0) << c;  // the cell's outer columns keep characters apart
    }
    for (int c : {0, 10, 31, 32, 127, 200, 255}) {
        const uint8_t* g = kit_get_glyph8x16(uint8_t(c));
        EXPECT_EQ(std::count(g, g + 16, 0), 16) << c;
    }
    // Characters that are easy to confuse differ.
    for (auto [a, b] : {std::pair{'0', 'O'}, {'1', 'l'}, {'I', 'l'}, {'5', 'S'}, {'8', 'B'}, {',', '.'}})
        EXPECT_NE(std::memcmp(kit_get_glyph8x16(uint8_t(a)), kit_get_glyph8x16(uint8_t(b)), 16), 0) << a << b;
}

TEST_F(KitTest, TextIgnoresTheClipRectangleButStaysOnTheScreen) {
    kit_set_clip_rect(0, 9, 0, 9);
    kit_set_color(5);
    // Left and below: the cell starts at the cursor's x and one row under its y, which the
    // positions checked further down rely on.
    kit_set_text_justify(-1, 1);
    kit_move_to(300, 200);
    kit_print_text("H", 1);
    // The first H keeps columns 636 to 639 and rows 471 to 479; the second starts at x = 644 and
    // is wholly off the screen.
    kit_move_to(636, 470);  // runs off the right and bottom edges
    kit_print_text("HH", 2);
    // The cell covers x = -4 to 3 and starts at y = -9, so cell row 9 is the first to show, at y =
    // 0.
    kit_move_to(-4, -10);
    kit_print_text("H", 1);
    const HOST_PNG_IMAGE p = shot();
    EXPECT_EQ(at(p, 301, 201), 5);  // left stroke of H, first row
    EXPECT_EQ(at(p, 637, 471), 5);
    EXPECT_EQ(at(p, 1, 0), 5);  // right stroke of the H at -4 (cell column 5), cell row 9
    EXPECT_GT(count_set(p), 0);
}

TEST_F(KitTest, TextStopsAtATerminatorAndIgnoresBadCounts) {
    kit_set_color(5);
    kit_move_to(10, 10);
    kit_print_text("A\0A", 3);
    int x, y;
    kit_get_cursor(&x, &y);
    // The cursor moves by one cell, 10 + 8, although the count says 3: the zero byte ends the
    // text.
    EXPECT_EQ(x, 18);
    // A negative count and a null text must both leave the cursor where it is.
    kit_print_text("A", -1);
    kit_print_text(nullptr, 4);
    kit_get_cursor(&x, &y);
    EXPECT_EQ(x, 18);
}

// ---------------------------------------------------------------------------
// Lines and fills

std::vector<std::pair<int, int>> set_pixels(const HOST_PNG_IMAGE& p) {
    // Gathers row by row and from left to right, so the result is ordered by y first and then by
    // x.
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (at(p, x, y)) out.emplace_back(x, y);
    return out;
}

TEST_F(KitTest, LinesDrawEveryPixelBetweenTheirEnds) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::pair<int, int>> pixels;
    };
    // Halves round away from the start: from (0, 0) to (4, 2) the exact y at x = 1 is 0.5 and
    // gives 1. The last case steps by y, as it is taller than it is wide, and goes upwards.
    const Case cases[] = {
        {5, 5, 5, 5, {{5, 5}}},
        {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {4, 6, 4, 2, {{4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 4, 2, 0, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        kit_set_color(0);
        kit_fill_rect(0, 639, 0, 479);
        kit_set_color(2);
        kit_move_to(c.x1, c.y1);
        kit_draw_line_to(c.x2, c.y2);
        auto got = set_pixels(shot());
        auto want = c.pixels;
        // Brings the expected pixels, listed along the line, into the order of set_pixels.
        std::sort(want.begin(), want.end(),
                  [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(got, want);
        int x, y;
        kit_get_cursor(&x, &y);
        EXPECT_EQ(x, c.x2);
        EXPECT_EQ(y, c.y2);
    }
}

// A clipped line shows exactly the pixels of the whole line that lie in the
// clip rectangle, for lines in every direction and far outside the screen.
TEST_F(KitTest, ClippedLinesKeepThePixelsOfTheWholeLine) {
    constexpr int kWidth = 400, kHeight = 300;
    std::vector<uint8_t> whole(kWidth * kHeight), clipped(kWidth * kHeight);
    // Neither handle is released here; they stay defined until TearDown clears the table, and
    // nothing draws through them in between.
    const int hw = kit_define_virtual_buffer(whole.data(), kWidth, kHeight);
    const int hc = kit_define_virtual_buffer(clipped.data(), kWidth, kHeight);
    struct Line {
        int x1, y1, x2, y2;
    };
    // Slopes in several directions, with ends inside, on and beyond the edges. A clipped line that
    // restarted its stepping at the clip edge could round differently and leave the path of the
    // whole line.
    const Line lines[] = {{-50, -20, 390, 290}, {390, 10, 5, 280}, {200, -100, 210, 400}, {-30, 150, 450, 149},
                          {10, 290, 399, 0},    {0, 0, 399, 299},  {150, 160, 151, 170},  {399, 299, -400, -1}};
    for (const Line& l : lines) {
        SCOPED_TRACE(testing::Message() << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2);
        std::fill(whole.begin(), whole.end(), 0);
        std::fill(clipped.begin(), clipped.end(), 0);
        kit_set_color(1);
        kit_open_virtual_buffer(hw);
        kit_move_to(l.x1, l.y1);
        kit_draw_line_to(l.x2, l.y2);
        // Switches straight from one open buffer to the other, and the one close below ends the
        // virtual drawing.
        kit_open_virtual_buffer(hc);
        // Has to come after the opening, which replaces the clip with the full area of the buffer.
        kit_set_clip_rect(100, 299, 50, 249);
        kit_move_to(l.x1, l.y1);
        kit_draw_line_to(l.x2, l.y2);
        kit_close_virtual_buffer();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= 100 && x <= 299 && y >= 50 && y <= 249;
                // Compares both ways: no pixel of the line is lost inside the rectangle, and none
                // appears outside it.
                ASSERT_EQ(clipped[size_t(y * kWidth + x)], inside ? whole[size_t(y * kWidth + x)] : 0) << x << "," << y;
            }
    }
}

TEST_F(KitTest, LineLeavingTheScreenDrawsTheVisiblePartAndEndsOutside) {
    kit_set_clip_rect(0, 639, 0, 479);
    kit_set_color(4);
    kit_move_to(600, 10);
    kit_draw_line_to(700, 10);
    const HOST_PNG_IMAGE p = shot();
    // Columns 600 to 639 are drawn, while the cursor still goes to the end asked for, x = 700.
    EXPECT_EQ(count_set(p), 40);
    EXPECT_EQ(at(p, 639, 10), 4);
    int x, y;
    kit_get_cursor(&x, &y);
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 10);
}

TEST_F(KitTest, LinesWithExtremeEndsFinishAndDrawOnlyOnTheScreen) {
    kit_set_color(6);
    // The ends lie 4294967295 apart, more than an int holds, so the line code has to work with
    // wider differences and must not step over every pixel off the screen.
    kit_move_to(INT_MIN, INT_MIN);
    kit_draw_line_to(INT_MAX, INT_MAX);
    kit_move_to(INT_MAX, INT_MIN);
    kit_draw_line_to(INT_MIN, INT_MAX);
    kit_move_to(INT_MIN, 240);
    kit_draw_line_to(INT_MAX, 240);
    const HOST_PNG_IMAGE p = shot();
    for (int x = 0; x < 640; ++x) EXPECT_EQ(at(p, x, 240), 6) << x;
    // The horizontal line alone gives 640. More come from the first diagonal, where x equals y; on
    // the second x + y is -1, so it misses the screen.
    EXPECT_GT(count_set(p), 640);
}

TEST_F(KitTest, FillsAreInclusiveUnclippedAndBoundedByTheScreen) {
    kit_set_clip_rect(0, 9, 0, 9);
    kit_set_color(8);
    kit_fill_rect(20, 29, 30, 34);
    HOST_PNG_IMAGE p = shot();
    // 10 columns by 5 rows, all outside the clip rectangle set above, which fills do not heed.
    EXPECT_EQ(count_set(p), 50);
    EXPECT_EQ(at(p, 20, 30), 8);
    EXPECT_EQ(at(p, 29, 34), 8);

    kit_fill_rect(630, 5000, -100, 2);  // reaches past two edges
    kit_fill_rect(30, 20, 0, 5);        // min above max: nothing
    p = shot();
    // The first fill keeps columns 630 to 639 and rows 0 to 2, which adds 30 to the 50 pixels
    // already there.
    EXPECT_EQ(count_set(p), 50 + 10 * 3);
}

TEST_F(KitTest, ClipRectangleStaysInsideTheScreen) {
    kit_set_clip_rect(-10, 1000, 20, 2000);
    const KIT_CLIP c = kit_get_clip();
    EXPECT_EQ(c.minx, 0);
    EXPECT_EQ(c.maxx, 639);
    EXPECT_EQ(c.miny, 20);
    EXPECT_EQ(c.maxy, 479);
}

TEST_F(KitTest, NothingIsDrawnInTextMode) {
    kit_set_video_mode(KIT_MODE_TEXT);
    kit_set_color(1);
    kit_fill_rect(0, 639, 0, 479);
    kit_move_to(0, 0);
    kit_draw_line_to(100, 100);
    kit_print_text("A", 1);
    // Searches all of video memory and not just a shot, so a stray write to a page not on display
    // is found too.
    const uint8_t* memory = pc_video_memory();
    EXPECT_TRUE(std::all_of(memory, memory + PC_VIDEO_MEMORY_SIZE, [](uint8_t v) { return v == 0; }));
}

// ---------------------------------------------------------------------------
// DAC

TEST_F(KitTest, DacWritesAndReadsSixBitTriples) {
    uint8_t out[9] = {1, 2, 3, 63, 64, 255, 10, 20, 30};
    kit_write_dac(254, 3, out);  // only entries 254 and 255 exist
    // Holds just the two entries that exist; a read that did not stop at entry 255 would run past
    // the array.
    uint8_t in[6] = {};
    kit_read_dac(254, 3, in);
    // The DAC keeps the low six bits: 64 becomes 0 and 255 becomes 63.
    const uint8_t want[6] = {1, 2, 3, 63, 0, 63};
    EXPECT_EQ(std::memcmp(in, want, 6), 0);
    EXPECT_EQ(pc_display().dac[254 * 3 + 2], 3);
}

// ---------------------------------------------------------------------------
// Mouse driver

TEST_F(KitTest, MouseSetUpReportsAMissingDriver) {
    EXPECT_GT(kit_init_mouse(), 0);  // the driver's button count
    pc_mouse_set_present(false);
    EXPECT_EQ(kit_init_mouse(), -1);
}

// ---------------------------------------------------------------------------
// Virtual buffers

TEST_F(KitTest, VirtualBufferTakesTheDrawingAndItsClip) {
    std::vector<uint8_t> memory(30 * 20, 0);
    // Set on the screen before the buffer opens, so that the close below can be seen to bring it
    // back.
    kit_set_clip_rect(5, 600, 5, 400);
    const int h = kit_define_virtual_buffer(memory.data(), 30, 20);
    ASSERT_GE(h, 0);
    kit_open_virtual_buffer(h);
    EXPECT_TRUE(kit_virtual_buffer_open());
    EXPECT_EQ(kit_get_virtual_buffer_base(), memory.data());
    EXPECT_EQ(kit_get_virtual_buffer_width(), 30);
    EXPECT_EQ(kit_get_virtual_buffer_height(), 20);
    KIT_CLIP c = kit_get_clip();
    EXPECT_EQ(c.maxx, 29);
    EXPECT_EQ(c.maxy, 19);
    kit_set_color(9);
    kit_fill_rect(28, 40, 18, 40);  // bounded by the buffer
    // Only columns 28 and 29 of rows 18 and 19 lie in the 30 by 20 buffer.
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 9), 4);
    EXPECT_EQ(memory[19 * 30 + 29], 9);
    kit_close_virtual_buffer();
    EXPECT_FALSE(kit_virtual_buffer_open());
    c = kit_get_clip();
    EXPECT_EQ(c.minx, 5);
    EXPECT_EQ(c.maxy, 400);
    EXPECT_EQ(count_set(shot()), 0);
}

TEST_F(KitTest, ThirtyTwoVirtualBufferHandles) {
    // All handles may share these four bytes, as defining a buffer draws nothing.
    uint8_t memory[4];
    for (int i = 0; i < KIT_MAX_VIRTUAL_BUFFERS; ++i) EXPECT_EQ(kit_define_virtual_buffer(memory, 2, 2), i);
    EXPECT_EQ(kit_define_virtual_buffer(memory, 2, 2), -1);
    kit_release_virtual_buffer(7);
    // Slot 7 is the only free one and has to be handed out again.
    EXPECT_EQ(kit_define_virtual_buffer(memory, 2, 2), 7);
    kit_init_virtual_buffers();
    EXPECT_EQ(kit_define_virtual_buffer(memory, 2, 2), 0);
    // A null base or a size below 1 is refused with -1, the same answer as for a full table.
    EXPECT_EQ(kit_define_virtual_buffer(nullptr, 2, 2), -1);
    EXPECT_EQ(kit_define_virtual_buffer(memory, 0, 2), -1);
    EXPECT_EQ(kit_define_virtual_buffer(memory, 2, -1), -1);
}

// ---------------------------------------------------------------------------
// Fonts

std::vector<uint8_t> font_bytes(uint8_t a, uint8_t b) {
    const size_t n = size_t(a) * b;
    // The braces make two elements, a and b, not a elements of value b. With (1, 16) the whole
    // file comes to 2 + 96 + 96 + 96 * 16 = 1730 bytes.
    std::vector<uint8_t> f{a, b};
    f.insert(f.end(), 96, uint8_t(8));  // widths
    f.insert(f.end(), 96, uint8_t(b));  // heights
    f.insert(f.end(), 96 * n, uint8_t(0x55));
    return f;
}

TEST_F(KitTest, FontFilesLoadIntoThirtyTwoSlots) {
    const std::string path = scratch_file("f.fgf");
    write_bytes(path, font_bytes(1, 16));
    for (int id = 1; id <= KIT_MAX_FONTS; ++id) EXPECT_EQ(kit_load_font(path.c_str()), id);
    EXPECT_EQ(kit_load_font(path.c_str()), 0);
    kit_unload_font(5);
    EXPECT_EQ(kit_load_font(path.c_str()), 5);
    kit_select_font(5);
    EXPECT_EQ(kit_get_font(), 5);
    // An id past the last slot is ignored and the earlier selection stays.
    kit_select_font(40);
    EXPECT_EQ(kit_get_font(), 5);
    // -1 unloads every font and also drops the selection, which goes back to 0.
    kit_unload_font(-1);
    EXPECT_EQ(kit_get_font(), 0);
    EXPECT_EQ(kit_load_font(path.c_str()), 1);
}

TEST_F(KitTest, FontFilesLoadByTheirByteCountAlone) {
    const std::string path = scratch_file("f.fgf");
    std::vector<uint8_t> exact = font_bytes(2, 10);
    write_bytes(path, exact);
    EXPECT_EQ(kit_load_font(path.c_str()), 1);
    exact.push_back(0xEE);  // bytes beyond are not read
    write_bytes(path, exact);
    EXPECT_EQ(kit_load_font(path.c_str()), 2);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Only the byte count matters: glyph sizes that do not match the cell
    // are the file's business, as the print operation never draws them.
    std::vector<uint8_t> too_tall = font_bytes(1, 16);
    // Skips the 2 size bytes and 96 widths to reach height 40, that of code 32 + 40 = 72, the
    // letter H.
    too_tall[2 + 96 + 40] = 17;  // height 17 rows in a cell of 16 bytes
    write_bytes(path, too_tall);
    EXPECT_EQ(kit_load_font(path.c_str()), 3);

    std::vector<uint8_t> short_by_one = font_bytes(2, 10);
    short_by_one.pop_back();
    const Case cases[] = {{"empty", {}}, {"dimensions only", {1, 16}}, {"one byte short", short_by_one}};
    for (const Case& c : cases) {
        write_bytes(path, c.bytes);
        EXPECT_EQ(kit_load_font(path.c_str()), 0) << c.what;
    }
    // A missing file, an empty name and a null name all give 0, the result of a failed load.
    EXPECT_EQ(kit_load_font(scratch_file("missing.fgf").c_str()), 0);
    EXPECT_EQ(kit_load_font(""), 0);
    EXPECT_EQ(kit_load_font(nullptr), 0);
}

// A relative name is found in the current directory first, then in the PC's
// data directories in their order.
TEST_F(KitTest, FontLoaderLooksInTheCurrentDirectoryThenTheDataDirectories) {
    const std::filesystem::path here = scratch_dir() / "here", data = scratch_dir() / "data";
    std::filesystem::create_directories(here);
    std::filesystem::create_directories(data);
    write_bytes((data / "only-data.fgf").string(), font_bytes(1, 16));
    write_bytes((data / "both.fgf").string(), font_bytes(1, 16));
    write_bytes((here / "both.fgf").string(), {1});  // a bad file here wins over the good one there
    // The current directory belongs to the whole process, so it is put back at the end. The checks
    // in between are EXPECTs, which let a failing test still get there.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(here);
    pc_set_data_directories({(scratch_dir() / "missing").string(), data.string()});
    EXPECT_EQ(kit_load_font("only-data.fgf"), 1);
    EXPECT_EQ(kit_load_font("both.fgf"), 0);
    // The slot is 2: the failed load before it took none.
    EXPECT_EQ(kit_load_font((data / "both.fgf").c_str()), 2);
    pc_set_data_directories({data.string(), MORVIT_BUILD_DATA_DIR});
    EXPECT_EQ(kit_load_font("font.fgf"), 3);
    pc_set_data_directories({});  // the current directory alone
    EXPECT_EQ(kit_load_font("only-data.fgf"), 0);
    // Needed before TearDown, which removes the scratch directory that holds the current one.
    std::filesystem::current_path(old);
    use_build_data_dir();
}

TEST_F(KitTest, GeneratedFontFileCarriesTheBuiltInGlyphs) {
    const std::string path = std::string(MORVIT_BUILD_DATA_DIR) + "/font.fgf";
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    // Larger than the 1730 bytes expected, so a file that is too long shows in the size check and
    // is not cut to fit.
    std::vector<uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    ASSERT_EQ(bytes.size(), 2u + 96u * (16u + 2u));
    EXPECT_EQ(bytes[0] * bytes[1], 16);
    // The tables start at 2 for widths, 98 for heights and 194 for glyphs of 16 bytes. For A, code
    // 65, that is bytes 35, 131 and 194 + 16 * 33 = 722.
    for (int c = 32; c < 128; ++c) {
        EXPECT_EQ(bytes[size_t(2 + c - 32)], 8);
        EXPECT_EQ(bytes[size_t(98 + c - 32)], 16);
        EXPECT_EQ(std::memcmp(&bytes[size_t(194 + 16 * (c - 32))], kit_get_glyph8x16(uint8_t(c)), 16), 0) << c;
    }
    EXPECT_EQ(kit_load_font(path.c_str()), 1);
}

}  // namespace
