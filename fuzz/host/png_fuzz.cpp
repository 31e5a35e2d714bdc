// SPDX-License-Identifier: Zlib
// The PNG codec's memory reader on arbitrary bytes: a picture it accepts has
// as many pixels as its size says (one byte each when indexed, four when
// not), indices inside its palette, and at most 256 palette entries.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/png/png.h"

namespace {
constexpr size_t kMaxPixels = size_t{1} << 22;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HOST_PNG_IMAGE image;
    std::string error;
    if (!host_png_decode(data, size, kMaxPixels, &image, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.pixels.size() != pixels * (image.indexed ? 1 : 4) || image.palette.size() > 256) std::abort();
    if (image.indexed &&
        (image.palette.empty() || *std::max_element(image.pixels.begin(), image.pixels.end()) >= image.palette.size()))
        std::abort();
    return 0;
}
