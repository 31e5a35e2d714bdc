// SPDX-License-Identifier: Zlib
// Test and benchmark helper: builds run-length pixmaps (the row-offset table,
// then per row skip/control groups ending with 0x80) from explicit groups or
// from an image, and draws one the slow, obvious way as a reference.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rle_test {

// One group of a row: skip pixels, then a run of data (remapped or stored).
// end = true closes the row (skip still counts; data is ignored).
struct Group {
    int skip;
    std::vector<unsigned char> data;
    bool remapped = false;
    bool end = false;
};

using Row = std::vector<Group>;

// Table of row offsets, then the rows' groups.
inline std::vector<unsigned char> build(const std::vector<Row>& rows) {
    std::vector<unsigned char> out(2 * rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        out[2 * r] = static_cast<unsigned char>(out.size());
        out[2 * r + 1] = static_cast<unsigned char>(out.size() >> 8);
        for (const Group& g : rows[r]) {
            out.push_back(static_cast<unsigned char>(g.skip));
            if (g.end) {
                out.push_back(0x80);
                continue;
            }
            out.push_back(static_cast<unsigned char>(g.data.size() | (g.remapped ? 0x80 : 0)));
            out.insert(out.end(), g.data.begin(), g.data.end());
        }
    }
    return out;
}

// Encodes an image: pixel 0 is transparent; pixels with remapped[i] set go
// in remapped runs. Skips above 255 use zero-length stored runs; runs are at
// most 127 bytes. Each row ends with the end marker.
inline std::vector<unsigned char> encode(const std::vector<unsigned char>& pixels, const std::vector<bool>& remapped,
                                         int width, int height) {
    std::vector<Row> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        Row& row = rows[static_cast<size_t>(y)];
        const auto at = [&](int x) { return static_cast<size_t>(y * width + x); };
        int x = 0;
        while (x < width) {
            int skip = 0;
            while (x < width && pixels[at(x)] == 0) {
                ++skip;
                ++x;
            }
            while (skip > 255) {
                row.push_back({255, {}});
                skip -= 255;
            }
            if (x == width) {
                row.push_back({skip, {}, false, true});
                break;
            }
            Group g{skip, {}, remapped[at(x)]};
            while (x < width && pixels[at(x)] != 0 && remapped[at(x)] == g.remapped && g.data.size() < 127)
                g.data.push_back(pixels[at(x++)]);
            row.push_back(g);
        }
        if (row.empty() || !row.back().end) row.push_back({0, {}, false, true});
    }
    return build(rows);
}

// What a clipped draw should do: pixel (x, y) of the image lands at
// (left + x, top + y) when inside [clip_left, clip_right) x [clip_top,
// clip_bottom) and the image pixel is not 0; shade = true darkens instead.
inline void reference_draw(std::vector<unsigned char>& dest, int dest_width, const std::vector<unsigned char>& pixels,
                           const std::vector<bool>& remapped, int width, int height, int left, int top, int clip_left,
                           int clip_top, int clip_right, int clip_bottom, const unsigned char* table, bool shade) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int dx = left + x, dy = top + y;
            const size_t i = static_cast<size_t>(y * width + x);
            if (dx < clip_left || dx >= clip_right || dy < clip_top || dy >= clip_bottom || pixels[i] == 0) continue;
            unsigned char& d = dest[static_cast<size_t>(dy * dest_width + dx)];
            if (shade)
                d = table[d];
            else
                d = remapped[i] ? table[pixels[i]] : pixels[i];
        }
}

}  // namespace rle_test
