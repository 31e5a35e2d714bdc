// SPDX-License-Identifier: Zlib
// Reading a shot back in tests: an 8-bit indexed PNG as the picture's colour
// indices and palette, through the PNG codec.
#pragma once

#include <cstdio>
#include <string>

#include "host/png/png.h"

// Reads the indexed PNG at path into picture; false, saying why on standard
// error, for a missing file or any other kind of PNG.
inline bool read_png_shot(const char* path, HOST_PNG_IMAGE* picture) {
    constexpr size_t kMaxShotPixels = size_t{4096} * 4096;
    HOST_PNG_IMAGE image;
    std::string error;
    if (!host_png_read_file(path, kMaxShotPixels, &image, &error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return false;
    }
    if (!image.indexed) {
        std::fprintf(stderr, "%s: not an indexed PNG\n", path);
        return false;
    }
    *picture = std::move(image);
    return true;
}

// Byte i of the palette as RGB triples: channel i % 3 of entry i / 3.
inline uint8_t palette_byte(const HOST_PNG_IMAGE& picture, int i) {
    const HOST_PNG_COLOUR& colour = picture.palette[static_cast<size_t>(i / 3)];
    const uint8_t channels[3] = {colour.r, colour.g, colour.b};
    return channels[i % 3];
}
