// SPDX-License-Identifier: Zlib
// sprite_to_pcx [PALETTE SPRITE [OUTPUT]]: draws one frame of a sprite into
// an off-screen bitmap and saves it as a PCX file with the sprite's palette.
// Shows: loading a palettestuff file and a sprite, Bitmap_DrawRlePixmap with
// the library's identity remap table (the frame's colours as stored), and
// PCX_SaveBitmap. Without arguments it draws the demo robot (demo.pal,
// demo.spr from the data directory) into sprite.pcx.
#include <cstdio>
#include <string>

#include "data_file.h"
#include "lib/graph/graph.h"
#include "lib/palette/palette.h"
#include "lib/sprite/sprite.h"

namespace {

constexpr int kFrame = 0;
constexpr int kRotation = 1;  // the demo robot faces the viewer and the right

// The loaded palette as PCX_SaveBitmap takes it: 256 R, G, B triples, 6-bit.
void palette_of_tables(unsigned char* palette) {
    for (int c = 0; c < 256; ++c) {
        palette[3 * c] = pal_red[c];
        palette[3 * c + 1] = pal_green[c];
        palette[3 * c + 2] = pal_blue[c];
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: sprite_to_pcx [PALETTE SPRITE [OUTPUT]]\n");
        return 1;
    }
    const std::string palette_file = argc > 1 ? argv[1] : data_file("demo.pal");
    const std::string sprite_file = argc > 1 ? argv[2] : data_file("demo.spr");
    const char* output = argc > 3 ? argv[3] : "sprite.pcx";

    if (!PaletteStuff_Load(palette_file.c_str())) return 1;  // both loaders say why
    SPRITE* sprite = Sprite_Load(sprite_file.c_str(), 0, 0);
    if (!sprite) return 1;

    BITMAP picture;
    Bitmap_Init(&picture, Sprite_Width(sprite), Sprite_Height(sprite), nullptr);
    Bitmap_Clear(&picture, nullptr, nullptr, 0);
    Bitmap_DrawRlePixmap(&picture, nullptr, nullptr, 0, 0, Sprite_FrameData(sprite, kFrame, kRotation), picture.x_size,
                         picture.y_size, Graph_IdentityRemap());

    unsigned char palette[GRAPH_PALETTE_SIZE];
    palette_of_tables(palette);
    const bool written = PCX_SaveBitmap(output, &picture, palette) == 1;
    if (written)
        std::printf("sprite_to_pcx: wrote %s: frame %d, rotation %d of %s, %d x %d pixels\n", output, kFrame, kRotation,
                    sprite_file.c_str(), picture.x_size, picture.y_size);
    else
        std::fprintf(stderr, "sprite_to_pcx: cannot write %s\n", output);
    Bitmap_Done(&picture);
    Sprite_Free(sprite);
    return written ? 0 : 1;
}
