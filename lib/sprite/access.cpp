// Read access to a loaded sprite. Every handle, frame and rotation is checked
// by the standard assertion before it is used; nothing is clamped or wrapped.
#include <cstdio>
#include <cstdlib>

#include "lib/sprite/sprite.h"
#include "lib/sprite/sprite_assert.h"

void Sprite_AssertFailed(const char* expression, const char* module, int line) {
    std::fflush(stdout);
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, module, line);
    std::fflush(stderr);
    std::abort();
}

int Sprite_Frames(SPRITE* sprite) {
    SPRITE_ASSERT(sprite);
    return sprite->fsize;
}

int Sprite_Rotations(SPRITE* sprite) {
    SPRITE_ASSERT(sprite);
    return sprite->rsize;
}

int Sprite_Width(SPRITE* sprite) {
    SPRITE_ASSERT(sprite);
    return sprite->xsize;
}

int Sprite_Height(SPRITE* sprite) {
    SPRITE_ASSERT(sprite);
    return sprite->ysize;
}

int Sprite_Hotspots(SPRITE* sprite) {
    SPRITE_ASSERT(sprite);
    return sprite->hsize;
}

unsigned char* Sprite_FrameData(SPRITE* sprite, int f, int r) {
    SPRITE_ASSERT(sprite);
    // The expressions are printed as written.
    // clang-format off
    SPRITE_ASSERT(f>=0 && f < ((SPRITE*)sprite)->fsize);
    SPRITE_ASSERT(r>=0 && r < ((SPRITE*)sprite)->rsize);
    // clang-format on
    return sprite->frames[f][r];
}

int Sprite_Hotspot(SPRITE* sprite, int h, int f, int r, int* x, int* y) {
    SPRITE_ASSERT(sprite);
    if (h < 0 || h >= sprite->hsize) {
        *x = sprite->xsize / 2;
        *y = sprite->ysize / 2;
        return 1;
    }
    // The expressions are printed as written.
    // clang-format off
    SPRITE_ASSERT(f>=0 && f < ((SPRITE*)sprite)->fsize);
    SPRITE_ASSERT(r>=0 && r < ((SPRITE*)sprite)->rsize);
    // clang-format on
    const long index = ((static_cast<long>(h) * sprite->fsize + f) * sprite->rsize + r) * 3;
    const unsigned char* entry = sprite->hotspots + index;
    *x = entry[0];
    *y = entry[1];
    return entry[2];
}

void* Sprite_Check(void* sprite) {
    SPRITE_ASSERT(sprite);
    return sprite;
}
