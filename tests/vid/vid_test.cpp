// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "kit/kit.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"
#include "tools/datagen/spritefile/sprite_encoder.h"

namespace {

// Draws run-length sprites and plain images into the video memory of a simulated PC or into a
// virtual buffer, and compares the result pixel by pixel with one worked out independently. Most
// sprite tests make a pixel grid, encode it to a block, set clip and cursor, draw, and hand a copy
// of the surface to a checker that places the same grid itself. Mode, clip, cursor, active page
// and bank are global state, so the fixture resets the machine before each test. Surfaces start
// filled with this byte, which marks pixels no drawer wrote.
constexpr uint8_t kBackground = 0xEE;

// A deterministic test picture: transparent holes, plain and remapped runs,
// runs longer than 127 and gaps longer than 255 for wide images, and rows
// that end early.
std::vector<int> picture(int width, int height, unsigned seed) {
    std::vector<int> pixels(size_t(width) * height, SPRITE_PIXEL_TRANSPARENT);
    unsigned state = seed;
    // Steps a linear congruential generator and returns bits 16 to 30 of the state. Unsigned
    // arithmetic wraps by definition, so with a 32-bit unsigned a seed gives the same picture
    // everywhere.
    auto next = [&]() { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
    for (int y = 0; y < height; ++y) {
        int x = 0;
        // For width 20 the short rows stop at column 13, and the rest stays transparent from the
        // initial fill.
        const int stop = (y % 3 == 2) ? width * 2 / 3 : width;  // every third row ends early
        while (x < stop) {
            // Kind 0 writes nothing and so leaves a gap. Neighbouring stretches of the same kind
            // join, which is how runs grow beyond the length drawn here.
            const int kind = int(next() % 3);
            const int length = 1 + int(next() % (width > 200 ? 300 : 9));
            for (int i = 0; i < length && x < stop; ++i, ++x) {
                if (kind == 1) pixels[size_t(y) * width + x] = int(1 + next() % 250);
                // Remapped colours stay within 32..41, the range that build_tables shifts by 32.
                if (kind == 2) pixels[size_t(y) * width + x] = int(32 + next() % 10) | SPRITE_PIXEL_REMAPPED;
            }
        }
    }
    return pixels;
}

// The block in memory of exactly its size, so that a read past it is caught.
std::vector<uint8_t> encode(const std::vector<int>& pixels, int width, int height) {
    std::vector<uint8_t> block = SpriteEncoder_EncodeImage(pixels, width, height);
    block.shrink_to_fit();
    return block;
}

alignas(256) std::array<uint8_t, 256> remap_table;
alignas(256) std::array<uint8_t, 256> identity_table;

void build_tables() {
    for (int c = 0; c < 256; ++c) {
        // No entry maps to itself: 32 becomes 64, 41 becomes 73, and 11 becomes 11 ^ 0x55 = 94. A
        // lookup that is left out, or done on a plain pixel, therefore changes the byte drawn.
        remap_table[c] = uint8_t(c >= 32 && c <= 41 ? c + 32 : c ^ 0x55);
        identity_table[c] = uint8_t(c);
    }
}

// Expected surface after drawing pixels at cursor (cx, cy) clipped to clip:
// surface is a width x height grid of bytes, pitch bytes a row.
void expect_drawn(const std::vector<uint8_t>& surface, int pitch, int rows, const std::vector<int>& pixels, int width,
                  int height, int cx, int cy, KIT_CLIP clip, const uint8_t* remap) {
    std::vector<uint8_t> expected(surface.size(), kBackground);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The cursor names the lower left pixel, so the last image row lands on cy: with cy
            // 199 and height 50 the rows are 150..199.
            const int sx = cx + x, sy = cy - height + 1 + y;
            // Clip bounds are inclusive. This test must come before the write below, because sx
            // and sy may be negative; the clip itself has to lie within the surface.
            if (sx < clip.minx || sx > clip.maxx || sy < clip.miny || sy > clip.maxy) continue;
            const int p = pixels[size_t(y) * width + x];
            if (p == SPRITE_PIXEL_TRANSPARENT) continue;
            expected[size_t(sy) * pitch + sx] = (p & SPRITE_PIXEL_REMAPPED) ? remap[p & 0xFF] : uint8_t(p);
        }
    // The whole surface is compared, not just the image's rectangle, so a stray write elsewhere
    // fails as well.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < pitch; ++x)
            ASSERT_EQ(surface[size_t(y) * pitch + x], expected[size_t(y) * pitch + x]) << "at " << x << "," << y;
}

class VidTest : public ::testing::Test {
protected:
    // The machine is reset before the kit is set up on it, and the pages are cleared last, once
    // the video mode is set, because their place comes from the kit's page layout.
    void SetUp() override {
        pc_reset();
        kit_init_protected_mode();
        kit_init_svga(0);
        kit_init_virtual_buffers();
        kit_set_video_mode(KIT_MODE_640X480);
        build_tables();
        clear_page(0);
        clear_page(1);
    }
    // The observer holds a pointer to a log that is local to a test. Removing it here keeps that
    // pointer from outliving the log when a test returns early.
    void TearDown() override { pc_set_bank_observer(nullptr, nullptr); }
    static void clear_page(int page) {
        // A bank is 64 KB, so its number shifted by 16 is its byte offset. A page of 307200 bytes
        // fills 4 banks and part of a fifth, and page 1 starts at bank 5, offset 327680.
        std::memset(pc_video_memory() + (size_t(kit_get_page_first_bank(page)) << 16), kBackground, 640 * 480);
    }
    // Returns a copy, so a result can be kept while the page is cleared and drawn on again.
    static std::vector<uint8_t> page(int page) {
        const uint8_t* start = pc_video_memory() + (size_t(kit_get_page_first_bank(page)) << 16);
        return {start, start + 640 * 480};
    }
};

// ---------------------------------------------------------------------------
// Placement and clipping (banked, 640 x 480, page 0)

TEST_F(VidTest, FrameLandsWithItsLowerLeftPixelAtTheCursor) {
    const std::vector<int> pixels = picture(20, 50, 1);
    const std::vector<uint8_t> block = encode(pixels, 20, 50);
    // No clip is set here; the expected result relies on the whole screen being the clip after the
    // mode is set.
    kit_move_to(100, 199);
    EXPECT_EQ(Vid_DrawRleFrame(block.data(), 20, 50, remap_table.data()), 0);
    expect_drawn(page(0), 640, 480, pixels, 20, 50, 100, 199, {0, 639, 0, 479}, remap_table.data());
    EXPECT_EQ(page(1), std::vector<uint8_t>(640 * 480, kBackground));
}

TEST_F(VidTest, ClippingOnEverySide) {
    struct Case {
        const char* label;
        int cx, cy;
        KIT_CLIP clip;
    };
    const int w = 40, h = 30;
    const std::vector<int> pixels = picture(w, h, 7);
    const std::vector<uint8_t> block = encode(pixels, w, h);
    // "left" covers columns 95..134 and loses five. "all four" loses three columns on each side,
    // two rows above and four below. "one pixel" spans columns 300..339 and rows 271..300, so only
    // image column 10 of row 19 is visible.
    for (const Case& c :
         {Case{"left", 95, 150, {100, 500, 50, 400}}, Case{"right", 480, 150, {100, 500, 50, 400}},
          Case{"top", 200, 60, {100, 500, 50, 400}}, Case{"bottom", 200, 410, {100, 500, 50, 400}},
          Case{"all four", 0, 29, {3, 36, 2, 25}}, Case{"screen corner", -13, 479 + 11, {0, 639, 0, 479}},
          Case{"one pixel", 300, 300, {310, 310, 290, 290}}}) {
        SCOPED_TRACE(c.label);
        clear_page(0);
        kit_set_clip_rect(c.clip.minx, c.clip.maxx, c.clip.miny, c.clip.maxy);
        kit_move_to(c.cx, c.cy);
        EXPECT_EQ(Vid_DrawRleFrame(block.data(), w, h, remap_table.data()), 0);
        expect_drawn(page(0), 640, 480, pixels, w, h, c.cx, c.cy, c.clip, remap_table.data());
    }
}

TEST_F(VidTest, NothingInsideTheClipReturnsMinusOneAndWritesNothing) {
    const std::vector<int> pixels = picture(20, 10, 3);
    const std::vector<uint8_t> block = encode(pixels, 20, 10);
    kit_set_clip_rect(100, 200, 100, 200);
    struct Case {
        int cx, cy;
    };
    // The image is 20 x 10, so the positions lie just beyond each side: columns 79..98, columns
    // from 201, last row 99, and rows 201..210.
    for (const Case c : {Case{79, 150}, Case{201, 150}, Case{150, 99}, Case{150, 210}}) {
        kit_move_to(c.cx, c.cy);
        EXPECT_EQ(Vid_DrawRleFrame(block.data(), 20, 10, remap_table.data()), -1) << c.cx << "," << c.cy;
    }
    // The cursor is now inside the clip, so only the zero width or height can cause the -1.
    kit_move_to(150, 150);
    EXPECT_EQ(Vid_DrawRleFrame(block.data(), 0, 10, remap_table.data()), -1);
    EXPECT_EQ(Vid_DrawRleFrame(block.data(), 20, 0, remap_table.data()), -1);
    EXPECT_EQ(page(0), std::vector<uint8_t>(640 * 480, kBackground));
}

TEST_F(VidTest, RowsAboveTheClipAreNotDecodedAndDecodingStopsAtTheRightEdge) {
    // Rows 0..3 have offsets far outside the block; every row's data after
    // column 6 is missing. Only rows 4.. and columns 0..5 are visible.
    const int w = 12, h = 8;
    std::vector<int> pixels(w * h, SPRITE_PIXEL_TRANSPARENT);
    for (int y = 4; y < h; ++y)
        for (int x = 0; x < 6; ++x) pixels[size_t(y) * w + x] = (x % 2) ? 9 : (33 | SPRITE_PIXEL_REMAPPED);
    // The block opens with one 16-bit offset for each row, low byte first, counted from the start
    // of the block. Filling with 0xFF leaves 0xFFFF for the hidden rows.
    std::vector<uint8_t> block(2 * h, 0xFF);
    for (int y = 4; y < h; ++y) {
        const size_t at = block.size();
        block[2 * y] = uint8_t(at), block[2 * y + 1] = uint8_t(at >> 8);
        for (int x = 0; x < 6; ++x) {
            // A group is a gap, a count and that many colours; bit 7 of the count marks a remapped
            // run. 0, 0x81, 33 is thus one remapped pixel with no gap before it.
            block.push_back(0);
            block.push_back((x % 2) ? 1 : 0x81);
            block.push_back((x % 2) ? 9 : 33);
        }
        if (y < h - 1) block.push_back(0), block.push_back(0x80);  // the last row has no end at all
    }
    block.shrink_to_fit();
    // With the cursor at (100, 107) the image covers rows 100..107, so top edge 104 hides rows
    // 0..3 and right edge 105 leaves column 5 as the last one.
    kit_set_clip_rect(0, 105, 104, 479);
    kit_move_to(100, 107);
    EXPECT_EQ(Vid_DrawRleFrame(block.data(), w, h, remap_table.data()), 0);
    expect_drawn(page(0), 640, 480, pixels, w, h, 100, 107, {0, 105, 104, 479}, remap_table.data());
}

TEST_F(VidTest, RemappedRunStartingLeftOfTheClipDrawsItsTailThroughTheTable) {
    // One row: 2 transparent, remapped run of 6 (colours 32..37), plain run 3.
    const std::vector<uint8_t> block = {2, 0, 2, 0x86, 32, 33, 34, 35, 36, 37, 0, 3, 7, 8, 9};
    // The remapped run covers columns 12..17, so this edge cuts off colours 32 and 33. The
    // remaining 34..37 come out as 66..69, and the plain 7, 8, 9 must skip the table.
    kit_set_clip_rect(14, 639, 0, 479);
    kit_move_to(10, 20);
    EXPECT_EQ(Vid_DrawRleFrame(block.data(), 11, 1, remap_table.data()), 0);
    const std::vector<uint8_t> screen = page(0);
    const uint8_t* row = screen.data() + 20 * 640;
    EXPECT_EQ(row[13], kBackground);
    const uint8_t expected[] = {66, 67, 68, 69, 7, 8, 9};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(row[14 + i], expected[i]) << i;
    EXPECT_EQ(row[21], kBackground);
}

TEST_F(VidTest, PlainRunsOfEveryLengthAreCopiedExactly) {
    // One run per row, of every length the copy distinguishes, between
    // transparent columns; drawn whole and cut one column short.
    const int w = 131, h = 24;
    // The width leaves two transparent columns on either side of the longest run, 127, the most a
    // count can hold beside the remap bit. The second clip ends at column 113; runs start at 102,
    // so longer ones are cut to 12 pixels.
    std::vector<int> pixels(size_t(w) * h, SPRITE_PIXEL_TRANSPARENT);
    for (int y = 0; y < h; ++y) {
        const int n = y < 20 ? y : 127 - (y - 20) * 40;  // 0..19, 127, 87, 47, 7
        for (int x = 0; x < n; ++x) pixels[size_t(y) * w + 2 + x] = 1 + (x + y) % 200;
    }
    const std::vector<uint8_t> block = encode(pixels, w, h);
    for (const KIT_CLIP clip : {KIT_CLIP{0, 639, 0, 479}, KIT_CLIP{0, 100 + 2 + 11, 0, 479}}) {
        clear_page(0);
        kit_set_clip_rect(clip.minx, clip.maxx, clip.miny, clip.maxy);
        kit_move_to(100, 300);
        EXPECT_EQ(Vid_DrawRleFrame(block.data(), w, h, remap_table.data()), 0);
        expect_drawn(page(0), 640, 480, pixels, w, h, 100, 300, clip, remap_table.data());
    }
}

TEST_F(VidTest, IdentityRemapMatchesPlainRuns) {
    std::vector<int> remapped = picture(30, 12, 5);
    std::vector<int> plain = remapped;
    for (int& p : plain)
        if (p != SPRITE_PIXEL_TRANSPARENT) p &= 0xFF;
    const std::vector<uint8_t> a = encode(remapped, 30, 12), b = encode(plain, 30, 12);
    kit_move_to(5, 40);
    Vid_DrawRleFrame(a.data(), 30, 12, identity_table.data());
    const std::vector<uint8_t> first = page(0);
    clear_page(0);
    // Drawn with the table that alters every value, so a plain pixel sent through it would differ
    // from the first picture.
    Vid_DrawRleFrame(b.data(), 30, 12, remap_table.data());
    EXPECT_EQ(page(0), first);
}

// ---------------------------------------------------------------------------
// Surfaces

struct BankLog {
    std::vector<int> banks;
};

TEST_F(VidTest, BankedDrawingSwitchesBanksOnlyWhereWritesCrossABoundary) {
    // Page 1 of 640 x 480 starts at bank 5. Offset 65536 of the page is row
    // 102, column 256: a 300-wide image around it crosses mid-run.
    const int w = 300, h = 6;
    std::vector<int> pixels(size_t(w) * h);
    // Without holes, every pixel of the rectangle is written. The page offset 65536 falls on pixel
    // 3 * 300 + 156 = 1056, the last of the plain run 1051..1056, so the switch has to happen
    // inside that run.
    for (int i = 0; i < w * h; ++i) pixels[i] = (i % 7 == 0) ? (34 | SPRITE_PIXEL_REMAPPED) : 1 + i % 200;
    const std::vector<uint8_t> block = encode(pixels, w, h);
    kit_set_active_page(1);
    // Selected before the observer is set, so this switch is not logged and the drawer starts in
    // the bank its first row needs.
    kit_switch_bank(5);
    BankLog log;
    pc_set_bank_observer([](int, int bank, void* user) { static_cast<BankLog*>(user)->banks.push_back(bank); }, &log);
    kit_move_to(100, 104);
    EXPECT_EQ(Vid_DrawRleFrame(block.data(), w, h, remap_table.data()), 0);
    pc_set_bank_observer(nullptr, nullptr);
    expect_drawn(page(1), 640, 480, pixels, w, h, 100, 104, {0, 639, 0, 479}, remap_table.data());
    EXPECT_EQ(page(0), std::vector<uint8_t>(640 * 480, kBackground));
    // Rows 99..101 lie in bank 5, row 102 crosses into 6, rows 103..104 stay there.
    ASSERT_FALSE(log.banks.empty());
    for (int bank : log.banks) EXPECT_EQ(bank, 6);
}

TEST_F(VidTest, VirtualBufferIsDrawnWhileOpen) {
    std::vector<uint8_t> buffer(90 * 70, kBackground);
    const int handle = kit_define_virtual_buffer(buffer.data(), 90, 70);
    ASSERT_GE(handle, 0);
    // The test sets no clip of its own, so the buffer's bounds must take effect on opening: of
    // columns 70..109 and rows 51..80, only those up to 89 and 69 are drawn.
    kit_open_virtual_buffer(handle);
    const std::vector<int> pixels = picture(40, 30, 11);
    const std::vector<uint8_t> block = encode(pixels, 40, 30);
    kit_move_to(70, 80);  // clipped at the buffer's right and bottom edges
    EXPECT_EQ(Vid_DrawRleFrame(block.data(), 40, 30, remap_table.data()), 0);
    kit_close_virtual_buffer();
    kit_release_virtual_buffer(handle);
    expect_drawn(buffer, 90, 70, pixels, 40, 30, 70, 80, {0, 89, 0, 69}, remap_table.data());
    EXPECT_EQ(page(0), std::vector<uint8_t>(640 * 480, kBackground));
}

TEST_F(VidTest, TextModeDrawsNothing) {
    const std::vector<uint8_t> block = encode(picture(10, 10, 2), 10, 10);
    kit_set_video_mode(KIT_MODE_TEXT);
    kit_move_to(5, 5);
    EXPECT_EQ(Vid_DrawRleFrame(block.data(), 10, 10, remap_table.data()), -1);
    EXPECT_EQ(Vid_DrawRleShadow(block.data(), 10, 10, remap_table.data()), -1);
    const uint8_t image[4] = {1, 2, 3, 4};
    EXPECT_EQ(Vid_DrawTransparent(image, 2, 2), -1);
    EXPECT_EQ(Vid_PutImage(0, image, 0, 0, 2, 2), -1);
}

// ---------------------------------------------------------------------------
// The other routines

TEST_F(VidTest, ShadowAndPlainImageCopies) {
    alignas(256) static std::array<uint8_t, 256> shade;
    for (int c = 0; c < 256; ++c) shade[c] = uint8_t(255 - c);
    // Shadow of a run-length image: run pixels shade the screen, holes stay.
    const std::vector<uint8_t> block = {2, 0, 1, 2, 5, 6, 0x80};  // . X X . (width 4)
    // The row is a gap of 1 and a run of 2. The shadow ignores the run's colours 5 and 6 and looks
    // up the screen's own byte, turning 238 into 17.
    kit_move_to(10, 10);
    EXPECT_EQ(Vid_DrawRleShadow(block.data(), 4, 1, shade.data()), 0);
    std::vector<uint8_t> screen = page(0);
    EXPECT_EQ(screen[10 * 640 + 10], kBackground);
    EXPECT_EQ(screen[10 * 640 + 11], 255 - kBackground);
    EXPECT_EQ(screen[10 * 640 + 12], 255 - kBackground);
    EXPECT_EQ(screen[10 * 640 + 13], kBackground);

    // Plain 3 x 2 image, lower-left at (50, 61); 0 bytes are holes.
    const uint8_t image[] = {1, 0, 3, 0, 5, 6, 99, 99};
    struct Case {
        const char* label;
        int result;
        std::array<int, 6> expected;  // rows 60, 61, columns 50..52; -1 background
    };
    // The draw has already happened when this runs, as its return value is part of the argument.
    // Clearing the page at the end prepares it for the next case.
    auto run = [&](const Case& c) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.result, 0);
        const std::vector<uint8_t> s = page(0);
        for (int i = 0; i < 6; ++i) {
            const int want = c.expected[i] < 0 ? kBackground : c.expected[i];
            EXPECT_EQ(s[size_t(60 + i / 3) * 640 + 50 + i % 3], want) << i;
        }
        clear_page(0);
    };
    // Set once for the four draws below, so the test also relies on them leaving the cursor where
    // it is.
    kit_move_to(50, 61);
    clear_page(0);
    run({"transparent", Vid_DrawTransparent(image, 3, 2), {1, -1, 3, -1, 5, 6}});
    // Takes two columns from lines of 4 bytes: 1, 0 and then 5, 6. The bytes 99 lie in the skipped
    // part and must not appear.
    run({"part", Vid_DrawTransparentPart(image, 2, 2, 4), {1, -1, -1, 5, 6, -1}});
    run({"remapped", Vid_DrawRemapped(image, 3, 2, shade.data()), {254, -1, 252, -1, 250, 249}});
    run({"shade under",
         Vid_ShadeUnder(image, 3, 2, shade.data()),
         {255 - kBackground, -1, 255 - kBackground, -1, 255 - kBackground, 255 - kBackground}});
}

