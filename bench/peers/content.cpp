// SPDX-License-Identifier: Zlib
// The destination memory, the generated sprites and the reference pictures
// of the side-by-side benchmark.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bench/peers/peers.h"
#include "tools/datagen/spritefile/sprite_encoder.h"

namespace peers {

namespace {

constexpr size_t kPage = 4096;
// 0, 512, ... 3584 modulo 4 KiB: every slot's rows start on a 64-byte line,
// as any surface's own memory would, so that no drawer pays for alignment.
constexpr size_t kSlotStep = kPage / kSlots;
constexpr int kMaxBlockBytes = 65535;  // the row offsets are 16-bit
constexpr int kMaxStripRows = 120;

uint8_t* arena() {
    static uint8_t* memory = static_cast<uint8_t*>(
        std::aligned_alloc(kPage, (kSlots * kSlotStep + kScreenBytes + kPage - 1) / kPage * kPage));
    return memory;
}

// A length of a run or gap: half short (1..short_max), half long.
int mixed_length(std::mt19937& rng, int short_max, int long_min, int long_max) {
    if (rng() % 2) return 1 + int(rng() % unsigned(short_max));
    return long_min + int(rng() % unsigned(long_max - long_min + 1));
}

// Pixel values as the sprite encoder takes them, rows from first_row.
std::vector<int> encoder_pixels(const std::vector<uint8_t>& raw, const std::vector<bool>& remapped, int width,
                                int first_row, int rows, bool all_remapped) {
    std::vector<int> out(size_t(width) * rows);
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t at = size_t(first_row) * width + i;
        if (raw[at] == 0)
            out[i] = SPRITE_PIXEL_TRANSPARENT;
        else
            out[i] = raw[at] | (all_remapped || remapped[at] ? SPRITE_PIXEL_REMAPPED : 0);
    }
    return out;
}

std::vector<std::vector<uint8_t>> encode_strips(const Sprite& s, const std::vector<bool>& remapped, bool all) {
    std::vector<std::vector<uint8_t>> strips;
    for (int row = 0; row < s.height; row += s.strip_rows) {
        const int rows = std::min(s.strip_rows, s.height - row);
        strips.push_back(
            SpriteEncoder_EncodeImage(encoder_pixels(s.raw, remapped, s.width, row, rows, all), s.width, rows));
        if (strips.back().size() > size_t(kMaxBlockBytes)) std::abort();
    }
    return strips;
}

Sprite make_sprite(int width, int height, unsigned seed) {
    Sprite s;
    s.width = width;
    s.height = height;
    s.strip_rows = height <= 256 ? height : kMaxStripRows;
    const size_t pixels = size_t(width) * height;
    s.raw.assign(pixels, 0);
    std::vector<bool> remapped(pixels);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        int x = mixed_length(rng, 4, 8, 30);  // gaps average about 11, runs about 17: 60 % opaque
        while (x < width) {
            const int run = mixed_length(rng, 4, 8, 56);
            const bool through_table = rng() % 3 == 0;
            for (int i = 0; i < run && x < width; ++i, ++x) {
                const size_t at = size_t(y) * width + x;
                s.raw[at] = uint8_t(1 + rng() % 255);
                remapped[at] = through_table;
            }
            x += mixed_length(rng, 4, 8, 30);
        }
    }
    s.shown = s.raw;
    s.lit = s.raw;
    for (size_t i = 0; i < pixels; ++i) {
        s.lit[i] = table()[s.raw[i]];
        if (remapped[i]) s.shown[i] = s.lit[i];
    }
    s.mixed_strips = encode_strips(s, remapped, false);
    s.lit_strips = encode_strips(s, remapped, true);
    return s;
}

}  // namespace

uint8_t* screen(int slot) { return arena() + size_t(slot) * kSlotStep; }

const std::vector<uint8_t>& background() {
    static const std::vector<uint8_t> picture = [] {
        std::vector<uint8_t> p(kScreenBytes);
        for (int i = 0; i < kScreenBytes; ++i) p[size_t(i)] = uint8_t(1 + (i * 7 + i / kScreenW * 3) % 250);
        return p;
    }();
    return picture;
}

void fill_background(uint8_t* screen_memory) { std::memcpy(screen_memory, background().data(), kScreenBytes); }

std::string compare(const uint8_t* screen_memory, const std::vector<uint8_t>& expected) {
    for (int i = 0; i < kScreenBytes; ++i)
        if (screen_memory[i] != expected[size_t(i)])
            return "pixel (" + std::to_string(i % kScreenW) + ", " + std::to_string(i / kScreenW) + ") is " +
                   std::to_string(screen_memory[i]) + ", expected " + std::to_string(expected[size_t(i)]);
    return "";
}

const Sprite& sprite(SpriteSize size) {
    static const Sprite sprites[kSizes] = {make_sprite(96, 96, 1), make_sprite(256, 256, 2),
                                           make_sprite(kScreenW, kScreenH, 3)};
    return sprites[size];
}

const char* size_name(SpriteSize size) {
    static const char* const names[kSizes] = {"96x96", "256x256", "640x480"};
    return names[size];
}

const uint8_t* table() {
    alignas(256) static uint8_t remap[256];
    static const bool filled = [] {
        for (int c = 1; c < 256; ++c) remap[c] = uint8_t(1 + (c * 37 + 11) % 255);
        return true;
    }();
    (void)filled;
    return remap;
}

const char* clip_name(Clip clip) {
    static const char* const names[kClips] = {"", "clipped in x", "clipped in y"};
    return names[clip];
}

Place place(const Sprite& s, Clip clip) {
    Place at{(kScreenW - s.width) / 2, (kScreenH - s.height) / 2};
    if (clip == kClipX) at.x = -s.width / 3;   // the left third hidden
    if (clip == kClipY) at.y = -s.height / 3;  // the top third hidden
    return at;
}

void composite_onto(std::vector<uint8_t>& onto, const std::vector<uint8_t>& picture, int width, int height, Place at,
                    bool opaque) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = at.x + x, sy = at.y + y;
            const uint8_t p = picture[size_t(y) * width + x];
            if (sx < 0 || sx >= kScreenW || sy < 0 || sy >= kScreenH || (p == 0 && !opaque)) continue;
            onto[size_t(sy) * kScreenW + sx] = p;
        }
}

std::vector<uint8_t> composite(const std::vector<uint8_t>& picture, int width, int height, Place at, bool opaque) {
    std::vector<uint8_t> out = background();
    composite_onto(out, picture, width, height, at, opaque);
    return out;
}

std::vector<uint8_t> decode_block(const uint8_t* block, int width, int height, const uint8_t* remap,
                                  std::vector<bool>* remapped) {
    std::vector<uint8_t> out(size_t(width) * height, 0);
    if (remapped) remapped->assign(out.size(), false);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = block + (block[2 * y] | block[2 * y + 1] << 8);
        for (int x = 0; x < width;) {
            x += *p++;
            if (x >= width) break;
            const int code = *p++;
            if (code == 0x80) break;
            const int n = code & 0x7F;
            for (int i = 0; i < n && x + i < width; ++i) {
                const size_t at = size_t(y) * width + x + i;
                out[at] = (code & 0x80) ? remap[p[i]] : p[i];
                if (remapped) (*remapped)[at] = (code & 0x80) != 0;
            }
            p += n;
            x += n;
        }
    }
    return out;
}

}  // namespace peers
