// SPDX-License-Identifier: Zlib
// The shots' PNG encoding, read back by the codec.
#include "host/host.h"
#include "host/host_private.h"
#include "host/png/png.h"
#include "tests/host/host_fixture.h"
#include "tests/host/shot_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The shot encoder: runs of every length a match can have (and
// longer), single pixels and runs across rows all come back as they were.
TEST(HostShot, EncodedShotReadsBackByIndex) {
    host_private::Frame frame;
    frame.width = 640;
    frame.height = 80;
    for (int run = 1; static_cast<int>(frame.indices.size()) < frame.width * frame.height; ++run)
        frame.indices.insert(frame.indices.end(), static_cast<size_t>(run % 300), static_cast<uint8_t>(run * 37));
    frame.indices.resize(static_cast<size_t>(frame.width) * frame.height);
    uint8_t dac[768];
    for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i % 64);

    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(host_private::encode_shot(frame, dac, &png, &error)) << error;
    std::string path = shot_path("encoded.png");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    HOST_PNG_IMAGE picture;
    ASSERT_TRUE(read_png_shot(path.c_str(), &picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 80);
    EXPECT_EQ(picture.pixels, frame.indices);
    ASSERT_EQ(picture.palette.size(), 256u);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(palette_byte(picture, i), host_png_widen(dac[i])) << i;
    EXPECT_LT(png.size(), frame.indices.size() / 3);  // the runs are compressed
}

}  // namespace