TEST_F(VidTest, PageCopiesClipToTheScreen) {
    std::vector<uint8_t> image(8 * 5);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i + 1);
    // Columns 636..639 are on the screen, so four of the eight are stored. Reading back must leave
    // the other four at 0, a value the image does not contain.
    EXPECT_EQ(Vid_PutImage(1, image.data(), 636, 100, 8, 5), 0);  // right half off screen
    std::vector<uint8_t> back(8 * 5, 0);
    EXPECT_EQ(Vid_GetImage(1, back.data(), 636, 100, 8, 5), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(back[y * 8 + x], x < 4 ? image[y * 8 + x] : 0) << x << "," << y;
    EXPECT_EQ(page(1)[100 * 640 + 635], kBackground);
    EXPECT_EQ(Vid_PutImage(0, image.data(), 640, 0, 8, 5), -1);
    EXPECT_EQ(Vid_PutImage(2, image.data(), 0, 0, 8, 5), -1);

    // Both images of a pair, the second read with its own line length.
    std::vector<uint8_t> second(10 * 5);
    for (size_t i = 0; i < second.size(); ++i) second[i] = uint8_t(200 + i);
    // The first image's lines are 8 bytes apart, the second's 10, so the second's last pixel is
    // byte 4 * 10 + 7 = 47. Column 38 stays background because the two spare bytes are skipped.
    EXPECT_EQ(Vid_CopyPair(0, image.data(), 10, 10, second.data(), 30, 12, 10, 8, 5), 0);
    const std::vector<uint8_t> s = page(0);
    EXPECT_EQ(s[10 * 640 + 10], image[0]);
    EXPECT_EQ(s[14 * 640 + 17], image[4 * 8 + 7]);
    EXPECT_EQ(s[12 * 640 + 30], second[0]);
    EXPECT_EQ(s[16 * 640 + 37], second[4 * 10 + 7]);
    EXPECT_EQ(s[16 * 640 + 38], kBackground);
}

