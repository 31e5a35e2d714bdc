// SPDX-License-Identifier: Zlib
// PNG files, read and written the same way natively and in the browser
// build. The writer makes 8-bit indexed pictures (PLTE, and tRNS when an
// entry is not opaque) and 8-bit RGBA ones. The reader takes every colour
// type, bit depth and interlace: indexed pictures keep their indices and
// palette, all others become 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Colour types as a file's header gives them.
constexpr int HOST_PNG_GREY = 0;
constexpr int HOST_PNG_RGB = 2;
constexpr int HOST_PNG_INDEXED = 3;
constexpr int HOST_PNG_GREY_ALPHA = 4;
constexpr int HOST_PNG_RGBA = 6;

// A 6-bit DAC value widened to 8 bits, as the screen shows it and as shots
// and the tools' pictures hold it.
constexpr uint8_t host_png_widen(int dac) {
    const int v = dac & 0x3F;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

struct HOST_PNG_COLOUR {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct HOST_PNG_IMAGE {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> pixels;           // row after row: indexed, one index a pixel; else R, G, B, A a pixel
    std::vector<HOST_PNG_COLOUR> palette;  // indexed: the entries in order, alpha from tRNS (else 255)
};

struct HOST_PNG_HEADER {
    int width = 0, height = 0;
    int bit_depth = 0;    // 1, 2, 4, 8 or 16
    int colour_type = 0;  // HOST_PNG_GREY ... HOST_PNG_RGBA
    bool interlaced = false;
};

// The PNG file of image: indexed (1 to 256 palette entries) or RGBA. False
// with the reason in error for an image that has no pixels, pixels of the
// wrong count or a palette of the wrong size.
bool host_png_encode(const HOST_PNG_IMAGE& image, std::vector<uint8_t>* png, std::string* error);

// The header of the PNG file in data: its signature and IHDR, checked.
bool host_png_read_header(const uint8_t* data, size_t size, HOST_PNG_HEADER* header, std::string* error);

// Decodes the PNG file in data. A picture of more than max_pixels pixels is
// refused before anything is decoded. False with the reason in error for
// anything damaged, truncated or not a PNG file.
bool host_png_decode(const uint8_t* data, size_t size, size_t max_pixels, HOST_PNG_IMAGE* image, std::string* error);

// Reads and decodes the PNG file at path, refusing one that is not a regular
// file or larger than a PNG of max_pixels pixels needs before reading it.
bool host_png_read_file(const char* path, size_t max_pixels, HOST_PNG_IMAGE* image, std::string* error);

// Inflates the zlib stream in data into out: exactly expected_size bytes
// (at most 0x7FFFFFFF), out sized before anything is decoded. False with
// the reason in error for a damaged stream, one that ends early or one that
// gives more.
bool host_png_inflate(const uint8_t* data, size_t size, size_t expected_size, std::vector<uint8_t>* out,
                      std::string* error);
