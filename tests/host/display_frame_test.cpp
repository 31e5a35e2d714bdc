// SPDX-License-Identifier: Zlib
// The display frame: the window's conversion through the colour table and
// the bytes remembered to tell a changed picture.
#include "host/host_private.h"
#include "pc/pc.h"
#include "host/png/png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// The window's conversion against the shot's picture through the widened
// DAC: random memory, DAC and pixel mask, the last rows past the end of
// video memory, a padded output pitch, and text mode.
TEST(HostPresent, ConvertedFrameIsTheShotsPictureThroughTheDac) {
    std::mt19937 random(14);
    std::vector<uint8_t> memory(PC_VIDEO_MEMORY_SIZE), dac(3 * 256);
    for (uint8_t& b : memory) b = uint8_t(random());
    for (uint8_t& b : dac) b = uint8_t(random());
    // The start leaves room for 470 rows of 800 bytes: row 469 begins at the memory's size minus
    // 797 and its 640 pixels still fit, while row 470 begins 3 bytes past the end. The last ten
    // rows therefore test reads beyond memory.
    PC_DISPLAY display{0x101, 640, 480, 800, PC_VIDEO_MEMORY_SIZE - 800 * 470 + 3, memory.data(), dac.data(), 0x7F};
    host_private::ColourTable table;
    for (int mode : {0x101, 3}) {
        display.mode = mode;
        // The table depends on the DAC and the pixel mask, not on the mode, so the second pass
        // with mode 3 must report no rebuild.
        EXPECT_EQ(host_private::update_colour_table(display, &table), mode == 0x101) << "built once";
        host_private::Frame frame;
        host_private::display_frame(display, &frame);
        const int pitch = 4 * frame.width + 12;
        std::vector<uint8_t> out(size_t(pitch) * frame.height);
        host_private::convert_frame(display, table, out.data(), pitch);
        int wrong = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                // The index is looked up without applying the mask again, so display_frame must
                // already have masked it.
                const uint8_t* rgb = &dac[3 * frame.indices[size_t(y) * frame.width + x]];
                const uint32_t expected = 0xFF000000u | uint32_t{host_png_widen(rgb[2])} << 16 |
                                          uint32_t{host_png_widen(rgb[1])} << 8 | host_png_widen(rgb[0]);
                uint32_t got;
                std::memcpy(&got, &out[size_t(y) * pitch + 4 * x], 4);
                wrong += got != expected;
            }
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
    // Entry 200 can't be reached through mask 0x7F, whose highest index is 127, yet a change to it
    // still has to rebuild the table.
    dac[3 * 200] ^= 1;
    EXPECT_TRUE(host_private::update_colour_table(display, &table)) << "a DAC change";
    display.pixel_mask = 0xFF;
    EXPECT_TRUE(host_private::update_colour_table(display, &table)) << "a mask change";
}

TEST(HostPresent, ShownBytesTellAChangedPicture) {
    std::vector<uint8_t> memory(PC_VIDEO_MEMORY_SIZE, 0);
    const uint8_t dac[3 * 256] = {};
    PC_DISPLAY display{0x101, 640, 480, 640, 0, memory.data(), dac, 0xFF};
    host_private::ShownBytes shown;
    EXPECT_TRUE(host_private::remember_shown_bytes(display, &shown)) << "the first picture";
    EXPECT_FALSE(host_private::remember_shown_bytes(display, &shown));
    // Offset 307199 is the last pixel of the last row; 307200, written below, is the first byte
    // after the picture and must not count.
    memory[640 * 479 + 639] = 1;
    EXPECT_TRUE(host_private::remember_shown_bytes(display, &shown));
    EXPECT_FALSE(host_private::remember_shown_bytes(display, &shown));
    memory[640 * 480] = 2;
    EXPECT_FALSE(host_private::remember_shown_bytes(display, &shown)) << "off the display";
    // From this start 479 rows of 640 bytes fit exactly, so the last row lies wholly past the end
    // of memory.
    display.start = PC_VIDEO_MEMORY_SIZE - 640 * 479;
    memory[PC_VIDEO_MEMORY_SIZE - 640 * 479] = 3;
    EXPECT_TRUE(host_private::remember_shown_bytes(display, &shown));
    memory[PC_VIDEO_MEMORY_SIZE - 640 * 479] = 0;
    EXPECT_TRUE(host_private::remember_shown_bytes(display, &shown));
    EXPECT_FALSE(host_private::remember_shown_bytes(display, &shown)) << "the last row reads as 0";
    // The picture remembered by now is all zeros, so a text mode's black picture of the same size
    // is no change: shown bytes are compared, not modes.
    display.mode = 3;
    EXPECT_FALSE(host_private::remember_shown_bytes(display, &shown)) << "text mode: the same black size";
}

}  // namespace
