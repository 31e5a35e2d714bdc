// SPDX-License-Identifier: Zlib
// Writes PCX files for tests: any size, depth and plane count, pixels given
// one byte each, scan lines run-length coded the usual way.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PcxSpec {
    int width = 1, height = 1;
    int bits = 8, planes = 1;
    int xmin = 0, ymin = 0;
    int version = 5;
    int bytes_per_line = 0;            // 0: the smallest even count
    std::vector<uint8_t> pixels;       // width * height colour indexes
    const uint8_t* palette = nullptr;  // 768 bytes of 8-bit RGB: adds the trailer
};

inline void pcx_put_word(std::vector<uint8_t>& out, size_t at, int value) {
    out[at] = uint8_t(value & 0xFF);
    out[at + 1] = uint8_t((value >> 8) & 0xFF);
}

inline std::vector<uint8_t> pcx_header(const PcxSpec& s, int bytes_per_line) {
    std::vector<uint8_t> h(128, 0);
    h[0] = 0x0A;
    h[1] = uint8_t(s.version);
    h[2] = 1;
    h[3] = uint8_t(s.bits);
    pcx_put_word(h, 4, s.xmin);
    pcx_put_word(h, 6, s.ymin);
    pcx_put_word(h, 8, s.xmin + s.width - 1);
    pcx_put_word(h, 10, s.ymin + s.height - 1);
    h[65] = uint8_t(s.planes);
    pcx_put_word(h, 66, bytes_per_line);
    return h;
}

// One scan line of one plane: the plane's bits of every pixel, packed.
inline std::vector<uint8_t> pcx_plane_line(const PcxSpec& s, int y, int plane, int bytes_per_line) {
    std::vector<uint8_t> line(size_t(bytes_per_line), 0);
    const int mask = (1 << s.bits) - 1;
    for (int x = 0; x < s.width; ++x) {
        const int value = (s.pixels[size_t(y * s.width + x)] >> (plane * s.bits)) & mask;
        const int bit = x * s.bits;
        line[size_t(bit / 8)] |= uint8_t(value << (8 - s.bits - bit % 8));
    }
    return line;
}

inline void pcx_encode(std::vector<uint8_t>& out, const std::vector<uint8_t>& line) {
    for (size_t i = 0; i < line.size();) {
        size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
        if (run > 1 || (line[i] & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
}

inline std::vector<uint8_t> pcx_file(const PcxSpec& s) {
    const int min_line = (s.width * s.bits + 7) / 8;
    const int bpl = s.bytes_per_line ? s.bytes_per_line : min_line + (min_line & 1);
    std::vector<uint8_t> out = pcx_header(s, bpl);
    for (int y = 0; y < s.height; ++y)
        for (int plane = 0; plane < s.planes; ++plane) pcx_encode(out, pcx_plane_line(s, y, plane, bpl));
    if (s.palette) {
        out.push_back(0x0C);
        out.insert(out.end(), s.palette, s.palette + 768);
    }
    return out;
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Pixels (x * a + y * b) mod m: a pattern that shows misplaced rows and columns.
inline std::vector<uint8_t> pcx_pattern(int width, int height, int modulus) {
    std::vector<uint8_t> p(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p[size_t(y * width + x)] = uint8_t((x * 7 + y * 3 + 1) % modulus);
    return p;
}