TEST_F(VidTest, ShadowRunsAndLightMask) {
    // Row 0: skip 2, dither 4, solid 2, end; row 1: solid 1, end, last.
    const uint16_t runs[] = {0x0002, 0x4004, 0x8002, 0xC000, 0x8001, 0xC000, 0xC000};
    // The top two bits of a word choose skip, dither, solid or end, and the low bits hold the
    // length: 0x4004 dithers four columns, of which 22 and 24 are written.
    EXPECT_EQ(Vid_DrawShadowRuns(20, 30, 0, runs, 8), 0);
    const std::vector<uint8_t> s = page(0);
    const uint8_t* r0 = s.data() + 30 * 640 + 20;
    const int want0[] = {-1, -1, 0, -1, 0, -1, 0, 0, -1};  // even column + parity 0 gets colour 0
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r0[i], want0[i] < 0 ? kBackground : 0) << i;
    EXPECT_EQ(s[31 * 640 + 20], 0);
    EXPECT_EQ(s[31 * 640 + 21], kBackground);

    EXPECT_EQ(Vid_ApplyLightMask(0, 0, 2, 2, nullptr, 4, identity_table.data()), -1);  // no virtual buffer
    std::vector<uint8_t> buffer = {10, 11, 12, 13, 14, 15};
    const int handle = kit_define_virtual_buffer(buffer.data(), 3, 2);
    kit_open_virtual_buffer(handle);
    // Rows are 8 bytes apart, which is four words. 0x0000 blackens a pixel, 0x8000 sends it
    // through the table (11 becomes 94), and 0x8001 and 0xFFFF leave it alone. The second row has
    // only three words, so the column off the buffer must not be read.
    const uint16_t mask[] = {0x0000, 0x8000, 0x8001, 0x1234, 0x8000, 0xFFFF, 0x8000};
    EXPECT_EQ(Vid_ApplyLightMask(0, 0, 4, 2, mask, 8, remap_table.data()), 0);  // column 3 is off the buffer
    kit_close_virtual_buffer();
    kit_release_virtual_buffer(handle);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0, uint8_t(11 ^ 0x55), 12, uint8_t(13 ^ 0x55), 14, uint8_t(15 ^ 0x55)}));
}

TEST_F(VidTest, SmallEntryPoints) {
    const uint16_t* table = Vid_GetCountTable();
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(table[i], i);
    BankLog log;
    pc_set_bank_observer([](int, int bank, void* user) { static_cast<BankLog*>(user)->banks.push_back(bank); }, &log);
    kit_set_active_page(1);
    // The bank is relative to the active page: bank 2 of page 1 is 5 + 2 = 7.
    Vid_GetBankSelect()(2);
    pc_set_bank_observer(nullptr, nullptr);
    ASSERT_FALSE(log.banks.empty());
    EXPECT_EQ(log.banks.back(), 7);
    EXPECT_EQ(kit_get_bank(), 7);
}

}  // namespace
