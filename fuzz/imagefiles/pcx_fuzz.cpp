// SPDX-License-Identifier: Zlib
// The PCX loaders' memory entries on arbitrary files: the size, the palette, and the pixels
// into a bitmap of the header's size and into one a pixel smaller each way
// (which the last-index checks let through and the loader must refuse).
#include <cstdint>
#include <vector>

#include "lib/graph/graph.h"

namespace {

constexpr long long kMaxPixels = 16LL << 20;  // stays inside the fuzzer's memory limit

void load_into(const uint8_t* data, size_t size, int width, int height) {
    if (width < 1 || height < 1 || static_cast<long long>(width) * height > kMaxPixels) return;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    BITMAP bitmap;
    Bitmap_Init(&bitmap, width, height, pixels.data());
    PCX_LoadBitmapFromMemory(data, size, &bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char palette[768];
    PCX_LoadPaletteFromMemory(data, size, palette);
    int width, height;
    if (!PCX_GetSizeFromMemory(data, size, &width, &height)) return 0;
    load_into(data, size, width, height);
    load_into(data, size, width - 1, height - 1);
    return 0;
}
