// SPDX-License-Identifier: Zlib
#include "tools/datagen/tilefile/tile_writer.h"

#include <cstdio>

namespace {

// Lays a tile set's tables out as one byte vector and saves it. tile_file_bytes writes the header,
// texture, replacement, mask and mask picture parts in that order, using append for the fixed-size
// arrays, and tile_file_write passes its result to the file in one call.
template <class Block>
void append(std::vector<uint8_t>* out, const Block& block) {
    out->insert(out->end(), block.begin(), block.end());
}

}  // namespace

std::vector<uint8_t> tile_file_bytes(const TileSetData& data, uint32_t version) {
    std::vector<uint8_t> out = {'T', 'I', 'L', 'E'};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(version >> (8 * i)));
    // The second record is value 0 of set 1, taken from index 8, because the set changes fastest
    // here.
    for (int value = 0; value < 8; ++value) {
        for (int set = 0; set < 8; ++set) {
            out.push_back(data.texture_colour[set * 8 + value]);
            append(&out, data.texture[set * 8 + value]);
        }
    }
    for (int index = 0; index < 64; ++index) {
        out.push_back(data.replacement_colour[index]);
        append(&out, data.replacement[index]);
    }
    // A mask's four corner weights precede its 4 x 576 weight bytes, so a mask record is 2308
    // bytes.
    for (int index = 0; index < 64; ++index) {
        append(&out, data.mask_weights[index]);
        append(&out, data.mask[index]);
    }
    for (const auto& pixmap : data.mask_pixmap) append(&out, pixmap);
    return out;
}

bool tile_file_write(const char* path, const TileSetData& data, uint32_t version) {
    const std::vector<uint8_t> bytes = tile_file_bytes(data, version);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
