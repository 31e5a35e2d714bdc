// SPDX-License-Identifier: Zlib
// mkfont FILE: writes the kit font file "font.fgf" from the kit's built-in
// 8x16 character set: one byte per glyph row (a = 1), 16 rows (b = 16),
// every glyph 8 pixels wide and 16 high, characters 32 to 127.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/kit.h"

namespace {

constexpr int kFirst = 32;
constexpr int kGlyphs = 96;
constexpr uint8_t kRowBytes = 1;
constexpr uint8_t kRows = 16;

std::vector<uint8_t> font_file() {
    std::vector<uint8_t> out{kRowBytes, kRows};
    out.insert(out.end(), kGlyphs, uint8_t(8));
    out.insert(out.end(), kGlyphs, kRows);
    for (int c = kFirst; c < kFirst + kGlyphs; ++c) {
        const uint8_t* glyph = kit_get_glyph8x16(static_cast<unsigned char>(c));
        out.insert(out.end(), glyph, glyph + kRows);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkfont FILE\n");
        return 1;
    }
    const std::vector<uint8_t> data = font_file();
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "mkfont: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
