// SPDX-License-Identifier: Zlib
// Pixmap_LoadBmp (with and without the palette) and Pixmap24_LoadBmp on
// arbitrary files: a record they fill has its sizes and its memory.
#include <cstdint>
#include <cstdlib>

#include "cutil/pixmap24/pixmap24.h"
#include "fuzz/imagefiles/scratch_file.h"

namespace {

void load_pixmap(const char* path, int want_palette) {
    PIXMAP pixmap;
    Pixmap_Init(&pixmap);
    if (Pixmap_LoadBmp(&pixmap, path, want_palette)) {
        if (pixmap.x_size <= 0 || pixmap.y_size <= 0 || !pixmap.data || (want_palette && !pixmap.palette)) std::abort();
    }
    Pixmap_Done(&pixmap);
}

void load_pixmap24(const char* path) {
    PIXMAP24 pixmap24;
    Pixmap24_Init(&pixmap24);
    if (Pixmap24_LoadBmp(&pixmap24, path) && (pixmap24.x_size <= 0 || pixmap24.y_size <= 0 || !pixmap24.data))
        std::abort();
    Pixmap24_Done(&pixmap24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = image_fuzz::input_file(".bmp");
    if (!image_fuzz::write_input(path, data, size)) return 0;
    load_pixmap(path, 0);
    load_pixmap(path, 1);
    load_pixmap24(path);
    return 0;
}
