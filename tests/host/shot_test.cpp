// SPDX-License-Identifier: Zlib
// Shots: the picture on display written as PNG and read back by index.
#include "host/host.h"
#include "pc/pc.h"
#include "tests/host/host_fixture.h"
#include "tests/host/shot_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(HostShot, IndicesFromTheDisplayStartWithTheDacWidened) {
    fresh_pc();
    set_mode_640x480();
    set_dac(0, 0, 0, 0);
    // The DAC takes six-bit components, 0 to 63. Entry 5 lands at palette bytes 15 to 17 and entry
    // 255 at bytes 765 to 767, which the checks below read.
    set_dac(5, 63, 32, 1);
    set_dac(255, 21, 42, 16);
    flip(480);  // the second page is on display
    PC_DISPLAY display = pc_display();
    ASSERT_EQ(display.width, 640);
    ASSERT_EQ(display.height, 480);
    uint8_t* memory = pc_video_memory();
    // Addresses the page on display through the start offset fetched after the flip. Another flip
    // would leave display.start stale, so fetch the display state again before writing more
    // pixels.
    auto pixel = [&](int x, int y) -> uint8_t& { return memory[display.start + y * display.bytes_per_line + x]; };
    pixel(0, 0) = 5;
    pixel(639, 0) = 255;
    pixel(17, 300) = 7;
    pixel(639, 479) = 5;
    memory[0] = 9;  // the hidden first page stays out of the shot

    std::string path = shot_path("shot.png");
    ASSERT_TRUE(host_write_shot(path.c_str()));
    HOST_PNG_IMAGE picture;
    ASSERT_TRUE(read_png_shot(path.c_str(), &picture));
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    ASSERT_EQ(picture.palette.size(), 256u);
    std::vector<uint8_t> expected(640 * 480, 0);
    expected[0] = 5;
    expected[639] = 255;
    expected[300 * 640 + 17] = 7;
    expected[479 * 640 + 639] = 5;
    EXPECT_EQ(picture.pixels, expected);
    // The expected values repeat the top two of the six bits below them: 32 gives 128 + 2 = 130,
    // and 16 gives 64 + 1 = 65.
    EXPECT_EQ(palette_byte(picture, 15), 255);   // 63 -> 255
    EXPECT_EQ(palette_byte(picture, 16), 130);   // 32 -> 130
    EXPECT_EQ(palette_byte(picture, 17), 4);     // 1 -> 4
    EXPECT_EQ(palette_byte(picture, 765), 85);   // 21 -> 85
    EXPECT_EQ(palette_byte(picture, 766), 170);  // 42 -> 170
    EXPECT_EQ(palette_byte(picture, 767), 65);   // 16 -> 65

    // The DAC's pixel mask applies to what is displayed, so to the shot.
    pc_outp(PC_PORT_DAC_PIXEL_MASK, 0x0F);
    // The mask is ANDed into the indices: 255 & 0x0F is 15, while 7 fits in the low four bits and
    // stays 7.
    ASSERT_TRUE(host_write_shot(path.c_str()));
    ASSERT_TRUE(read_png_shot(path.c_str(), &picture));
    EXPECT_EQ(picture.pixels[639], 15);
    EXPECT_EQ(picture.pixels[300 * 640 + 17], 7);
}

TEST(HostShot, TextModeGivesABlackPicture) {
    // No graphics mode is set after this, so the shot is taken in text mode and still has to be a
    // full 640x480 picture of index 0.
    fresh_pc();
    std::string path = shot_path("text.png");
    ASSERT_TRUE(host_write_shot(path.c_str()));
    HOST_PNG_IMAGE picture;
    ASSERT_TRUE(read_png_shot(path.c_str(), &picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_EQ(picture.pixels, std::vector<uint8_t>(640 * 480, 0));
}

TEST(HostShot, ScriptShotIsTakenAtTheFrameEnd) {
    std::string path = shot_path("script-shot.png");
    // A file left by an earlier run would let the read below succeed even if the script wrote
    // nothing.
    std::remove(path.c_str());
    start_with_script("shot.script", "shot " + path + "\n");
    set_mode_640x480();
    // Flips before the program first takes input do not count as frames, so without this call the
    // flip below would not run the script's shot.
    pc_interrupt_point();
    pc_video_memory()[pc_display().start + 3] = 42;
    flip();
    HOST_PNG_IMAGE picture;
    ASSERT_TRUE(read_png_shot(path.c_str(), &picture));
    EXPECT_EQ(picture.pixels[3], 42);
}

TEST(HostShot, FailuresAreReported) {
    fresh_pc();
    EXPECT_FALSE(host_write_shot("/nonexistent/dir/shot.png"));
    HOST_PNG_IMAGE picture;
    EXPECT_FALSE(read_png_shot("/nonexistent/dir/shot.png", &picture));
    // This file exists and can be read, so the failure has to come from decoding rather than from
    // opening it.
    std::string not_png = write_script("not.png", "plain text, no picture");
    EXPECT_FALSE(read_png_shot(not_png.c_str(), &picture));
}

}  // namespace
