// SPDX-License-Identifier: Zlib
// The destination memory, the content (generated sprites and the demo
// sprite's images), its statistics and the reference pictures of the
// side-by-side benchmark.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bench/peers/peers.h"
#include "lib/blit/blit.h"
#include "lib/sprite/sprite.h"
#include "tools/datagen/spritefile/sprite_encoder.h"

namespace peers {

namespace {

// Makes the pictures, the memory and the expected results for the comparison. Sprites are
// generated from fixed seeds as raw pixels, recoloured through the remap table and encoded in
// strips; compositing one over the background gives the screen a drawer should produce, and a
// comparison reports the first pixel that differs. The arena, background, table and sprites are
// function-local statics built on first use, so no setup call is needed.
constexpr size_t kPage = 4096;
// 0, 512, ... 3584 modulo 4 KiB: every slot's rows start on a 64-byte line,
// as any surface's own memory would, so that no drawer pays for alignment.
constexpr size_t kSlotStep = kPage / kSlots;
// decode_block reads each row's offset from two bytes, so a row starting beyond 65535 could not be
// addressed.
constexpr int kMaxBlockBytes = 65535;  // the row offsets are 16-bit
// A 640 x 480 sprite has about 184,000 opaque pixels at 60 %, too many for one block; 120 rows
// hold about 46,000, plus the codes.
constexpr int kMaxStripRows = 120;

uint8_t* arena() {
    // aligned_alloc wants a multiple of the alignment, hence the rounding up to whole pages. The
    // memory is kept until the program ends, as drawers hold pointers into it.
    static uint8_t* memory = static_cast<uint8_t*>(
        std::aligned_alloc(kPage, (kSlots * kSlotStep + kScreenBytes + kPage - 1) / kPage * kPage));
    return memory;
}

constexpr uint8_t kEndOfRow = 0x80;

struct RowEnd {
    const uint8_t* next;  // the byte after the row's last
    bool tail;            // the row ends in an end-of-row code
};

// Calls run(x, n, remapped, pixels) for each run of row y of a block, n its
// pixel count (0 for a run that only carries a long gap).
template <class Run>
RowEnd walk_row(const uint8_t* block, int y, int width, Run&& run) {
    const uint8_t* p = block + (block[2 * y] | block[2 * y + 1] << 8);
    for (int x = 0; x < width;) {
        x += *p++;
        if (x >= width) break;
        if (*p == kEndOfRow) return {p + 1, true};
        const int n = *p & 0x7F;
        run(x, n, (*p & 0x80) != 0, p + 1);
        p += 1 + n;
        x += n;
    }
    return {p, false};
}

size_t block_bytes(const uint8_t* block, int width, int height) {
    size_t bytes = size_t(2) * height;
    for (int y = 0; y < height; ++y)
        bytes = std::max(bytes, size_t(walk_row(block, y, width, [](int, int, bool, const uint8_t*) {}).next - block));
    return bytes;
}

// A length of a run or gap: half short (1..short_max), half long.
int mixed_length(std::mt19937& rng, int short_max, int long_min, int long_max) {
    // Short and long are equally likely, so a gap averages (2.5 + 19) / 2 = 10.75 and a run (2.5 +
    // 32) / 2 = 17.25. The result is at least 1, which keeps the caller's loop moving.
    if (rng() % 2) return 1 + int(rng() % unsigned(short_max));
    return long_min + int(rng() % unsigned(long_max - long_min + 1));
}

// Pixel values as the sprite encoder takes them, rows from first_row.
std::vector<int> encoder_pixels(const std::vector<uint8_t>& raw, const std::vector<bool>& remapped, int width,
                                int first_row, int rows, bool all_remapped) {
    std::vector<int> out(size_t(width) * rows);
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t at = size_t(first_row) * width + i;
        // Tested before the remap flag, so a transparent pixel stays unflagged even when
        // all_remapped is set.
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
        // Stops the program rather than time a sprite whose row offsets have wrapped.
        if (strips.back().size() > size_t(kMaxBlockBytes)) std::abort();
    }
    return strips;
}

// Gives every block of the sprite a run table, as the sprite loader gives
// the blocks it loads; the content lives as long as the program.
void add_run_tables(const Sprite& s) {
    for (const auto* strips : {&s.mixed_strips, &s.lit_strips})
        for (size_t k = 0; k < strips->size(); ++k) {
            const int rows = std::min(s.strip_rows, s.height - int(k) * s.strip_rows);
            const uint8_t* block = (*strips)[k].data();
            Blit_AddRunTable(
                Blit_PrepareRunTable(std::malloc(Blit_RunTableBytes(block, s.width, rows)), block, s.width, rows));
        }
}

// The other pictures and the blocks of a sprite whose raw colours are set.
void finish(Sprite& s, const std::vector<bool>& remapped) {
    s.strip_rows = s.height <= 256 ? s.height : kMaxStripRows;
    s.shown = s.raw;
    s.lit = s.raw;
    for (size_t i = 0; i < s.raw.size(); ++i) {
        s.lit[i] = table()[s.raw[i]];
        if (remapped[i]) s.shown[i] = s.lit[i];
    }
    s.mixed_strips = encode_strips(s, remapped, false);
    s.lit_strips = encode_strips(s, remapped, true);
}

// Pixels x0..x0+n-1 of row y: random colours, remapped or not.
void put_run(Sprite& s, std::vector<bool>& remapped, std::mt19937& rng, int y, int x0, int n, bool through_table) {
    for (int x = x0; x < x0 + n; ++x) {
        const size_t at = size_t(y) * s.width + x;
        s.raw[at] = uint8_t(1 + rng() % 255);
        remapped[at] = through_table;
    }
}

Sprite blank_sprite(int width, int height, std::vector<bool>& remapped) {
    Sprite s;
    s.width = width;
    s.height = height;
    s.raw.assign(size_t(width) * height, 0);
    remapped.assign(s.raw.size(), false);
    return s;
}

Sprite make_dense_sprite(int width, int height, unsigned seed) {
    std::vector<bool> remapped;
    Sprite s = blank_sprite(width, height, remapped);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        int x = mixed_length(rng, 4, 8, 30);  // gaps average about 11, runs about 17: 60 % opaque
        while (x < width) {
            const int run = std::min(mixed_length(rng, 4, 8, 56), width - x);
            put_run(s, remapped, rng, y, x, run, rng() % 3 == 0);
            x += run + mixed_length(rng, 4, 8, 30);
        }
    }
    finish(s, remapped);
    return s;
}

