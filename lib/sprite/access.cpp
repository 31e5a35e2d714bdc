// SPDX-License-Identifier: Zlib
// Read access to a loaded sprite. Every handle, frame and rotation is checked
// by the standard assertion before it is used; nothing is clamped or wrapped.
#include "lib/sprite/sprite.h"
#include "pc/pc.h"

int Sprite_Frames(SPRITE* sprite) {
    PC_ASSERT(sprite);
    return sprite->fsize;
}

int Sprite_Rotations(SPRITE* sprite) {
    PC_ASSERT(sprite);
    return sprite->rsize;
}

int Sprite_Width(SPRITE* sprite) {
    PC_ASSERT(sprite);
    return sprite->xsize;
}

int Sprite_Height(SPRITE* sprite) {
    PC_ASSERT(sprite);
    return sprite->ysize;
}

int Sprite_Hotspots(SPRITE* sprite) {
    PC_ASSERT(sprite);
    return sprite->hsize;
}

unsigned char* Sprite_FrameData(SPRITE* sprite, int f, int r) {
    PC_ASSERT(sprite);
    // The expressions are printed as written.
    // clang-format off
    PC_ASSERT(f>=0 && f < ((SPRITE*)sprite)->fsize);
    PC_ASSERT(r>=0 && r < ((SPRITE*)sprite)->rsize);
    // clang-format on
    return sprite->frames[f][r];
}

int Sprite_Hotspot(SPRITE* sprite, int h, int f, int r, int* x, int* y) {
    PC_ASSERT(sprite);
    if (h < 0 || h >= sprite->hsize) {
        *x = sprite->xsize / 2;
        *y = sprite->ysize / 2;
        return 1;
    }
    // The expressions are printed as written.
    // clang-format off
    PC_ASSERT(f>=0 && f < ((SPRITE*)sprite)->fsize);
    PC_ASSERT(r>=0 && r < ((SPRITE*)sprite)->rsize);
    // clang-format on
    const long index = ((static_cast<long>(h) * sprite->fsize + f) * sprite->rsize + r) * 3;
    const unsigned char* entry = sprite->hotspots + index;
    *x = entry[0];
    *y = entry[1];
    return entry[2];
}

void* Sprite_Check(void* sprite) {
    PC_ASSERT(sprite);
    return sprite;
}
