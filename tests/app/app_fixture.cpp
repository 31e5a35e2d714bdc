// SPDX-License-Identifier: Zlib
#include "tests/app/app_fixture.h"

#include <cstdio>
#include <fstream>

#include "lib/palette/palette.h"

namespace {

// Low byte first; bits above the sixteenth are dropped, so 0x12345 is written as 45 23.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One row as groups of a transparent count and a run code.
void encode_row(const uint16_t* px, int width, std::vector<uint8_t>& out) {
    // A count precedes the end mark too, so a fully opaque row closes with 0, 0x80.
    int i = 0;
    while (i < width) {
        int clear = 0;
        while (i < width && px[i] == 0 && clear < 255) ++clear, ++i;
        out.push_back(static_cast<uint8_t>(clear));
        if (i == width) {
            out.push_back(0x80);
            return;
        }
        if (px[i] == 0) {  // more than 255 transparent pixels: an empty plain run
            // 300 clear pixels up to the end of a row become 255, 0, 45, 0x80.
            out.push_back(0);
            continue;
        }
        const bool remapped = (px[i] & kFixtureRemapped) != 0;
        // px[i] is not 0 here, so n is at least 1. The cap of 127 keeps the top bit free for the
        // remapped flag, and a remapped code cannot equal the row's end mark 0x80.
        int n = 0;
        while (i + n < width && px[i + n] != 0 && ((px[i + n] & kFixtureRemapped) != 0) == remapped && n < 127) ++n;
        out.push_back(static_cast<uint8_t>(remapped ? 0x80 | n : n));
        // The cast drops kFixtureRemapped: 0x123 is stored as 0x23.
        for (int k = 0; k < n; ++k) out.push_back(static_cast<uint8_t>(px[i + k]));
        i += n;
    }
}

}  // namespace

std::vector<uint8_t> fixture_encode(const FixtureImage& image) {
    std::vector<uint8_t> rows;
    std::vector<uint32_t> offsets;
    // Offsets count from the start of the block and so include the table itself, two bytes per
    // row: with 30 rows the first is 60. They are stored in 16 bits, so a row must start below
    // 65536.
    const uint32_t table = 2u * image.height;
    for (int y = 0; y < image.height; ++y) {
        offsets.push_back(table + static_cast<uint32_t>(rows.size()));
        encode_row(&image.pixels[static_cast<size_t>(y) * image.width], image.width, rows);
    }
    std::vector<uint8_t> block;
    for (uint32_t offset : offsets) put16(block, offset);
    block.insert(block.end(), rows.begin(), rows.end());
    return block;
}

void fixture_write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void fixture_write_sprite(const std::string& path, const FixtureSprite& sprite) {
    std::vector<uint8_t> file = {'R', 'S', 'P', 'R'};
    put32(file, 0x100);
    put32(file, sprite.frames);
    put32(file, sprite.rotations);
    put32(file, sprite.width);
    put32(file, sprite.height);
    std::vector<std::vector<uint8_t>> blocks;
    for (const FixtureImage& image : sprite.images) blocks.push_back(fixture_encode(image));
    // The sizes of all blocks precede the first block, which is why encoding is done beforehand.
    for (const auto& block : blocks) put16(file, static_cast<uint32_t>(block.size()));
    for (const auto& block : blocks) file.insert(file.end(), block.begin(), block.end());
    if (sprite.hotspot_count > 0) {
        put32(file, static_cast<uint32_t>(sprite.hotspot_count));
        // The count is per image, so 2 hot spots on 3 frames and 2 rotations need 12 entries here.
        for (const FixtureHotspot& h : sprite.hotspots) {
            file.push_back(h.x);
            file.push_back(h.y);
            file.push_back(h.infront);
        }
    }
    fixture_write_bytes(path, file);
}

void fixture_write_palette(const std::string& path) {
    for (int i = 0; i < 256; ++i) {
        // The shift brings 0..255 into 0..63; entry 100 gets red and green 25 and blue 38.
        pal_red[i] = pal_green[i] = static_cast<uint8_t>(i >> 2);
        pal_blue[i] = static_cast<uint8_t>(63 - (i >> 2));
    }
    PaletteStuff_Save(path.c_str());
}
