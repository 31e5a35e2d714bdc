// SPDX-License-Identifier: Zlib
// Run-length encoder and sprite file builder; the format is described in
// sprite_encoder.h.
#include "tools/datagen/spritefile/sprite_encoder.h"

#include <cstdio>

namespace {

// Codes pixel rows into run-length image blocks and joins finished blocks into the bytes of a
// sprite file. encode_row appends one row's codes to the block; SpriteEncoder_EncodeImage calls it
// row by row and notes where each row starts. SpriteEncoder_BuildFile then puts the header and
// size table before the blocks, and SpriteEncoder_WriteBytes saves a byte vector. No state is kept
// between calls.
constexpr int kMaxTransparent = 255;
constexpr int kMaxRun = 127;
constexpr uint8_t kEndOfRow = 0x80;
constexpr size_t kMaxImageBytes = 0xFFFF;  // the size table holds 16-bit counts

void put16(std::vector<uint8_t>& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Shifting the unsigned copy gives a negative value its two's complement bytes, lowest first.
void put32(std::vector<uint8_t>& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool remapped(int pixel) { return (pixel & SPRITE_PIXEL_REMAPPED) != 0; }

void encode_row(const int* row, int width, std::vector<uint8_t>& out) {
    int x = 0;
    while (x < width) {
        int gap = 0;
        while (x < width && row[x] == SPRITE_PIXEL_TRANSPARENT) ++gap, ++x;
        if (x == width) {  // the rest of the row is transparent
            out.push_back(0);
            out.push_back(kEndOfRow);
            return;
        }
        // A gap of 600 before one plain pixel gives 255,0, 255,0, then 90,1 and the colour; a gap
        // of exactly 255 needs no split.
        while (gap > kMaxTransparent) {  // a zero-length plain run carries the excess
            out.push_back(kMaxTransparent);
            out.push_back(0);
            gap -= kMaxTransparent;
        }
        const bool remap = remapped(row[x]);
        int n = 0;
        // The test for transparency is needed beside the remap test, since -1 has bit 0x100 set
        // too. The first pixel passes both, so n is at least 1: the row advances and 0x80 | n
        // cannot equal the end-of-row code.
        while (x + n < width && n < kMaxRun && row[x + n] != SPRITE_PIXEL_TRANSPARENT && remapped(row[x + n]) == remap)
            ++n;
        out.push_back(static_cast<uint8_t>(gap));
        out.push_back(static_cast<uint8_t>(remap ? (0x80 | n) : n));
        for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(row[x + i] & 0xFF));
        x += n;
    }
}

}  // namespace

std::vector<uint8_t> SpriteEncoder_EncodeImage(const std::vector<int>& pixels, int width, int height) {
    std::vector<uint8_t> block(2 * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const size_t offset = block.size();
        // Offsets count from the start of the block, table included: with two rows the first
        // offset is 4.
        block[2 * y] = static_cast<uint8_t>(offset);
        block[2 * y + 1] = static_cast<uint8_t>(offset >> 8);
        encode_row(pixels.data() + static_cast<size_t>(y) * width, width, block);
    }
    return block;
}

std::vector<uint8_t> SpriteEncoder_BuildFile(const SPRITE_FILE_LAYOUT& layout) {
    // Checked before anything is built, as put16 would cut a larger size to its low 16 bits.
    for (const auto& image : layout.images)
        if (image.size() > kMaxImageBytes) return {};
    std::vector<uint8_t> out = {'R', 'S', 'P', 'R'};
    put32(out, layout.version);
    put32(out, layout.fsize);
    put32(out, layout.rsize);
    put32(out, layout.xsize);
    put32(out, layout.ysize);
    for (const auto& image : layout.images) put16(out, static_cast<unsigned>(image.size()));
    for (const auto& image : layout.images) out.insert(out.end(), image.begin(), image.end());
    if (layout.write_hotspots) {
        put32(out, layout.hsize);
        out.insert(out.end(), layout.hotspots.begin(), layout.hotspots.end());
    }
    return out;
}

bool SpriteEncoder_WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed after a short write as well; its result also
    // reports buffered bytes that could not be flushed.
    return std::fclose(file) == 0 && written;
}
