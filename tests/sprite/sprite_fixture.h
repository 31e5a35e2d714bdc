// SPDX-License-Identifier: Zlib
// Fixture sprites for the sprite tests: small files built with the encoder,
// each image recognisable by its first colour.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/datagen/spritefile/sprite_encoder.h"

inline std::filesystem::path sprite_scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("morvit-sprite-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::create_directories(dir);
    return dir;
}

// Image of cell k: a width x height picture whose plain pixels are colour
// k + 1 and whose second column is remapped colour 32; the last column of
// each row is transparent, so each row ends with the end code.
inline std::vector<uint8_t> fixture_image(int k, int width, int height) {
    std::vector<int> pixels(size_t(width) * height, k + 1);
    for (int y = 0; y < height; ++y) {
        if (width > 1) pixels[size_t(y) * width + 1] = 32 | SPRITE_PIXEL_REMAPPED;
        pixels[size_t(y) * width + width - 1] = SPRITE_PIXEL_TRANSPARENT;
    }
    return SpriteEncoder_EncodeImage(pixels, width, height);
}

// A frames x rotations sprite; with hotspots > 0 a hot-spot table whose
// entry bytes are (h, f * 16 + r, h + f + r) for hot spot h.
inline SPRITE_FILE_LAYOUT fixture_layout(int frames, int rotations, int width = 5, int height = 3, int hotspots = 0) {
    SPRITE_FILE_LAYOUT layout;
    layout.fsize = frames;
    layout.rsize = rotations;
    layout.xsize = width;
    layout.ysize = height;
    for (int k = 0; k < frames * rotations; ++k) layout.images.push_back(fixture_image(k, width, height));
    if (hotspots > 0) {
        layout.write_hotspots = true;
        layout.hsize = hotspots;
        for (int h = 0; h < hotspots; ++h)
            for (int f = 0; f < frames; ++f)
                for (int r = 0; r < rotations; ++r) {
                    layout.hotspots.push_back(uint8_t(h));
                    layout.hotspots.push_back(uint8_t(f * 16 + r));
                    layout.hotspots.push_back(uint8_t(h + f + r));
                }
    }
    return layout;
}

inline std::string write_fixture(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (sprite_scratch_dir() / name).string();
    EXPECT_TRUE(SpriteEncoder_WriteBytes(path, bytes));
    return path;
}

inline std::string write_fixture(const std::string& name, const SPRITE_FILE_LAYOUT& layout) {
    return write_fixture(name, SpriteEncoder_BuildFile(layout));
}
