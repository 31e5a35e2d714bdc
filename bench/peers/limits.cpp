// SPDX-License-Identifier: Zlib
// The limit columns' copies and fills. This file is compiled with
// -fno-builtin: every memcpy and memset here is a call into the C library,
// which a compiler would otherwise replace by its own inline copy (a
// `rep movsq` for the rows of a known width), not the library's speed.
#include <algorithm>
#include <cstring>

#include "bench/peers/peers.h"

namespace peers {

void limit_copy(void* to, const void* from, size_t bytes) { std::memcpy(to, from, bytes); }

void limit_fill(void* to, int value, size_t bytes) { std::memset(to, value, bytes); }

void copy_visible_rows(const std::vector<uint8_t>& picture, int width, int height, Place at, int slot) {
    const int x0 = std::max(0, at.x), x1 = std::min(kScreenW, at.x + width);
    const int y0 = std::max(0, at.y), y1 = std::min(kScreenH, at.y + height);
    for (int y = y0; y < y1; ++y)
        std::memcpy(screen(slot) + size_t(y) * kScreenW + x0, picture.data() + size_t(y - at.y) * width + (x0 - at.x),
                    size_t(x1 - x0));
}

void fill_rows(int width, int height, Place at, int slot, int colour) {
    uint8_t* top_left = screen(slot) + size_t(at.y) * kScreenW + at.x;
    for (int y = 0; y < height; ++y) std::memset(top_left + size_t(y) * kScreenW, colour, size_t(width));
}

}  // namespace peers
