// SPDX-License-Identifier: Zlib
// The PCX loaders on arbitrary files: the size, the palette, and the pixels
// into a bitmap of the header's size and into one a pixel smaller each way
// (which the last-index checks let through and the loader must refuse).
#include <cstdint>
#include <vector>

#include "fuzz/imagefiles/scratch_file.h"
#include "lib/graph/graph.h"

namespace {

constexpr long long kMaxPixels = 16LL << 20;  // stays inside the fuzzer's memory limit

void load_into(const char* path, int width, int height) {
    if (width < 1 || height < 1 || static_cast<long long>(width) * height > kMaxPixels) return;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    BITMAP bitmap;
    Bitmap_Init(&bitmap, width, height, pixels.data());
    PCX_LoadBitmap(path, &bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = image_fuzz::input_file(".pcx");
    if (!image_fuzz::write_input(path, data, size)) return 0;
    unsigned char palette[768];
    PCX_LoadPalette(path, palette);
    int width, height;
    if (!PCX_GetSize(path, &width, &height)) return 0;
    load_into(path, width, height);
    load_into(path, width - 1, height - 1);
    return 0;
}
