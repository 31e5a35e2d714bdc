// SPDX-License-Identifier: Zlib
// What the PNG reader and writer share: the signature, chunk checksums and
// the zlib streams of the image data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/png/png.h"

namespace png_private {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The largest stream the deflate coder takes or gives (its sizes are int).
constexpr size_t kMaxStream = 0x7FFFFFFF;

// The CRC-32 of a chunk's type and data, as its last four bytes hold it.
uint32_t crc32(const uint8_t* data, size_t size);

// A zlib stream of size bytes (at most kMaxStream); empty when out of
// memory. deflate is the build's: zlib's natively, stb's in the browser
// build, which has no zlib. stb_deflate is there in every build.
using Deflate = std::vector<uint8_t> (*)(const uint8_t* data, size_t size);
std::vector<uint8_t> deflate(const uint8_t* data, size_t size);
std::vector<uint8_t> stb_deflate(const uint8_t* data, size_t size);
// Inflates the zlib stream in data into out, which must come out exactly
// full: false when the stream is damaged, ends early or gives more.
bool inflate(const uint8_t* data, size_t size, std::vector<uint8_t>* out);

// host_png_encode with the image data compressed by deflate.
bool encode(const HOST_PNG_IMAGE& image, Deflate deflate, std::vector<uint8_t>* png, std::string* error);

}  // namespace png_private
