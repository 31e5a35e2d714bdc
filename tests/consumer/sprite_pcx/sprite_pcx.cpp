// SPDX-License-Identifier: Zlib
// sprite_pcx DEMO_SPR OUT_PCX: draws the first frame of the demo sprite into
// a kit virtual buffer, writes the buffer as a PCX file and reads it back.
// Ends with status 0 when the file holds the buffer's pixels, the sprite drew
// inside its box and nothing outside it.
#include <cstdio>
#include <vector>

#include "kit/kit.h"
#include "lib/graph/graph.h"
#include "lib/sprite/sprite.h"
#include "lib/vid/vid.h"

namespace {

constexpr int kMargin = 8;
constexpr unsigned char kBackground = 0xFE;

// Remapped runs keep their colours; the table must start on a 256-byte boundary.
struct alignas(256) IdentityTable {
    unsigned char colour[256];
};

IdentityTable identity_table() {
    IdentityTable table;
    for (int i = 0; i < 256; ++i) table.colour[i] = static_cast<unsigned char>(i);
    return table;
}

bool fail(const char* what) {
    std::fprintf(stderr, "sprite_pcx: %s\n", what);
    return false;
}

// The pixels outside the sprite's box are all background, and some inside are not.
bool drawn_in_box(const std::vector<unsigned char>& pixels, int width, int sprite_width, int sprite_height) {
    int inside = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        const bool in_box = x >= kMargin && x < kMargin + sprite_width && y >= kMargin && y < kMargin + sprite_height;
        if (!in_box && pixels[i] != kBackground) return fail("a pixel outside the sprite's box changed");
        if (in_box && pixels[i] != kBackground) ++inside;
    }
    return inside > 0 || fail("the sprite drew nothing");
}

bool same_after_round_trip(const char* path, std::vector<unsigned char>& pixels, int width, int height) {
    BITMAP bitmap;
    Bitmap_Init(&bitmap, width, height, pixels.data());
    std::vector<unsigned char> palette(GRAPH_PALETTE_SIZE);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<unsigned char>(i / 3 % 64);
    if (!PCX_SaveBitmap(path, &bitmap, palette.data())) return fail("cannot write the PCX file");
    int read_width = 0, read_height = 0;
    if (!PCX_GetSize(path, &read_width, &read_height) || read_width != width || read_height != height)
        return fail("the PCX file has the wrong size");
    std::vector<unsigned char> read(pixels.size());
    BITMAP read_bitmap;
    Bitmap_Init(&read_bitmap, width, height, read.data());
    if (!PCX_LoadBitmap(path, &read_bitmap)) return fail("cannot read the PCX file back");
    return read == pixels || fail("the PCX file's pixels differ from the buffer's");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sprite_pcx demo.spr out.pcx\n");
        return 2;
    }
    kit_init_protected_mode();
    kit_init_virtual_buffers();
    SPRITE* robot = Sprite_Load(argv[1], 0, 0);
    if (!robot) return 1;
    const int sprite_width = Sprite_Width(robot), sprite_height = Sprite_Height(robot);
    const int width = sprite_width + 2 * kMargin, height = sprite_height + 2 * kMargin;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height, kBackground);

    const int buffer = kit_define_virtual_buffer(pixels.data(), width, height);
    kit_open_virtual_buffer(buffer);
    kit_move_to(kMargin, kMargin + sprite_height - 1);  // the frame's lower-left pixel
    static const IdentityTable identity = identity_table();
    const int drawn = Vid_DrawRleFrame(Sprite_FrameData(robot, 0, 0), sprite_width, sprite_height, identity.colour);
    kit_release_virtual_buffer(buffer);
    Sprite_Free(robot);

    const bool ok = (drawn == 0 || fail("Vid_DrawRleFrame drew nothing")) &&
                    drawn_in_box(pixels, width, sprite_width, sprite_height) &&
                    same_after_round_trip(argv[2], pixels, width, height);
    if (!ok) return 1;
    std::printf("sprite_pcx: wrote %s (%d x %d)\n", argv[2], width, height);
    return 0;
}
