// SPDX-License-Identifier: Zlib
// The drawing rows: our run-length drawers, remapping, transparent and
// opaque copies and fills beside SDL2's and Allegro 4's blits of the same
// pictures and memcpy/memset of the same rectangles.
#include <algorithm>
#include <cstring>

#include "bench/peers/paths.h"
#include "kit/kit.h"
#include "lib/blit/blit.h"
#include "lib/graph/graph.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"

namespace peers {

namespace {

// Registers the drawing comparisons in a catalogue. Each add_ function picks a sprite and a place,
// composites the expected screen, and adds paths: a draw function taking a slot, the expected
// pixels and, where needed, a start function. Adding a path yields the key that a row stores for
// our routine, a peer or the limit, next to the row's speed goals. The draw functions run later,
// so they capture sprites by reference, which live as long as the program, and places and peer
// handles by value.
constexpr int kFillColour = 9;

// ---------------------------------------------------------------------------
// Where our routines draw

int virtual_buffers[kSlots];

// Resets the machine before the kit is set up, then defines one buffer per slot over the same
// memory the peers draw in. The draw functions read the ids from the global array when they run,
// so this has to come before them.
void start_virtual_buffers() {
    pc_reset();
    kit_init_protected_mode();
    kit_init_virtual_buffers();
    for (int slot = 0; slot < kSlots; ++slot)
        virtual_buffers[slot] = kit_define_virtual_buffer(screen(slot), kScreenW, kScreenH);
}

// The counterpart for the real screen: the video mode is set first, then the clip rectangle, whose
// edges are inclusive (0..639 and 0..479).
void start_banked_screen() {
    pc_reset();
    kit_init_protected_mode();
    kit_init_svga(0);
    kit_set_video_mode(KIT_MODE_640X480);
    kit_set_clip_rect(0, kScreenW - 1, 0, kScreenH - 1);
}

// The slot is ignored because the video memory has one place; the banked row therefore draws at
// the same address whatever slot it is given.
uint8_t* banked_screen(int) { return pc_video_memory(); }  // page 0

// Static storage keeps the returned pointer valid after the call; a later call for the same slot
// writes the same values again.
BITMAP* screen_bitmap(int slot) {
    static BITMAP bitmaps[kSlots];
    bitmaps[slot] = BITMAP{screen(slot), 1, kScreenW, kScreenH};
    return &bitmaps[slot];
}

// The bitmap points at the picture without copying it, so the picture must outlive it. The cast
// drops const because BITMAP holds a plain pointer; the callers here pass the result as a copy's
// source.
BITMAP picture_bitmap(const std::vector<uint8_t>& picture, int width, int height) {
    return BITMAP{const_cast<uint8_t*>(picture.data()), 1, width, height};
}

// Does no clipping, so the place must lie on the screen; the callers use it with unclipped places.
uint8_t* at_place(int slot, Place at) { return screen(slot) + size_t(at.y) * kScreenW + at.x; }

using Strips = std::vector<std::vector<uint8_t>>;

// A sprite's blocks, each with its lower-left pixel at the cursor.
void vid_draw(const Sprite& s, const Strips& strips, Place at) {
    for (size_t k = 0; k < strips.size(); ++k) {
        // The last strip may be shorter. A 640 x 480 sprite at the top has strips starting at rows
        // 0, 120, 240 and 360.
        const int top = at.y + int(k) * s.strip_rows, rows = std::min(s.strip_rows, s.height - int(k) * s.strip_rows);
        // The cursor goes on the strip's bottom row, hence the - 1: the strip starting at row 360
        // with 120 rows is drawn from row 479.
        kit_move_to(at.x, top + rows - 1);
        Vid_DrawRleFrame(strips[k].data(), s.width, rows, table());
    }
}

// Unlike vid_draw, this passes each strip's top row directly, with no cursor and no open buffer to
// prepare.
void bitmap_draw(const Sprite& s, const Strips& strips, int slot, Place at) {
    for (size_t k = 0; k < strips.size(); ++k) {
        const int top = at.y + int(k) * s.strip_rows, rows = std::min(s.strip_rows, s.height - int(k) * s.strip_rows);
        Bitmap_DrawRlePixmap(screen_bitmap(slot), nullptr, nullptr, at.x, top, strips[k].data(), s.width, rows,
                             table());
    }
}

// The limit of a drawing: the visible rectangle's rows copied, or filled.
void copy_visible_rows(const std::vector<uint8_t>& picture, int width, int height, Place at, int slot) {
    // Intersects the picture with the screen. A 96-pixel sprite at x = -32 gives x0 = 0 and x1 =
    // 64, so each row copies 64 bytes from source column 32.
    const int x0 = std::max(0, at.x), x1 = std::min(kScreenW, at.x + width);
    const int y0 = std::max(0, at.y), y1 = std::min(kScreenH, at.y + height);
    for (int y = y0; y < y1; ++y)
        std::memcpy(screen(slot) + size_t(y) * kScreenW + x0, picture.data() + size_t(y - at.y) * width + (x0 - at.x),
                    size_t(x1 - x0));
}

// Fills the whole rectangle without clipping, so it suits unclipped places.
void fill_rows(int width, int height, Place at, int slot) {
    for (int y = 0; y < height; ++y) std::memset(at_place(slot, at) + size_t(y) * kScreenW, kFillColour, size_t(width));
}

// The text shown for a row; the clip is added when there is one, as in "Vid_DrawRleFrame 96x96
// clipped in x".
std::string label(const char* routine, SpriteSize size, Clip clip = kUnclipped) {
    std::string out = std::string(routine) + " " + size_name(size);
    if (clip != kUnclipped) out += std::string(" ") + clip_name(clip);
    return out;
}

// Identifies a path in the catalogue, as in "memcpy rows/96x96/clip-x". Rows refer to shared paths
// by this string, so both sides must spell it alike.
std::string key(const char* path, SpriteSize size, Clip clip = kUnclipped) {
    static const char* const clips[kClips] = {"", "/clip-x", "/clip-y"};
    return std::string(path) + "/" + size_name(size) + clips[clip];
}

// ---------------------------------------------------------------------------
// Rows

// Run-length drawing of the generated sprite, a third of its runs remapped.
void add_rle_rows(Catalogue& c, SpriteSize size, Clip clip) {
    // A reference into the static sprite array, so the draw functions can capture it and outlive
    // this call.
    const Sprite& s = sprite(size);
    const Place at = place(s, clip);
    const std::vector<uint8_t> expected = composite(s.shown, s.width, s.height, at);
    Row vid{label("Vid_DrawRleFrame", size, clip)}, bitmap{label("Bitmap_DrawRlePixmap", size, clip)};
    vid.paths[kOurs] =
        c.add(key("Vid_DrawRleFrame", size, clip), screen_path(
                                                       [&s, at](int slot) {
                                                           // The buffer is opened on each draw because the slot
                                                           // can change, so its cost counts as part of this
                                                           // path.
                                                           kit_open_virtual_buffer(virtual_buffers[slot]);
                                                           vid_draw(s, s.mixed_strips, at);
                                                       },
                                                       expected, start_virtual_buffers));
    bitmap.paths[kOurs] =
        c.add(key("Bitmap_DrawRlePixmap", size, clip),
              screen_path([&s, at](int slot) { bitmap_draw(s, s.mixed_strips, slot, at); }, expected));
    // The peers get the picture with its remapped runs already recoloured, so they reach the same
    // expected screen with no table of their own.
    const int sdl = sdl_image(s.shown, s.width, s.height, kSdlRleColourKey);
    const int allegro = allegro_rle_sprite(s.shown, s.width, s.height);
    // The two rows share their peers and limit, so both passes use the same keys.
    for (Row* row : {&vid, &bitmap}) {
        row->paths[kSdl] = c.add(key("SDL2 RLE colour key", size, clip),
                                 screen_path([sdl, at](int slot) { sdl_blit(sdl, slot, at); }, expected));
        row->paths[kAllegro] =
            c.add(key("Allegro draw_rle_sprite", size, clip),
                  screen_path([allegro, at](int slot) { allegro_draw_rle_sprite(allegro, slot, at); }, expected));
        // A plain copy also writes the transparent zeros, so this path is checked against an
        // opaque composite, not against the screen the drawers share.
        row->paths[kLimit] =
            c.add(key("memcpy rows", size, clip),
                  screen_path([&s, at](int slot) { copy_visible_rows(s.shown, s.width, s.height, at, slot); },
                              composite(s.shown, s.width, s.height, at, true)));
        row->goals.push_back({kFasterThan, 1.5, kSdl});
    }
    vid.goals.push_back({kWithinLimit, 3});
    // The catalogue takes a copy, so a row's paths and goals must be complete before this.
    c.rows.push_back(vid);
    c.rows.push_back(bitmap);
}

// The same drawn into the banked screen through the bank window.
void add_banked_rle_row(Catalogue& c, SpriteSize size) {
    const Sprite& s = sprite(size);
    const Place at = place(s, kUnclipped);
    Row row{label("Vid_DrawRleFrame banked", size)};
    row.paths[kOurs] =
        c.add(key("Vid_DrawRleFrame banked", size),
              screen_path([&s, at](int) { vid_draw(s, s.mixed_strips, at); }, composite(s.shown, s.width, s.height, at),
                          start_banked_screen, banked_screen));
    // These keys name paths that add_rle_rows has registered for the unclipped sprite; nothing is
    // added here, so the names must match those exactly.
    row.paths[kSdl] = key("SDL2 RLE colour key", size);
    row.paths[kAllegro] = key("Allegro draw_rle_sprite", size);
    row.paths[kLimit] = key("memcpy rows", size);
    row.goals = {{kFasterThan, 1.5, kSdl}, {kWithinLimit, 3}};
    c.rows.push_back(row);
}

// Every run through the 256-entry table, against Allegro's lit sprite.
void add_lit_rows(Catalogue& c, SpriteSize size) {
    const Sprite& s = sprite(size);
    const Place at = place(s, kUnclipped);
    const std::vector<uint8_t> expected = composite(s.lit, s.width, s.height, at);
    // Allegro gets the raw pixels, since its lit drawer applies the table itself through the
    // colour map; giving it s.lit would recolour them twice.
    const int allegro = allegro_rle_sprite(s.raw, s.width, s.height);
    const std::string peer =
        c.add(key("Allegro draw_lit_rle_sprite", size),
              screen_path([allegro, at](int slot) { allegro_draw_lit_rle_sprite(allegro, slot, at); }, expected));
    // Has a key of its own because it copies s.lit, while the path named "memcpy rows" copies
    // s.shown.
    const std::string limit =
        c.add(key("memcpy rows, table", size),
              screen_path([&s, at](int slot) { copy_visible_rows(s.lit, s.width, s.height, at, slot); },
                          composite(s.lit, s.width, s.height, at, true)));
    Row vid{label("Vid_DrawRleFrame, every run through the table", size)};
    vid.paths[kOurs] =
        c.add(key("Vid_DrawRleFrame every run remapped", size), screen_path(
                                                                    [&s, at](int slot) {
                                                                        kit_open_virtual_buffer(virtual_buffers[slot]);
                                                                        // lit_strips holds the same sprite encoded with
                                                                        // every opaque pixel flagged for the table, so no
                                                                        // run is a plain copy.
                                                                        vid_draw(s, s.lit_strips, at);
                                                                    },
                                                                    expected, start_virtual_buffers));
    Row bitmap{label("Bitmap_DrawRlePixmap, every run through the table", size)};
    bitmap.paths[kOurs] = c.add(key("Bitmap_DrawRlePixmap every run remapped", size),
                                screen_path([&s, at](int slot) { bitmap_draw(s, s.lit_strips, slot, at); }, expected));
    for (Row* row : {&vid, &bitmap}) {
        row->paths[kAllegro] = peer;
        row->paths[kLimit] = limit;
        // The one goal is against Allegro, since no SDL path is registered for these rows.
        row->goals = {{kFasterThan, 1.5, kAllegro}};
        c.rows.push_back(*row);
    }
}

// A copy of a plain picture (not run-length) by Blit_* and Bitmap_*, with
// the peers' blits of what it shows.
struct CopyKind {
    const char* blit_name;
    const char* bitmap_name;
    const std::vector<uint8_t> Sprite::*source;  // what our routine reads
    // A pointer to member, so that one kind serves every sprite size.
    const std::vector<uint8_t> Sprite::*shown;   // what it shows, and the peers copy
    // Decides three things together: whether zeros are expected on the screen, how the SDL image
    // is made, and which Allegro call draws.
    bool opaque;
    std::function<void(const Sprite&, int slot, Place)> blit, bitmap;
    std::vector<Goal> goals;
};

void add_copy_rows(Catalogue& c, SpriteSize size, const CopyKind& kind) {
    const Sprite& s = sprite(size);
    const Place at = place(s, kUnclipped);
    // Refers to the member inside the static sprite, so the draw functions that capture it by
    // reference stay valid.
    const std::vector<uint8_t>& shown = s.*kind.shown;
    const std::vector<uint8_t> expected = composite(shown, s.width, s.height, at, kind.opaque);
    const int sdl = sdl_image(shown, s.width, s.height, kind.opaque ? kSdlOpaque : kSdlColourKey);
    const int allegro = allegro_bitmap(shown, s.width, s.height);
    Row blit{label(kind.blit_name, size)}, bitmap{label(kind.bitmap_name, size)};
    // The function is copied into the draw function, which then no longer depends on kind.
    blit.paths[kOurs] =
        c.add(key(kind.blit_name, size), screen_path([&s, at, f = kind.blit](int slot) { f(s, slot, at); }, expected));
    bitmap.paths[kOurs] = c.add(key(kind.bitmap_name, size),
                                screen_path([&s, at, f = kind.bitmap](int slot) { f(s, slot, at); }, expected));
    const std::string suffix = kind.opaque ? " opaque" : " colour key";
    for (Row* row : {&blit, &bitmap}) {
        // The key ends in the routine's name because kinds with the same suffix show different
        // pictures: "SDL2 colour key/96x96/Blit_CopyRemap" draws s.lit, while the transparent
        // copy's draws s.raw.
        row->paths[kSdl] = c.add(key(("SDL2" + suffix).c_str(), size) + "/" + kind.blit_name,
                                 screen_path([sdl, at](int slot) { sdl_blit(sdl, slot, at); }, expected));
        row->paths[kAllegro] =
            c.add(key(kind.opaque ? "Allegro blit" : "Allegro draw_sprite", size) + "/" + kind.blit_name,
                  screen_path(
                      [allegro, at, opaque = kind.opaque](int slot) {
                          opaque ? allegro_blit(allegro, slot, at) : allegro_draw_sprite(allegro, slot, at);
                      },
                      expected));
        // As with the run-length rows, the copied zeros call for an opaque composite, whatever the
        // kind.
        row->paths[kLimit] =
            c.add(key("memcpy rows", size) + "/" + kind.blit_name,
                  screen_path([&s, at, &shown](int slot) { copy_visible_rows(shown, s.width, s.height, at, slot); },
                              composite(shown, s.width, s.height, at, true)));
        row->goals = kind.goals;
        c.rows.push_back(*row);
    }
}

void add_fill_row(Catalogue& c, SpriteSize size) {
    const Sprite& s = sprite(size);
    const Place at = place(s, kUnclipped);
    // A solid rectangle of the sprite's size; just the dimensions of the sprite matter here.
    const std::vector<uint8_t> expected =
        composite(std::vector<uint8_t>(s.raw.size(), kFillColour), s.width, s.height, at, true);
    Row row{label("Blit_Fill", size)};
    // Blit_Fill is given the gap between rows, not the pitch: 640 - 96 = 544 for the smallest size
    // and 0 for the full screen.
    row.paths[kOurs] = c.add(
        key("Blit_Fill", size),
        screen_path(
            [&s, at](int slot) { Blit_Fill(at_place(slot, at), kScreenW - s.width, s.width, s.height, kFillColour); },
            expected));
    row.paths[kSdl] =
        c.add(key("SDL_FillRect", size),
              screen_path([&s, at](int slot) { sdl_fill(slot, at, s.width, s.height, kFillColour); }, expected));
    // The key covers both calls because allegro_fill clears the whole bitmap at 640 x 480 and
    // draws a rectangle at the smaller sizes.
    row.paths[kAllegro] =
        c.add(key("Allegro rectfill or clear_to_color", size),
              screen_path([&s, at](int slot) { allegro_fill(slot, at, s.width, s.height, kFillColour); }, expected));
    row.paths[kLimit] = c.add(key("memset rows", size),
                              screen_path([&s, at](int slot) { fill_rows(s.width, s.height, at, slot); }, expected));
    row.goals = {{kWithinLimit, 1.1}};
    c.rows.push_back(row);
}

const CopyKind& remap_copy() {
    static const CopyKind kind{"Blit_CopyRemap",
                               "Bitmap_CopyRemap",
                               &Sprite::raw,
                               &Sprite::lit,
                               false,
                               [](const Sprite& s, int slot, Place at) {
                                   // Takes the destination first, and its row gap before the
                                   // source's 0; Blit_CopyTransparent and Blit_Copy take the
                                   // source first in both cases, so arguments cannot be carried
                                   // over unchanged.
                                   Blit_CopyRemap(at_place(slot, at), s.raw.data(), s.width, s.height,
                                                  kScreenW - s.width, 0, table());
                               },
                               [](const Sprite& s, int slot, Place at) {
                                   BITMAP source = picture_bitmap(s.raw, s.width, s.height);
                                   Bitmap_CopyRemap(screen_bitmap(slot), nullptr, nullptr, at.x, at.y, &source, 0, 0,
                                                    s.width, s.height, table());
                               },
                               {{kFasterThanFastest, 1.5}}};
    return kind;
}

// Source and shown picture are both s.raw, since skipping zeros changes no colour.
const CopyKind& transparent_copy() {
    static const CopyKind kind{
        "Blit_CopyTransparent",
        "Bitmap_CopyTransparent",
        &Sprite::raw,
        &Sprite::raw,
        false,
        [](const Sprite& s, int slot, Place at) {
            Blit_CopyTransparent(s.raw.data(), at_place(slot, at), 0, kScreenW - s.width, s.width, s.height);
        },
        [](const Sprite& s, int slot, Place at) {
            BITMAP source = picture_bitmap(s.raw, s.width, s.height);
            Bitmap_CopyTransparent(screen_bitmap(slot), nullptr, nullptr, at.x, at.y, &source, 0, 0, s.width, s.height);
        },
        {{kFasterThan, 2, kSdl}}};
    return kind;
}

// Here the zeros of s.raw are copied like any other value, so the limit does the same work and the
// goal can be as tight as 1.1.
const CopyKind& opaque_copy() {
    static const CopyKind kind{
        "Blit_Copy",
        "Bitmap_Copy",
        &Sprite::raw,
        &Sprite::raw,
        true,
        [](const Sprite& s, int slot, Place at) {
            Blit_Copy(s.raw.data(), at_place(slot, at), 0, kScreenW - s.width, s.width, s.height);
        },
        [](const Sprite& s, int slot, Place at) {
            BITMAP source = picture_bitmap(s.raw, s.width, s.height);
            Bitmap_Copy(screen_bitmap(slot), nullptr, nullptr, at.x, at.y, &source, 0, 0, s.width, s.height);
        },
        {{kWithinLimit, 1.1}}};
    return kind;
}

}  // namespace

void add_drawing_rows(Catalogue& c) {
    const SpriteSize sizes[] = {kSize96, kSize256, kSize640};
    // Three sizes by three clips, two rows each: 18 rows.
    for (SpriteSize size : sizes)
        for (Clip clip : {kUnclipped, kClipX, kClipY}) add_rle_rows(c, size, clip);
    // Comes after the run-length rows, whose peer and limit paths it reuses by key.
    for (SpriteSize size : sizes) add_banked_rle_row(c, size);
    for (SpriteSize size : sizes) add_lit_rows(c, size);
    // The kinds are function-local statics, so taking their addresses here is valid beyond the
    // loop.
    for (const CopyKind* kind : {&remap_copy(), &transparent_copy()})
        for (SpriteSize size : sizes) add_copy_rows(c, size, *kind);
    for (SpriteSize size : sizes) add_fill_row(c, size);
    for (SpriteSize size : sizes) add_copy_rows(c, size, opaque_copy());
}

}  // namespace peers
