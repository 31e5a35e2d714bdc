// SPDX-License-Identifier: Zlib
// What the PNG reader and writer share: the signature, chunk checksums and
// the zlib streams of the image data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace png_private {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The largest stream the deflate coder takes or gives (its sizes are int).
constexpr size_t kMaxStream = 0x7FFFFFFF;

// The CRC-32 of a chunk's type and data, as its last four bytes hold it.
uint32_t crc32(const uint8_t* data, size_t size);

// A zlib stream of size bytes (at most kMaxStream).
std::vector<uint8_t> deflate(const uint8_t* data, size_t size);
// Inflates the zlib stream in data into out, which must come out exactly
// full: false when the stream is damaged, ends early or gives more.
bool inflate(const uint8_t* data, size_t size, std::vector<uint8_t>* out);

}  // namespace png_private
