// SPDX-License-Identifier: Zlib
// The native build's deflate: zlib's, at its default level, which makes
// files as small as libpng's (stb's deflate has only the fixed codes).
#include <zlib.h>

#include "host/png/png_private.h"

std::vector<uint8_t> png_private::deflate(const uint8_t* data, size_t size) {
    std::vector<uint8_t> stream(compressBound(size));
    uLongf length = stream.size();
    if (compress2(stream.data(), &length, data, size, Z_DEFAULT_COMPRESSION) != Z_OK) return {};
    stream.resize(length);
    return stream;
}
