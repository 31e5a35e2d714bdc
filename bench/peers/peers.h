// SPDX-License-Identifier: Zlib
// What the parts of the side-by-side benchmark share: the destination
// memory, the generated content, the reference pictures and the peers'
// drawing calls. Only sdl_peer.cpp and allegro_peer.cpp include the peers'
// headers (their BITMAP clashes with ours); the rest sees plain handles.
#pragma once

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

// A generated picture: about 60 % opaque, runs of mixed length (half 1-4
// pixels, half 8-56), a third of the runs remapped. Colour 0 is transparent.
struct Sprite {
    int width = 0, height = 0;
    std::vector<uint8_t> raw;                        // the stored colours
    std::vector<uint8_t> shown;                      // what a draw shows: remapped runs through table()
    std::vector<uint8_t> lit;                        // every opaque pixel through table()
    int strip_rows = 0;                              // rows per run-length block (a block holds at most 64 KiB)
    std::vector<std::vector<uint8_t>> mixed_strips;  // run-length blocks, remapped runs as generated
    std::vector<std::vector<uint8_t>> lit_strips;    // run-length blocks, every run remapped
};
enum SpriteSize { kSize96, kSize256, kSize640, kSizes };
const Sprite& sprite(SpriteSize size);
const char* size_name(SpriteSize size);  // "96x96", ...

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
