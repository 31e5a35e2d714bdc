// SPDX-License-Identifier: Zlib
// Run-length sprite files ("RSPR") and the list of loaded sprites, with read
// access to a loaded sprite.
//
// A sprite is a grid of frames (animation steps) by rotations (facing
// directions); every cell is one run-length image data block of the same
// width and height (its rows are coded as lib/blit/blit.h describes under "Run-length rows").
// Sprites are shared by file name (ASCII case ignored) with a holder count.
//
// Programming errors (null handle, frame or rotation out of range) end the
// program through the standard assertion: "Assertion failed: EXPR, file
// MODULE, line N" on standard error, then abort(); this check is kept in
// release builds.
#pragma once

#include <cstdint>

inline constexpr int SPRITE_NAME_SIZE = 144;  // name buffer, terminator included
inline constexpr int32_t SPRITE_VERSION = 0x100;

struct SPRITE {
    char name[SPRITE_NAME_SIZE];  // file name as given, cut to 143 characters
    int32_t refcount;             // holders; 1 after the first load
    int32_t fsize;                // frames
    int32_t rsize;                // rotations
    int32_t xsize;                // image width in pixels
    int32_t ysize;                // image height in rows
    unsigned char*** frames;      // frames[f][r]: data block of frame f, rotation r
    int32_t hsize;                // hot spots; 0 when the file has none
    unsigned char* hotspots;      // hsize x fsize x rsize entries of 3 bytes (x, y, infront), or null
    SPRITE* next;                 // next record in the loaded-sprite list
    SPRITE* prev;                 // previous record
};

// Loads (or shares, by name) a sprite file. With a skip above 0 only every
// (skip + 1)-th frame or rotation is read; the ones between share its data.
// Returns null after printing the reason on standard output; running out of
// memory ends the program with status 1.
SPRITE* Sprite_Load(const char* name, int frame_skip, int rotation_skip);
// Drops one holder; frees the sprite when none remain.
void Sprite_Free(SPRITE* sprite);
// Frees every loaded sprite whatever its holder count, logging each on LOG_WARN.
void Sprite_FreeAll();
// Module shutdown: Sprite_FreeAll.
void Sprite_Done();
// Most recently loaded sprite (head of the loaded-sprite list), null when none.
SPRITE* Sprite_ListHead();

// Read access; each checks its handle (and frame and rotation) by assertion.
int Sprite_Frames(SPRITE* s);                              // fsize
int Sprite_Rotations(SPRITE* s);                           // rsize
int Sprite_Width(SPRITE* s);                               // xsize
int Sprite_Height(SPRITE* s);                              // ysize
int Sprite_Hotspots(SPRITE* s);                            // hsize
unsigned char* Sprite_FrameData(SPRITE* s, int f, int r);  // image data block
// infront flag of hot spot h in frame f, rotation r, position through x and y
// (relative to the image's top-left pixel). A hot spot outside 0..hsize-1
// gives the image centre and 1, without checking f and r.
int Sprite_Hotspot(SPRITE* s, int h, int f, int r, int* x, int* y);
void* Sprite_Check(void* s);  // s unchanged
