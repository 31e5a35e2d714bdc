// SPDX-License-Identifier: Zlib
// BMP_LoadFromMemory on arbitrary files: with and without pixels and
// palette; the pixels loaded with the palette are those loaded without it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cutil/pixmap24/pixmap24.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int width, height, depth;
    unsigned char* palette = nullptr;
    BMP_LoadFromMemory(data, size, nullptr, &palette, &width, &height, &depth);
    std::free(palette);
    palette = nullptr;
    unsigned char* pixels = nullptr;
    if (BMP_LoadFromMemory(data, size, &pixels, &palette, &width, &height, &depth) != BMP_OK) return 0;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(depth / 8);
    unsigned char* again = nullptr;
    if (BMP_LoadFromMemory(data, size, &again, nullptr, &width, &height, &depth) != BMP_OK ||
        std::memcmp(again, pixels, bytes) != 0)
        std::abort();
    std::free(again);
    std::free(pixels);
    std::free(palette);
    return 0;
}
