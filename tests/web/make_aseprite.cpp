// SPDX-License-Identifier: Zlib
// Writes the browser test's Aseprite file with the tools tests' writer: an
// RGBA sprite of 4 frames, a 24 x 20 cel of stripes each, clear outside a
// diamond that grows from frame to frame.
// Usage: make_aseprite OUT.aseprite
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/tools/aseprite_writer.h"

namespace {

constexpr int kWidth = 24, kHeight = 20, kFrames = 4;

std::vector<uint8_t> stripes(int frame) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = std::abs(2 * x - kWidth) + std::abs(2 * y - kHeight) < kWidth + frame * 2;
            const uint8_t shade = static_cast<uint8_t>(((x + y + frame * 3) / 3 % 2) ? 220 : 60);
            rgba.insert(rgba.end(), {shade, static_cast<uint8_t>(frame * 60), static_cast<uint8_t>(255 - shade),
                                     static_cast<uint8_t>(inside ? 255 : 0)});
        }
    return rgba;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    tools_test::AseDocument document;
    document.width = kWidth, document.height = kHeight;
    document.layers = {{"stripes"}};
    for (int f = 0; f < kFrames; ++f) {
        tools_test::AseCel cel;
        cel.width = kWidth, cel.height = kHeight, cel.pixels = stripes(f);
        document.frames.push_back({cel});
    }
    const std::vector<uint8_t> bytes = tools_test::aseprite_file(document);
    FILE* out = std::fopen(argv[1], "wb");
    const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return out && std::fclose(out) == 0 && written ? 0 : 1;
}
