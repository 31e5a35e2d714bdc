// SPDX-License-Identifier: Zlib
// The tile and light rows: Tile_Blend4, Tile_Light24 and the gradient blits
// beside plain one-pixel-at-a-time loops of the same arithmetic, which also
// give the pictures they are checked against.
#include <cstring>
#include <random>

#include "bench/light/light_reference.h"
#include "bench/peers/paths.h"
#include "lib/light/light.h"
#include "lib/palette/palette.h"

namespace peers {

namespace {

// Both corner sets stay within 0 to 127. They are handed on as bare pointers that the catalogue's
// functions keep, so the arrays must live as long as the catalogue does.
constexpr uint8_t kMixedCorners[8] = {10, 100, 90, 30, 5, 60, 127, 0};
constexpr uint8_t kEqualCorners[8] = {50, 60, 50, 60, 50, 60, 50, 60};
constexpr int kA = 8 * 256, kB = 40 * 256, kC = 64 * 256, kD = 20 * 256;  // gradient corner levels
constexpr int kGradientTop = 100, kGradientLeft = 200;                    // where the blocks land on the screen

// The buffers both sides of a row work on. textures holds four tiles back to back; tile is
// overwritten by the runs, while tile_start keeps the bytes it is reset from.
struct Fixture {
    std::vector<uint8_t> weights = std::vector<uint8_t>(4 * TILE_PIXELS);
    std::vector<uint8_t> textures = std::vector<uint8_t>(4 * TILE_PIXELS);
    std::vector<uint8_t> tile_start = std::vector<uint8_t>(TILE_PIXELS);
    std::vector<uint8_t> tile = std::vector<uint8_t>(TILE_PIXELS);
    std::vector<uint8_t> block = std::vector<uint8_t>(32 * 32);
    Fixture() {
        // A fixed seed gives the same bytes on every run. All four buffers draw from this one
        // generator, so reordering the loops changes the data.
        std::mt19937 rng(1);
        for (int i = 0; i < 4 * TILE_PIXELS; ++i)
            weights[size_t(i)] = uint8_t(rng() % 64), textures[size_t(i)] = uint8_t(rng());
        for (auto& v : tile_start) v = uint8_t(rng());
        for (auto& v : block) v = uint8_t(rng());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The palette tables the routines read, the same every time.
void fill_tables() {
    // Reseeded on each call, because the setup runs again before every check and every timing and
    // must leave the same tables.
    std::mt19937 rng(2);
    for (auto& v : rgb_to_index) v = uint8_t(rng());
    for (auto& v : light_rgb) v = uint32_t(rng());
    for (auto& row : shade_table)
        for (auto& v : row) v = uint8_t(rng());
    BuildLightHelpers();
    // Builds the fixture now, so that its allocation and filling do not fall into the first timed
    // call.
    fixture();
}

// Row 100, column 200: byte 100 * 640 + 200 = 64200 of the slot's screen.
uint8_t* gradient_at(int slot) { return screen(slot) + size_t(kGradientTop) * kScreenW + kGradientLeft; }

// Runs ours and the plain loop from the same start; "" when they agree.
// output: where both wrote, of size bytes; start resets the input.
std::string same_output(const std::function<void()>& ours, const std::function<void()>& plain,
                        const std::function<void()>& start, const std::function<std::vector<uint8_t>()>& output) {
    start();
    ours();
    // A copy, since the plain loop is about to write over the same memory.
    const std::vector<uint8_t> a = output();
    start();
    plain();
    const std::vector<uint8_t> b = output();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "byte " + std::to_string(i) + " is " + std::to_string(a[i]) + ", the plain loop gives " +
                   std::to_string(b[i]);
    return "";
}

void add_row(Catalogue& c, const std::string& routine, std::function<void(int)> ours, std::function<void(int)> plain,
             std::function<void()> start, std::function<std::vector<uint8_t>()> output, int bytes) {
    // Captured by value: the check runs long after add_row has returned. It uses slot 0 only, the
    // slot gradient_output reads, while timing goes through all slots.
    auto check = [=] { return same_output([=] { ours(0); }, [=] { plain(0); }, start, output); };
    Row row{routine};
    row.paths[kOurs] = c.add(routine, Path{fill_tables, ours, check});
    row.paths[kPlain] = c.add(routine + " plain loop", Path{fill_tables, plain, check});
    // Shared by all the rows here, so bytes may be at most 1024, which the 32 x 32 gradients use
    // in full.
    static std::vector<uint8_t> from(1024), to(1024);
    // The name carries only the size, so rows of equal size share one path: the second gradient
    // row's add keeps the first one's entry.
    row.paths[kLimit] = c.add(
        "memcpy " + std::to_string(bytes) + " bytes",
        Path{{}, [bytes](int) { limit_copy(to.data(), from.data(), size_t(bytes)); }, [] { return std::string(); }});
    // Met when the plain loop takes at least twice our time, for example 300 ns against 150.
    row.goals = {{kFasterThan, 2, kPlain}};
    c.rows.push_back(row);
}

std::vector<uint8_t> tile_output() { return fixture().tile; }
// Only the check resets the tile; a timed call starts from what the previous one left.
void reset_tile() { fixture().tile = fixture().tile_start; }
// Packs the block's rows together, so a reported byte 70 is row 2, column 6.
std::vector<uint8_t> gradient_output() {
    std::vector<uint8_t> out;
    for (int y = 0; y < 32; ++y)
        out.insert(out.end(), gradient_at(0) + y * kScreenW, gradient_at(0) + y * kScreenW + 32);
    return out;
}
// Without this, a pixel the second routine failed to write would still show the first one's
// result.
void clear_gradient() {
    for (int y = 0; y < 32; ++y) std::memset(gradient_at(0) + y * kScreenW, 0, 32);
}

void add_light24_row(Catalogue& c, const char* routine, const uint8_t* corners) {
    add_row(
        c, routine, [corners](int) { Tile_Light24(corners, fixture().tile.data()); },
        [corners](int) { light_reference::light24(corners, fixture().tile.data()); }, reset_tile, tile_output,
        TILE_PIXELS);
}

void add_gradient_row(Catalogue& c, const char* routine, bool anti) {
    add_row(
        c, routine,
        [anti](int slot) {
            (anti ? Light_Gradient32Anti : Light_Gradient32)(gradient_at(slot), kScreenW, fixture().block.data(), kA,
                                                             kB, kC, kD);
        },
        [anti](int slot) {
            light_reference::gradient32(anti, gradient_at(slot), kScreenW, fixture().block.data(), kA, kB, kC, kD);
        },
        clear_gradient, gradient_output, 32 * 32);
}

}  // namespace

void add_light_rows(Catalogue& c) {
    add_row(
        c, "Tile_Blend4",
        [](int) {
            // The slot is ignored, as tiles are not drawn on the screen. Our routine takes the
            // four textures as separate pointers, the plain loop only the start of the first.
            Fixture& f = fixture();
            const uint8_t* t = f.textures.data();
            Tile_Blend4(f.tile.data(), TILE_SIZE, f.weights.data(), t, t + TILE_PIXELS, t + 2 * TILE_PIXELS,
                        t + 3 * TILE_PIXELS);
        },
        [](int) {
            light_reference::blend4(fixture().tile.data(), fixture().weights.data(), fixture().textures.data());
        },
        reset_tile, tile_output, TILE_PIXELS);
    add_light24_row(c, "Tile_Light24 mixed corners", kMixedCorners);
    add_light24_row(c, "Tile_Light24 equal corners", kEqualCorners);
    add_gradient_row(c, "Light_Gradient32", false);
    add_gradient_row(c, "Light_Gradient32Anti", true);
}

}  // namespace peers
