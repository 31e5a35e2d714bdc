// SPDX-License-Identifier: Zlib
// BMP_Load on arbitrary files: with and without pixels and palette; a
// loaded image is saved again and reloaded unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cutil/pixmap24/pixmap24.h"
#include "fuzz/imagefiles/scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = image_fuzz::input_file(".bmp");
    if (!image_fuzz::write_input(path, data, size)) return 0;
    int width, height, depth;
    unsigned char* palette = nullptr;
    // Takes the path that reads a palette but no pixels; the result is ignored because a rejected
    // file is a normal outcome here.
    BMP_Load(path, nullptr, &palette, &width, &height, &depth);
    std::free(palette);
    palette = nullptr;
    unsigned char* pixels = nullptr;
    if (BMP_Load(path, &pixels, &palette, &width, &height, &depth) != BMP_OK) return 0;
    // Computed before the reload below overwrites the sizes; depth / 8 is 1 or 3 bytes per pixel.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(depth / 8);
    // Saves over the input file, which has already been read in full.
    if (BMP_Save(path, pixels, palette, width, height, depth) == BMP_OK) {
        unsigned char* again = nullptr;
        // The comparison runs only after a successful reload, so again holds pixels by then.
        if (BMP_Load(path, &again, nullptr, &width, &height, &depth) != BMP_OK ||
            std::memcmp(again, pixels, bytes) != 0)
            std::abort();
        std::free(again);
    }
    std::free(pixels);
    std::free(palette);
    return 0;
}