// Rows like the demo sprite's: a fifth of them empty, the others one
// stretch of opaque pixels or (three in ten) two, each stretch one run or
// (half of them) a plain and a remapped run side by side, transparency
// before, between and after. That gives 1.56 runs a row, a third of them
// touching the previous one; runs averaging m = 4/25 of the width (evenly
// spread over 1 .. 2m - 1, or as far as a code's 127 pixels allow) make it
// 25 % opaque.
constexpr int kMaxRun = 127;

struct RobotRow {
    std::vector<int> runs;   // lengths, stretch after stretch
    std::vector<bool> join;  // run i touches run i - 1
};

RobotRow robot_row(std::mt19937& rng, int width) {
    const int mean = std::max(1, width * 4 / 25);
    const int spread = std::min(mean - 1, kMaxRun - mean);
    for (;;) {
        RobotRow row;
        const int stretches = rng() % 10 < 3 ? 2 : 1;
        int opaque = 0;
        for (int k = 0; k < stretches; ++k)
            for (int part = 0, parts = rng() % 2 ? 2 : 1; part < parts; ++part) {
                row.runs.push_back(mean - spread + int(rng() % unsigned(2 * spread + 1)));
                row.join.push_back(part == 1);
                opaque += row.runs.back();
            }
        if (opaque + stretches <= width) return row;  // room for the gaps between and the tail
    }
}

Sprite make_robot_like_sprite(int width, int height, unsigned seed) {
    std::vector<bool> remapped;
    Sprite s = blank_sprite(width, height, remapped);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        if (rng() % 5 == 0) continue;
        const RobotRow row = robot_row(rng, width);
        const int stretches = int(std::count(row.join.begin(), row.join.end(), false));
        int spare = width;
        for (int run : row.runs) spare -= run;
        // The spare transparency cut at random into a leading gap (maybe
        // empty), the gaps between stretches and the tail (at least 1 each).
        std::vector<int> cuts{0, spare - stretches};
        for (int k = 0; k < stretches; ++k) cuts.push_back(int(rng() % unsigned(spare - stretches + 1)));
        std::sort(cuts.begin(), cuts.end());
        int x = 0, stretch = 0;
        bool plain_first = true;
        for (size_t i = 0; i < row.runs.size(); ++i) {
            if (!row.join[i]) {
                x += cuts[size_t(stretch) + 1] - cuts[size_t(stretch)] + (stretch > 0);
                ++stretch;
                plain_first = rng() % 2 == 0;
            }
            const bool alone = i + 1 == row.runs.size() || !row.join[i + 1];
            const bool through_table = row.join[i] ? plain_first : alone ? rng() % 3 == 0 : !plain_first;
            put_run(s, remapped, rng, y, x, row.runs[i], through_table);
            x += row.runs[i];
        }
    }
    finish(s, remapped);
    return s;
}

}  // namespace

// Slots overlap: each starts 512 bytes after the one before in the same arena, so drawing in one
// overwrites the others' pictures.
uint8_t* screen(int slot) { return arena() + size_t(slot) * kSlotStep; }

