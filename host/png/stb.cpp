// SPDX-License-Identifier: Zlib
// The zlib streams of the image data by stb: its inflate in every build (for
// other readers too, through host_png_inflate), its deflate in the browser
// build, which has no zlib. stb is compiled here
// alone, with internal linkage, so that none of its names leave the module.
#include "host/png/png_private.h"

#include <cstdlib>
#include <memory>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

// stb's deflate: its hash chains hold up to twice this many places.
constexpr int kDeflateQuality = 8;
constexpr uint32_t kAdlerModulus = 65521;
constexpr size_t kAdlerBlock = 5552;  // bytes before the sums can overflow

uint32_t adler32(const uint8_t* data, size_t size) {
    uint32_t a = 1, b = 0;
    while (size > 0) {
        const size_t block = size < kAdlerBlock ? size : kAdlerBlock;
        for (size_t i = 0; i < block; ++i) {
            a += data[i];
            b += a;
        }
        a %= kAdlerModulus;
        b %= kAdlerModulus;
        data += block;
        size -= block;
    }
    return b << 16 | a;
}

uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

}  // namespace

uint32_t png_private::crc32(const uint8_t* data, size_t size) {
    static const std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
            table[n] = c;
        }
        return table;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> png_private::stb_deflate(const uint8_t* data, size_t size) {
    int length = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> stream(
        stbi_zlib_compress(const_cast<uint8_t*>(data), static_cast<int>(size), &length, kDeflateQuality), &std::free);
    if (!stream) return {};
    return std::vector<uint8_t>(stream.get(), stream.get() + length);
}

bool png_private::inflate(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    constexpr size_t kAdlerBytes = 4;
    if (size < 2 + kAdlerBytes || size > kMaxStream || out->size() > kMaxStream) return false;
    const int made = stbi_zlib_decode_buffer(reinterpret_cast<char*>(out->data()), static_cast<int>(out->size()),
                                             reinterpret_cast<const char*>(data), static_cast<int>(size));
    return made >= 0 && static_cast<size_t>(made) == out->size() &&
           adler32(out->data(), out->size()) == be32(data + size - kAdlerBytes);
}

bool host_png_inflate(const uint8_t* data, size_t size, size_t expected_size, std::vector<uint8_t>* out,
                      std::string* error) {
    out->clear();
    if (expected_size > png_private::kMaxStream) {
        *error = "an inflated stream of " + std::to_string(expected_size) + " bytes is larger than the coder takes";
        return false;
    }
    out->assign(expected_size, 0);
    if (png_private::inflate(data, size, out)) return true;
    out->clear();
    *error = "a damaged zlib stream, or one that does not inflate to " + std::to_string(expected_size) + " bytes";
    return false;
}

#if defined(__EMSCRIPTEN__)
std::vector<uint8_t> png_private::deflate(const uint8_t* data, size_t size) { return stb_deflate(data, size); }
#endif
