// SPDX-License-Identifier: Zlib
// Test files written by the tests themselves: run-length sprites and
// palettestuff files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One image: pixel values 0 (transparent) or 1..255; a value with
// kFixtureRemapped added goes into a remapped run, else into a plain run.
constexpr uint16_t kFixtureRemapped = 0x100;
struct FixtureImage {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;  // row after row
};

struct FixtureHotspot {
    uint8_t x, y, infront;
};

struct FixtureSprite {
    int frames = 1, rotations = 1, width = 0, height = 0;
    std::vector<FixtureImage> images;      // frame-major: all rotations of frame 0 first
    int hotspot_count = 0;                 // written only when above 0
    std::vector<FixtureHotspot> hotspots;  // hot-spot-major, then frame, then rotation
};

// The run-length data block of one image.
std::vector<uint8_t> fixture_encode(const FixtureImage& image);
void fixture_write_sprite(const std::string& path, const FixtureSprite& sprite);
// A palettestuff file with a grey ramp palette.
void fixture_write_palette(const std::string& path);
void fixture_write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
