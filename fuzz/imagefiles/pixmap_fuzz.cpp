// SPDX-License-Identifier: Zlib
// Pixmap_LoadBmpFromMemory (with and without the palette) and
// Pixmap24_LoadBmpFromMemory on arbitrary files: a record they fill has its
// sizes and its memory.
#include <cstdint>
#include <cstdlib>

#include "cutil/pixmap24/pixmap24.h"

namespace {

constexpr const char* kName = "fuzz.bmp";  // stands for the input in the messages

void load_pixmap(const uint8_t* data, size_t size, int want_palette) {
    PIXMAP pixmap;
    Pixmap_Init(&pixmap);
    if (Pixmap_LoadBmpFromMemory(&pixmap, data, size, kName, want_palette)) {
        if (pixmap.x_size <= 0 || pixmap.y_size <= 0 || !pixmap.data || (want_palette && !pixmap.palette)) std::abort();
    }
    Pixmap_Done(&pixmap);
}

void load_pixmap24(const uint8_t* data, size_t size) {
    PIXMAP24 pixmap24;
    Pixmap24_Init(&pixmap24);
    if (Pixmap24_LoadBmpFromMemory(&pixmap24, data, size, kName) &&
        (pixmap24.x_size <= 0 || pixmap24.y_size <= 0 || !pixmap24.data))
        std::abort();
    Pixmap24_Done(&pixmap24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    load_pixmap(data, size, 0);
    load_pixmap(data, size, 1);
    load_pixmap24(data, size);
    return 0;
}
