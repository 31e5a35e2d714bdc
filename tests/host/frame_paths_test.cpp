// SPDX-License-Identifier: Zlib
// Both ways of the hosts' frame conversion, the scalar reference on every
// processor and the vector one where there is one, against colours worked
// out pixel by pixel from video memory, the pixel mask and the DAC, at
// scale 1 and scaled up.
#include "host/host_private.h"
#include "pc/pc.h"
#include "host/png/png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Each pixel's colour, worked out on its own.
std::vector<uint32_t> expected_colours(const PC_DISPLAY& display) {
    std::vector<uint32_t> colours;
    for (int y = 0; y < display.height; ++y)
        for (int x = 0; x < display.width; ++x) {
            const uint8_t index = display.memory[display.start + y * display.bytes_per_line + x] & display.pixel_mask;
            const uint8_t* rgb = &display.dac[3 * index];
            colours.push_back(0xFF000000u | uint32_t{host_png_widen(rgb[2])} << 16 |
                              uint32_t{host_png_widen(rgb[1])} << 8 | host_png_widen(rgb[0]));
        }
    return colours;
}

// Every index (mask 0xFF), and half of them (0x7F); 203 pixels a row: three
// 64-pixel blocks, then 8-pixel blocks and a tail; rows 211 bytes apart
// from byte 5; output rows padded; at scale 1, and at scales 2 to 5, where
// each pixel is a block of scale x scale.
TEST(HostFramePaths, EachPixelIsItsDacColourThroughThePixelMask) {
    constexpr int kWidth = 203, kHeight = 3;
    std::mt19937 random(15);
    std::vector<uint8_t> memory(PC_VIDEO_MEMORY_SIZE), dac(3 * 256);
    for (uint8_t& b : dac) b = uint8_t(random());
    PC_DISPLAY display{0x101, kWidth, kHeight, 211, 5, memory.data(), dac.data(), 0};
    for (uint32_t i = 0; i < display.start + display.bytes_per_line * kHeight; ++i) memory[i] = uint8_t(random());
    const host_private::ConvertFrame vector = host_private::vector_convert_frame();
    for (const uint8_t mask : {0xFF, 0x7F}) {
        display.pixel_mask = mask;
        host_private::ColourTable table;
        host_private::update_colour_table(display, &table);
        const std::vector<uint32_t> colours = expected_colours(display);
        for (const host_private::ConvertFrame convert : {host_private::scalar_convert_frame(), vector}) {
            if (!convert) continue;
            for (const int scale : {1, 2, 3, 4, 5}) {
                const int width = kWidth * scale, height = kHeight * scale, pitch = 4 * width + 8;
                std::vector<uint8_t> out(size_t(pitch) * height);
                convert(display, table, out.data(), pitch, scale);
                std::vector<uint32_t> got(size_t(width) * height), expected(got.size());
                for (int y = 0; y < height; ++y) {
                    std::memcpy(&got[size_t(y) * width], &out[size_t(y) * pitch], 4 * size_t(width));
                    for (int x = 0; x < width; ++x)
                        expected[size_t(y) * width + x] = colours[size_t(y / scale) * kWidth + x / scale];
                }
                EXPECT_EQ(got, expected) << (convert == vector ? "vector" : "scalar") << ", mask " << int{mask}
                                         << ", scale " << scale;
            }
        }
    }
}

}  // namespace
