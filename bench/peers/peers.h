// SPDX-License-Identifier: Zlib
// What the parts of the side-by-side benchmark share: the destination
// memory, the limits, the content (generated and the demo sprite), the
// reference pictures and the peers' drawing calls. Only sdl_peer.cpp and allegro_peer.cpp include the peers'
// headers (their BITMAP clashes with ours); the rest sees plain handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace peers {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kScreenBytes = kScreenW * kScreenH;
constexpr int kSlots = 8;  // the screen at 8 offsets modulo 4 KiB in the same memory

// ---------------------------------------------------------------------------
// Destination memory (content.cpp)

uint8_t* screen(int slot);
// The picture every check starts from, and writing it into a screen.
const std::vector<uint8_t>& background();
void fill_background(uint8_t* screen_memory);
// "" when the screen shows expected, else where and how it differs.
std::string compare(const uint8_t* screen_memory, const std::vector<uint8_t>& expected);

// ---------------------------------------------------------------------------
// Content (content.cpp)

// A picture drawn in the rows: colour 0 is transparent, some runs are
// remapped (drawn through table()).
struct Sprite {
    int width = 0, height = 0;
    std::vector<uint8_t> raw;                        // the stored colours
    std::vector<uint8_t> shown;                      // what a draw shows: remapped runs through table()
    std::vector<uint8_t> lit;                        // every opaque pixel through table()
    int strip_rows = 0;                              // rows per run-length block (a block holds at most 64 KiB)
    std::vector<std::vector<uint8_t>> mixed_strips;  // run-length blocks, remapped runs as stored
    std::vector<std::vector<uint8_t>> lit_strips;    // run-length blocks, every run remapped
};

// Generated sprites of two kinds. Dense: about 60 % opaque, runs of mixed
// length (half 1-4 pixels, half 8-56), a third of them remapped, none
// touching another. Robot-like: the statistics of the demo sprite's
// images, about 25 % opaque, 1.5 runs a row, a third of the runs touching
// the previous one (a plain run beside a remapped one), every row ending
// in transparency.
enum Generated { kDense, kRobotLike, kGeneratedKinds };
enum SpriteSize { kSize96, kSize256, kSize640, kSizes };
const Sprite& sprite(SpriteSize size, Generated kind = kDense);
const char* size_name(SpriteSize size);  // "96x96", ...

// A file of the build's data folder.
std::string data_file(const char* name);
// The images of the build's demo.spr, frame-major (image k is frame
// k / rotations, rotation k % rotations), their blocks as the file stores
// them. A missing file ends the program.
const std::vector<Sprite>& demo_images();

// What the drawers meet in some content: the share of opaque pixels, runs
// (of at least one pixel) a row, pixels a run, the share of runs starting
// where the row's previous run ends, the share of rows ending in
// transparency (an end-of-row code).
struct ContentStats {
    double opaque = 0, runs_per_row = 0, run_length = 0, touching = 0, tails = 0;
};
ContentStats content_stats(const std::vector<const Sprite*>& sprites);

// The 256-byte aligned remap table; it maps no colour but 0 to 0.
const uint8_t* table();

enum Clip { kUnclipped, kClipX, kClipY, kClips };
const char* clip_name(Clip clip);  // "", "clipped in x", "clipped in y"
struct Place {
    int x, y;  // top-left on the screen
};
Place place(const Sprite& s, Clip clip);

// The background with picture drawn at place, clipped to the screen; bytes 0
// of the picture are left out unless opaque.
std::vector<uint8_t> composite(const std::vector<uint8_t>& picture, int width, int height, Place at,
                               bool opaque = false);
// The same drawn onto picture in place.
void composite_onto(std::vector<uint8_t>& onto, const std::vector<uint8_t>& picture, int width, int height, Place at,
                    bool opaque = false);

// A run-length block decoded independently of the library: stored colours
// (0 transparent), remapped runs through remap; remapped (when given) marks
// the pixels of remapped runs.
std::vector<uint8_t> decode_block(const uint8_t* block, int width, int height, const uint8_t* remap,
                                  std::vector<bool>* remapped = nullptr);

// ---------------------------------------------------------------------------
// The limits (limits.cpp): the C library's memcpy and memset, called out of
// line even where the compiler would expand them into its own inline copy.

void limit_copy(void* to, const void* from, size_t bytes);
void limit_fill(void* to, int value, size_t bytes);
// The visible rows of picture at place copied onto screen(slot), a memcpy a
// row: the limit of a drawing.
void copy_visible_rows(const std::vector<uint8_t>& picture, int width, int height, Place at, int slot);
// A rectangle of screen(slot) filled, a memset a row.
void fill_rows(int width, int height, Place at, int slot, int colour);

// ---------------------------------------------------------------------------
// SDL2 (sdl_peer.cpp): 8-bit surfaces, the destination surfaces on screen(slot).

enum SdlBlit { kSdlRleColourKey, kSdlColourKey, kSdlOpaque };
int sdl_image(const std::vector<uint8_t>& picture, int width, int height, SdlBlit kind);  // a handle
void sdl_blit(int image, int slot, Place at);
void sdl_fill(int slot, Place at, int width, int height, int colour);

// ---------------------------------------------------------------------------
// Allegro 4 (allegro_peer.cpp): memory bitmaps whose rows are screen(slot).

int allegro_rle_sprite(const std::vector<uint8_t>& picture, int width, int height);  // a handle
int allegro_bitmap(const std::vector<uint8_t>& picture, int width, int height);      // a handle
void allegro_draw_rle_sprite(int sprite, int slot, Place at);
// Every pixel p of the sprite drawn as table()[p], through a colour map.
void allegro_draw_lit_rle_sprite(int sprite, int slot, Place at);
void allegro_draw_sprite(int bitmap, int slot, Place at);
void allegro_blit(int bitmap, int slot, Place at);
void allegro_fill(int slot, Place at, int width, int height, int colour);  // clear_to_color for the whole screen

}  // namespace peers
