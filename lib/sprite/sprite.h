// SPDX-License-Identifier: Zlib
// Run-length sprite files ("RSPR") and the list of loaded sprites, with read
// access to a loaded sprite.
//
// A sprite is a grid of frames (animation steps) by rotations (facing
// directions); every cell is one run-length image data block of the same
// width and height (its rows are coded as lib/blit/blit.h describes under "Run-length rows").
// Sprites are shared by file name (ASCII case ignored) with a holder count.
//
// Every block the loader reads carries a run table (lib/blit/blit.h, "Run
// tables") in its allocation, decoded at the block's first draw, which the
// drawers use instead of the codes; it is freed with the block. The access
// calls give read access only: a loaded block's bytes must not be changed
// (the table would no longer match them; builds without NDEBUG assert
// "frame_unchanged" at the next draw after the first).
//
// Sprite_Load reads a file; Sprite_LoadFromMemory takes the file's bytes and
// the name the sprite is shared by. Both check the file with Sprite_Validate
// before they allocate anything, so a file the validator passes is one the
// loader takes, and the other way round.
//
// Programming errors (null handle, frame or rotation out of range) end the
// program through the standard assertion: "Assertion failed: EXPR, file
// MODULE, line N" on standard error, then abort(); this check is kept in
// release builds.
#pragma once

#include <cstddef>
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
// A file of more than SPRITE_MAX_FILE_SIZE bytes is refused before it is read.
SPRITE* Sprite_Load(const char* name, int frame_skip, int rotation_skip);
// The same from the size bytes of a file, named name in the list and in the
// messages. A sprite of that name already loaded is shared and bytes unused.
SPRITE* Sprite_LoadFromMemory(const char* name, const unsigned char* bytes, size_t size, int frame_skip,
                              int rotation_skip);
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

// The largest sprite file Sprite_Load reads (2 GiB - 1). Every allocation of
// the loader is at most this size, so a larger hot-spot table is never
// loaded, and the image data reach it only past 32768 images of the largest
// block size (65535 bytes), far beyond any sprite of the format's use.
inline constexpr size_t SPRITE_MAX_FILE_SIZE = 0x7FFFFFFF;

// What Sprite_Validate finds, in the order the loader meets it.
enum SPRITE_FAULT_KIND {
    SPRITE_SOUND = 0,          // no fault: the loader takes the file
    SPRITE_NOT_SPRITE_FILE,    // no "RSPR" magic
    SPRITE_FILE_TOO_SHORT,     // the 24-byte header is cut short
    SPRITE_BAD_VERSION,        // value: the version, not SPRITE_VERSION
    SPRITE_NO_SIZE_TABLE,      // the size table is not in the file
    SPRITE_UNALLOCATABLE,      // value: a byte count no allocation meets (0 for an empty block); the loader ends the
                               // program
    SPRITE_BLOCK_PAST_END,     // an image block runs past the end of the file
    SPRITE_BAD_IMAGE_DATA,     // a row offset or a run reaches outside its block
    SPRITE_BAD_HOTSPOT_COUNT,  // the hot-spot table is larger than the whole file
};

// The first fault of a file and its place; -1 for a part of the place that
// does not apply.
struct SPRITE_FAULT {
    int kind;       // SPRITE_FAULT_KIND
    int32_t frame;  // the cell
    int32_t rotation;
    int32_t row;            // row of the image
    long long byte;         // offset in the image block
    long long file_offset;  // offset in the file
    long long value;        // see SPRITE_FAULT_KIND
    char reason[256];       // the fault in words, its place first ("frame 1 rotation 0 row 2: ...")
};

// Checks the size bytes of a sprite file as Sprite_LoadFromMemory with these
// skips loads it: header, size table, every image block read (each at any
// clipping, as the drawers read them) and the hot-spot count. Returns the
// fault's kind, SPRITE_SOUND (and fault->kind 0) for a file the loader takes.
int Sprite_Validate(const unsigned char* bytes, size_t size, int frame_skip, int rotation_skip, SPRITE_FAULT* fault);
