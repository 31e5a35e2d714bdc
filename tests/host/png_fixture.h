// SPDX-License-Identifier: Zlib
// A small PNG encoder for tests and fuzz seeds: any colour type, bit depth,
// filter and interlace, from samples, on the codec's own deflate and CRC.
// Written apart from the codec's writer, which makes only two kinds.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/png/png.h"
#include "host/png/png_private.h"

struct PNG_FIXTURE {
    int width = 1, height = 1, bit_depth = 8, colour_type = HOST_PNG_RGBA;
    bool interlaced = false;
    std::vector<uint16_t> samples;  // channels a pixel, row after row, each below 2^bit_depth
    std::vector<uint8_t> plte, trns;
    int filter = -1;  // 0..4 for every row, -1: row y takes filter y % 5, anything else is written as it is
};

inline int png_fixture_channels(int colour_type) {
    constexpr std::array<int, 7> kChannels = {1, 0, 3, 1, 2, 0, 4};
    return kChannels[static_cast<size_t>(colour_type)];
}

namespace png_fixture_detail {

inline void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void put_chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    put_be32(png, static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_be32(png, png_private::crc32(&png[start], png.size() - start));
}

inline int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The packed row of the pixels x0, x0 + dx, ... of row y.
inline std::vector<uint8_t> packed_row(const PNG_FIXTURE& f, int y, int x0, int dx) {
    const int channels = png_fixture_channels(f.colour_type);
    std::vector<uint8_t> row;
    int bits = 0;
    for (int x = x0; x < f.width; x += dx)
        for (int c = 0; c < channels; ++c) {
            const uint16_t s = f.samples[(static_cast<size_t>(y) * f.width + x) * channels + c];
            if (f.bit_depth == 16) {
                row.insert(row.end(), {static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s)});
            } else if (f.bit_depth == 8) {
                row.push_back(static_cast<uint8_t>(s));
            } else {
                if (bits % 8 == 0) row.push_back(0);
                row.back() = static_cast<uint8_t>(row.back() | s << (8 - f.bit_depth - bits % 8));
                bits += f.bit_depth;
            }
        }
    return row;
}

// Appends row, filtered by filter against above (empty: the first row).
inline void put_filtered(std::vector<uint8_t>& out, int filter, const std::vector<uint8_t>& row,
                         const std::vector<uint8_t>& above, size_t bpp) {
    out.push_back(static_cast<uint8_t>(filter));
    for (size_t i = 0; i < row.size(); ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = above.empty() ? 0 : above[i];
        const int c = i >= bpp && !above.empty() ? above[i - bpp] : 0;
        const int predicted = filter == 1   ? a
                              : filter == 2 ? b
                              : filter == 3 ? (a + b) / 2
                              : filter == 4 ? paeth(a, b, c)
                                            : 0;
        out.push_back(static_cast<uint8_t>(row[i] - predicted));
    }
}

}  // namespace png_fixture_detail

// The image data before compression: each pass's filtered rows.
inline std::vector<uint8_t> png_fixture_rows(const PNG_FIXTURE& f) {
    using namespace png_fixture_detail;
    struct Pass {
        int x0, y0, dx, dy;
    };
    const std::vector<Pass> passes = f.interlaced
                                         ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                         : std::vector<Pass>{{0, 0, 1, 1}};
    const size_t bpp = std::max(1, png_fixture_channels(f.colour_type) * f.bit_depth / 8);
    std::vector<uint8_t> rows;
    for (const Pass& p : passes) {
        if (p.x0 >= f.width) continue;
        std::vector<uint8_t> above;
        for (int y = p.y0, n = 0; y < f.height; y += p.dy, ++n) {
            const std::vector<uint8_t> row = packed_row(f, y, p.x0, p.dx);
            put_filtered(rows, f.filter < 0 ? n % 5 : f.filter, row, above, bpp);
            above = row;
        }
    }
    return rows;
}

inline std::vector<uint8_t> png_fixture_encode(const PNG_FIXTURE& f) {
    using namespace png_fixture_detail;
    std::vector<uint8_t> png(png_private::kSignature.begin(), png_private::kSignature.end()), header;
    put_be32(header, static_cast<uint32_t>(f.width));
    put_be32(header, static_cast<uint32_t>(f.height));
    header.insert(header.end(), {static_cast<uint8_t>(f.bit_depth), static_cast<uint8_t>(f.colour_type), 0, 0,
                                 static_cast<uint8_t>(f.interlaced ? 1 : 0)});
    put_chunk(png, "IHDR", header);
    if (!f.plte.empty()) put_chunk(png, "PLTE", f.plte);
    if (!f.trns.empty()) put_chunk(png, "tRNS", f.trns);
    const std::vector<uint8_t> rows = png_fixture_rows(f);
    put_chunk(png, "IDAT", png_private::deflate(rows.data(), rows.size()));
    put_chunk(png, "IEND", {});
    return png;
}