const std::vector<uint8_t>& background() {
    static const std::vector<uint8_t> picture = [] {
        std::vector<uint8_t> p(kScreenBytes);
        // Values run from 1 to 250, never 0. At (1, 1), i is 641: 4487 + 3 = 4490, which is 240
        // modulo 250, so the pixel is 241.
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

const Sprite& sprite(SpriteSize size, Generated kind) {
    static const Sprite dense[kSizes] = {make_dense_sprite(96, 96, 1), make_dense_sprite(256, 256, 2),
                                         make_dense_sprite(kScreenW, kScreenH, 3)};
    static const Sprite robot_like[kSizes] = {make_robot_like_sprite(96, 96, 4), make_robot_like_sprite(256, 256, 5),
                                              make_robot_like_sprite(kScreenW, kScreenH, 6)};
    static const bool tables = [] {
        for (int k = 0; k < kSizes; ++k) add_run_tables(dense[k]), add_run_tables(robot_like[k]);
        return true;
    }();
    (void)tables;
    return kind == kDense ? dense[size] : robot_like[size];
}

const char* size_name(SpriteSize size) {
    static const char* const names[kSizes] = {"96x96", "256x256", "640x480"};
    return names[size];
}

const uint8_t* table() {
    alignas(256) static uint8_t remap[256];
    static const bool filled = [] {
        // 37 and 255 share no factor, so colours 1..255 map one to one onto 1..255 (1 becomes 49).
        // Entry 0 keeps its static zero.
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
    // Centred: a 96 x 96 sprite lands at (272, 192). Clipping replaces one coordinate, here with
    // -32, and leaves the other centred.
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
            // With opaque set, zeros are written as well, as a plain memcpy would do.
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
    for (int y = 0; y < height; ++y)
        walk_row(block, y, width, [&](int x, int n, bool through_table, const uint8_t* pixels) {
            for (int i = 0; i < n && x + i < width; ++i) {
                const size_t at = size_t(y) * width + x + i;
                out[at] = through_table ? remap[pixels[i]] : pixels[i];
                if (remapped) (*remapped)[at] = through_table;
            }
        });
    return out;
}

std::string data_file(const char* name) { return std::string(MORVIT_BUILD_DATA_DIR) + "/" + name; }

const std::vector<Sprite>& demo_images() {
    static const std::vector<Sprite> images = [] {
        SPRITE* file = Sprite_Load(data_file("demo.spr").c_str(), 0, 0);
        if (!file) {
            std::fprintf(stderr, "peers_bench: %s missing (build the demo_files target)\n",
                         data_file("demo.spr").c_str());
            std::exit(1);
        }
        uint8_t identity[256];
        for (int c = 0; c < 256; ++c) identity[c] = uint8_t(c);
        std::vector<Sprite> out;
        for (int f = 0; f < Sprite_Frames(file); ++f)
            for (int r = 0; r < Sprite_Rotations(file); ++r) {
                const uint8_t* block = Sprite_FrameData(file, f, r);
                Sprite s;
                s.width = Sprite_Width(file);
                s.height = Sprite_Height(file);
                std::vector<bool> remapped;
                s.raw = decode_block(block, s.width, s.height, identity, &remapped);
                finish(s, remapped);
                s.mixed_strips = {std::vector<uint8_t>(block, block + block_bytes(block, s.width, s.height))};
                out.push_back(std::move(s));
            }
        Sprite_Free(file);
        for (const Sprite& s : out) add_run_tables(s);
        return out;
    }();
    return images;
}

ContentStats content_stats(const std::vector<const Sprite*>& sprites) {
    double pixels = 0, opaque = 0, runs = 0, rows = 0, touching = 0, tails = 0;
    for (const Sprite* s : sprites) {
        pixels += double(s->width) * s->height;
        for (size_t k = 0; k < s->mixed_strips.size(); ++k) {
            const int height = std::min(s->strip_rows, s->height - int(k) * s->strip_rows);
            for (int y = 0; y < height; ++y) {
                int end = -1;  // where the row's previous run ends
                const RowEnd row_end =
                    walk_row(s->mixed_strips[k].data(), y, s->width, [&](int x, int n, bool, const uint8_t*) {
                        if (n == 0) return;
                        opaque += n;
                        runs += 1;
                        touching += x == end;
                        end = x + n;
                    });
                rows += 1;
                tails += row_end.tail;
            }
        }
    }
    ContentStats stats;
    stats.opaque = opaque / pixels;
    stats.runs_per_row = runs / rows;
    stats.run_length = opaque / runs;
    stats.touching = touching / runs;
    stats.tails = tails / rows;
    return stats;
}

}  // namespace peers
