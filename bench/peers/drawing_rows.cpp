// SPDX-License-Identifier: Zlib
// The drawing rows: our run-length drawers on the demo grid and on
// generated sprites (robot-like and dense), remapping, transparent and
// opaque copies and fills beside SDL2's and Allegro 4's blits of the same
// pictures and memcpy/memset of the same rectangles.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "bench/peers/paths.h"
#include "kit/kit.h"
#include "lib/blit/blit.h"
#include "lib/graph/graph.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"

namespace peers {

namespace {

// The expected picture in add_fill_row, our fill, both peers' fills and the memset rows share this
// value, so a change here keeps them comparable.
constexpr int kFillColour = 9;

// ---------------------------------------------------------------------------
// Where our routines draw

int virtual_buffers[kSlots];

// Setup handed to screen_path by the paths that draw into virtual buffers. It fills
// virtual_buffers, which their lambdas index by slot when they draw, so it has to run before them.
// The reset comes first because the buffers belong to the state set up after it.
void start_virtual_buffers() {
    pc_reset();
    kit_init_protected_mode();
    kit_init_virtual_buffers();
    // Each buffer is laid over the memory of screen(slot), so what Vid_DrawRleFrame draws lands in
    // the same pixels the peers and Bitmap_* paths write for that slot.
    for (int slot = 0; slot < kSlots; ++slot)
        virtual_buffers[slot] = kit_define_virtual_buffer(screen(slot), kScreenW, kScreenH);
}

// The other setup for Vid_DrawRleFrame: it defines no virtual buffer, so drawing after it goes to
// the video mode's screen.
void start_banked_screen() {
    pc_reset();
    kit_init_protected_mode();
    kit_init_svga(0);
    kit_set_video_mode(KIT_MODE_640X480);
    // The bounds are inclusive, hence the - 1: a screen 640 pixels wide is clipped to columns 0 to
    // 639.
    kit_set_clip_rect(0, kScreenW - 1, 0, kScreenH - 1);
}

// The slot is ignored because there is one video memory: whatever slot is asked for, the result is
// read from the same place.
uint8_t* banked_screen(int) { return pc_video_memory(); }  // page 0

// The headers are static so that the returned pointer stays valid after the call. The slot's entry
// is rewritten on every call, so two pointers for one slot are the same header, while different
// slots don't disturb each other.
BITMAP* screen_bitmap(int slot) {
    static BITMAP bitmaps[kSlots];
    bitmaps[slot] = BITMAP{screen(slot), 1, kScreenW, kScreenH};
    return &bitmaps[slot];
}

// Only the header is new: the pixels stay in the vector, which has to outlive the BITMAP and not
// be resized meanwhile. The const_cast is needed because BITMAP holds a writable pointer; the
// callers here use the result just as a source.
BITMAP picture_bitmap(const std::vector<uint8_t>& picture, int width, int height) {
    return BITMAP{const_cast<uint8_t*>(picture.data()), 1, width, height};
}

// Row-major address without clipping: on a screen 640 pixels wide, x 5 and y 2 give offset 2 * 640
// + 5 = 1285. The callers use kUnclipped places, as a negative coordinate would point outside the
// screen.
uint8_t* at_place(int slot, Place at) { return screen(slot) + size_t(at.y) * kScreenW + at.x; }

using Strips = std::vector<std::vector<uint8_t>>;
using Picture = std::vector<uint8_t> Sprite::*;
using Blocks = Strips Sprite::*;

// What a row draws: images at places, drawn in turn.
struct Item {
    // Borrowed, not owned. Scenes are copied into the drawing lambdas, and each copy points at the
    // same sprite, which must therefore outlive the catalogue's paths.
    const Sprite* sprite;
    Place at;
};
struct Scene {
    std::string name;  // in the rows' labels and the paths' names
    std::vector<Item> items;
    bool every_row_within_limit = false;  // not only Vid_DrawRleFrame's rows have ≤ 3 × limit as a goal
};

// A sprite's blocks, each with its lower-left pixel at the cursor, as the
// viewer draws its image.
void vid_draw(const Sprite& s, const Strips& strips, Place at) {
    for (size_t k = 0; k < strips.size(); ++k) {
        // The last strip may be shorter than the others. A sprite of height 50 with strip_rows 16
        // has strips at 0, 16, 32 and 48; for k = 3, rows is min(16, 50 - 48) = 2.
        const int top = at.y + int(k) * s.strip_rows, rows = std::min(s.strip_rows, s.height - int(k) * s.strip_rows);
        // The cursor marks the strip's bottom row, not the row after it: a strip with top 48 and 2
        // rows needs y = 49.
        kit_move_to(at.x, top + rows - 1);
        Vid_DrawRleFrame(strips[k].data(), s.width, rows, table());
    }
}

// No slot is passed, so this draws to whatever destination is current: the caller opens a virtual
// buffer first, or relies on start_banked_screen. The member pointer selects mixed_strips or
// lit_strips for the whole scene.
void vid_draw(const Scene& scene, Blocks blocks) {
    for (const Item& item : scene.items) vid_draw(*item.sprite, item.sprite->*blocks, item.at);
}

// The counterpart of vid_draw for Bitmap_DrawRlePixmap, with two differences: the destination is
// an explicit argument, so no buffer has to be opened, and a strip is placed by its top row
// instead of its bottom one.
void bitmap_draw(const Scene& scene, Blocks blocks, int slot) {
    for (const Item& item : scene.items) {
        const Sprite& s = *item.sprite;
        const Strips& strips = s.*blocks;
        for (size_t k = 0; k < strips.size(); ++k) {
            const int top = item.at.y + int(k) * s.strip_rows;
            const int rows = std::min(s.strip_rows, s.height - int(k) * s.strip_rows);
            Bitmap_DrawRlePixmap(screen_bitmap(slot), nullptr, nullptr, item.at.x, top, strips[k].data(), s.width, rows,
                                 table());
        }
    }
}

// The background with the scene's pictures drawn in turn.
std::vector<uint8_t> scene_picture(const Scene& scene, Picture picture, bool opaque = false) {
    // Compositing follows the order of the items, the same as the drawing functions; where
    // pictures overlap, another order would give a different expected picture.
    std::vector<uint8_t> out = background();
    for (const Item& item : scene.items)
        composite_onto(out, item.sprite->*picture, item.sprite->width, item.sprite->height, item.at, opaque);
    return out;
}

// Labels name rows and join with a space; key below names paths and joins with a slash.
std::string label(const char* routine, const std::string& what) { return std::string(routine) + " " + what; }

// The banked and bank cost rows build these strings again to refer to paths added elsewhere, so
// the routine's name and the scene's name must match exactly, as in "memcpy rows/demo grid".
std::string key(const char* path, const std::string& what) { return std::string(path) + "/" + what; }

// The limit of a scene's drawing: the visible rows of every picture copied.
std::string add_limit(Catalogue& c, const char* name, const Scene& scene, Picture picture) {
    // The scene is captured by value because callers pass temporaries from generated_scene. The
    // expected picture is composited with opaque = true since whole rows are copied,
    // background-coloured pixels of the sprite included, so it differs from what the run-length
    // drawers must produce.
    return c.add(key(name, scene.name), screen_path(
                                            [scene, picture](int slot) {
                                                for (const Item& item : scene.items)
                                                    copy_visible_rows(item.sprite->*picture, item.sprite->width,
                                                                      item.sprite->height, item.at, slot);
                                            },
                                            scene_picture(scene, picture, true)));
}

// A peer's drawing of a scene: each picture converted into the peer's
// image once, then drawn in turn.
using PeerImage = std::function<int(const std::vector<uint8_t>& picture, int width, int height)>;
using PeerDraw = void (*)(int image, int slot, Place at);

// Returns what the catalogue gives back for the added path, for the caller to store in its rows.
// The expected picture is passed in because it may come from another member than the one
// converted, as in add_lit_rows.
std::string add_peer(Catalogue& c, const char* name, const Scene& scene, Picture picture, const PeerImage& convert,
                     PeerDraw draw, std::vector<uint8_t> expected) {
    // Runs parallel to scene.items: images[i] is the converted picture of items[i]. Converting
    // here, outside the lambda, keeps the conversion out of each drawing.
    std::vector<int> images;
    for (const Item& item : scene.items)
        images.push_back(convert(item.sprite->*picture, item.sprite->width, item.sprite->height));
    return c.add(key(name, scene.name), screen_path(
                                            [items = scene.items, images, draw](int slot) {
                                                for (size_t i = 0; i < items.size(); ++i)
                                                    draw(images[i], slot, items[i].at);
                                            },
                                            std::move(expected)));
}

// Fixes the mode argument so that the function fits PeerImage, which has no room for one.
int sdl_rle_image(const std::vector<uint8_t>& picture, int width, int height) {
    return sdl_image(picture, width, height, kSdlRleColourKey);
}

// ---------------------------------------------------------------------------
// Content

Scene generated_scene(SpriteSize size, Generated kind, Clip clip = kUnclipped) {
    // The scene keeps the address of this sprite, so it depends on sprite() returning a reference
    // to lasting storage.
    const Sprite& s = sprite(size, kind);
    // The name ends up in path keys, so scenes that differ must get different names. Dense and
    // unclipped are the defaults and add no word; a clipped robot-like scene gets both additions.
    std::string name = size_name(size);
    if (kind == kRobotLike) name += " robot-like";
    if (clip != kUnclipped) name += std::string(" ") + clip_name(clip);
    // Robot-like scenes hold every row to the limit goal; for dense ones the flag is false.
    return Scene{name, {{&s, place(s, clip)}}, kind == kRobotLike};
}

// Every image of the demo sprite once, frames down and rotations across an
// 8 x 8 grid spread over the screen: the first column and row at its left
// and top edges, the last at its right and bottom edges.
constexpr int kGridSide = 8;

Scene demo_grid() {
    const std::vector<Sprite>& images = demo_images();
    // The loop indexes 0 to 63, so any other number of images stops the program instead of reading
    // past the end or leaving some out.
    if (images.size() != size_t(kGridSide * kGridSide)) std::abort();
    Scene scene{"demo grid", {}, true};
    for (int k = 0; k < kGridSide * kGridSide; ++k) {
        const Sprite& s = images[size_t(k)];
        // Multiplying before dividing makes the last column and row reach the edge exactly. For a
        // picture 64 wide on a 640 screen, column 7 gives 7 * 576 / 7 = 576, whereas 576 / 7 * 7
        // would stop at 574. Column 2 gives 1152 / 7 = 164.
        const Place at{k % kGridSide * (kScreenW - s.width) / (kGridSide - 1),
                       k / kGridSide * (kScreenH - s.height) / (kGridSide - 1)};
        scene.items.push_back({&s, at});
    }
    return scene;
}

// The name is separate from scene.name: it is what the contents list shows and plays no part in
// path keys.
void add_content(Catalogue& c, const std::string& name, const Scene& scene) {
    std::vector<const Sprite*> sprites;
    for (const Item& item : scene.items) sprites.push_back(item.sprite);
    c.contents.push_back({name, content_stats(sprites)});
}

// ---------------------------------------------------------------------------
// Rows

// Run-length drawing of a scene, remapped runs as stored.
void add_rle_rows(Catalogue& c, const Scene& scene) {
    // Both of our drawers and both peers must produce this one picture; the limit path alone has
    // its own.
    const std::vector<uint8_t> expected = scene_picture(scene, &Sprite::shown);
    Row vid{label("Vid_DrawRleFrame", scene.name)}, bitmap{label("Bitmap_DrawRlePixmap", scene.name)};
    vid.paths[kOurs] =
        c.add(key("Vid_DrawRleFrame", scene.name), screen_path(
                                                       [scene](int slot) {
                                                           // Makes the slot's buffer the current destination,
                                                           // since vid_draw has no parameter for it.
                                                           kit_open_virtual_buffer(virtual_buffers[slot]);
                                                           vid_draw(scene, &Sprite::mixed_strips);
                                                       },
                                                       expected, start_virtual_buffers));
    // No setup is passed: the BITMAP header made for the slot is all this drawer needs.
    bitmap.paths[kOurs] =
        c.add(key("Bitmap_DrawRlePixmap", scene.name),
              screen_path([scene](int slot) { bitmap_draw(scene, &Sprite::mixed_strips, slot); }, expected));
    // The peers and the limit are added once and their names stored in both rows, so the two
    // drawers are compared with the same paths.
    const std::string sdl =
        add_peer(c, "SDL2 RLE colour key", scene, &Sprite::shown, sdl_rle_image, sdl_blit, expected);
    const std::string allegro = add_peer(c, "Allegro draw_rle_sprite", scene, &Sprite::shown, allegro_rle_sprite,
                                         allegro_draw_rle_sprite, expected);
    const std::string limit = add_limit(c, "memcpy rows", scene, &Sprite::shown);
    for (Row* row : {&vid, &bitmap}) {
        row->paths[kSdl] = sdl;
        row->paths[kAllegro] = allegro;
        row->paths[kLimit] = limit;
        row->goals.push_back({kFasterThan, 1.5, kSdl});
    }
    // Vid_DrawRleFrame has the limit goal for every scene; Bitmap_DrawRlePixmap gets it just where
    // the scene asks for it.
    vid.goals.push_back({kWithinLimit, 3});
    if (scene.every_row_within_limit) bitmap.goals.push_back({kWithinLimit, 3});
    c.rows.push_back(vid);
    c.rows.push_back(bitmap);
}

// The same drawn into the banked screen through the bank window, beside
// the peers of add_rle_rows.
void add_banked_rle_row(Catalogue& c, const Scene& scene) {
    // Adds one new path and refers to the others by key. add_rle_rows must also be called for a
    // scene of the same name, or these keys name paths that were never added.
    Row row{label("Vid_DrawRleFrame banked", scene.name)};
    // The lambda opens no virtual buffer, so the drawing goes to the mode set by
    // start_banked_screen, and banked_screen tells where to find the result.
    row.paths[kOurs] = c.add(key("Vid_DrawRleFrame banked", scene.name),
                             screen_path([scene](int) { vid_draw(scene, &Sprite::mixed_strips); },
                                         scene_picture(scene, &Sprite::shown), start_banked_screen, banked_screen));
    row.paths[kSdl] = key("SDL2 RLE colour key", scene.name);
    row.paths[kAllegro] = key("Allegro draw_rle_sprite", scene.name);
    row.paths[kLimit] = key("memcpy rows", scene.name);
    row.goals = {{kFasterThan, 1.5, kSdl}, {kWithinLimit, 3}};
    c.rows.push_back(row);
}

// The banked drawing against the same into a virtual buffer: what the
// bank window costs.
void add_bank_cost_row(Catalogue& c, const Scene& scene) {
    // For the grid this reads "demo grid, 64 images banked" and so on. The row adds no path: it
    // needs both add_rle_rows and add_banked_rle_row for the same scene.
    Row row{scene.name + ", " + std::to_string(scene.items.size()) +
            " images banked (÷ limit: the same into a virtual buffer)"};
    row.paths[kOurs] = key("Vid_DrawRleFrame banked", scene.name);
    // Our own unbanked drawing stands in the limit column, so the goal of 1.1 allows the bank
    // window to cost a tenth more time.
    row.paths[kLimit] = key("Vid_DrawRleFrame", scene.name);
    row.goals = {{kWithinLimit, 1.1}};
    c.rows.push_back(row);
}

// Every run through the 256-entry table, against Allegro's lit sprite.
void add_lit_rows(Catalogue& c, const Scene& scene) {
    const std::vector<uint8_t> expected = scene_picture(scene, &Sprite::lit);
    // Allegro is given the raw picture because its lit drawing changes the colours as it draws;
    // the result is still checked against the lit picture.
    const std::string peer = add_peer(c, "Allegro draw_lit_rle_sprite", scene, &Sprite::raw, allegro_rle_sprite,
                                      allegro_draw_lit_rle_sprite, expected);
    // Needs a key of its own: add_rle_rows uses "memcpy rows" for the same scene with the shown
    // picture, and this one copies the lit picture.
    const std::string limit = add_limit(c, "memcpy rows, table", scene, &Sprite::lit);
    Row vid{label("Vid_DrawRleFrame, every run through the table", scene.name)};
    // "every run remapped" keeps this key apart from the plain Vid_DrawRleFrame path of the same
    // scene.
    vid.paths[kOurs] = c.add(key("Vid_DrawRleFrame every run remapped", scene.name),
                             screen_path(
                                 [scene](int slot) {
                                     kit_open_virtual_buffer(virtual_buffers[slot]);
                                     vid_draw(scene, &Sprite::lit_strips);
                                 },
                                 expected, start_virtual_buffers));
    Row bitmap{label("Bitmap_DrawRlePixmap, every run through the table", scene.name)};
    bitmap.paths[kOurs] =
        c.add(key("Bitmap_DrawRlePixmap every run remapped", scene.name),
              screen_path([scene](int slot) { bitmap_draw(scene, &Sprite::lit_strips, slot); }, expected));
    for (Row* row : {&vid, &bitmap}) {
        row->paths[kAllegro] = peer;
        row->paths[kLimit] = limit;
        // The goal is set against Allegro because these rows have no SDL path.
        row->goals = {{kFasterThan, 1.5, kAllegro}};
        if (scene.every_row_within_limit) row->goals.push_back({kWithinLimit, 3});
        c.rows.push_back(*row);
    }
}

// A copy of a plain picture (not run-length) by Blit_* and Bitmap_*, with
// the peers' blits of what it shows.
struct CopyKind {
    const char* blit_name;
    const char* bitmap_name;
    const std::vector<uint8_t> Sprite::*source;  // what our routine reads
    const std::vector<uint8_t> Sprite::*shown;   // what it shows, and the peers copy
    // Selects the peers' routines and how the expected picture is composited: whole rectangle when
    // true, colour key when false.
    bool opaque;
    // Both draw the sprite into the slot at the place; blit works on raw addresses, bitmap through
    // BITMAP headers.
    std::function<void(const Sprite&, int slot, Place)> blit, bitmap;
    // Given unchanged to both the Blit_* row and the Bitmap_* row.
    std::vector<Goal> goals;
};

void add_copy_rows(Catalogue& c, SpriteSize size, const CopyKind& kind) {
    const Sprite& s = sprite(size);
    const Place at = place(s, kUnclipped);
    // The member pointer is read from kind first and then applied to s. The name is a reference,
    // so no pixels are copied.
    const std::vector<uint8_t>& shown = s.*kind.shown;
    const std::vector<uint8_t> expected = composite(shown, s.width, s.height, at, kind.opaque);
    // Made once, ahead of the loop, so both rows draw the same peer images.
    const int sdl = sdl_image(shown, s.width, s.height, kind.opaque ? kSdlOpaque : kSdlColourKey);
    const int allegro = allegro_bitmap(shown, s.width, s.height);
    Row blit{label(kind.blit_name, size_name(size))}, bitmap{label(kind.bitmap_name, size_name(size))};
    // s is itself a reference, so capturing it by reference binds the sprite and not a local of
    // this function. The place and the drawing function are copied, which leaves the lambda
    // independent of kind.
    blit.paths[kOurs] = c.add(key(kind.blit_name, size_name(size)),
                              screen_path([&s, at, f = kind.blit](int slot) { f(s, slot, at); }, expected));
    bitmap.paths[kOurs] = c.add(key(kind.bitmap_name, size_name(size)),
                                screen_path([&s, at, f = kind.bitmap](int slot) { f(s, slot, at); }, expected));
    const std::string suffix = kind.opaque ? " opaque" : " colour key";
    for (Row* row : {&blit, &bitmap}) {
        // The blit name at the end separates kinds that share a suffix: the remapping and the
        // transparent copy are both " colour key" at the same size, but their peers copy different
        // pictures.
        row->paths[kSdl] = c.add(key(("SDL2" + suffix).c_str(), size_name(size)) + "/" + kind.blit_name,
                                 screen_path([sdl, at](int slot) { sdl_blit(sdl, slot, at); }, expected));
        row->paths[kAllegro] =
            c.add(key(kind.opaque ? "Allegro blit" : "Allegro draw_sprite", size_name(size)) + "/" + kind.blit_name,
                  screen_path(
                      [allegro, at, opaque = kind.opaque](int slot) {
                          opaque ? allegro_blit(allegro, slot, at) : allegro_draw_sprite(allegro, slot, at);
                      },
                      expected));
        // The limit copies whole rows even for the colour key kinds, so its expected picture is
        // always composited as opaque.
        row->paths[kLimit] =
            c.add(key("memcpy rows", size_name(size)) + "/" + kind.blit_name,
                  screen_path([&s, at, &shown](int slot) { copy_visible_rows(shown, s.width, s.height, at, slot); },
                              composite(shown, s.width, s.height, at, true)));
        row->goals = kind.goals;
        c.rows.push_back(*row);
    }
}

void add_fill_row(Catalogue& c, SpriteSize size) {
    // Only the sprite's dimensions and place matter here: raw.size() gives the number of pixels
    // for a picture made wholly of the fill colour.
    const Sprite& s = sprite(size);
    const Place at = place(s, kUnclipped);
    const std::vector<uint8_t> expected =
        composite(std::vector<uint8_t>(s.raw.size(), kFillColour), s.width, s.height, at, true);
    Row row{label("Blit_Fill", size_name(size))};
    // The second argument is the distance from the end of one filled row to the start of the next:
    // for a width of 100 on a 640 screen, 540 pixels.
    row.paths[kOurs] = c.add(
        key("Blit_Fill", size_name(size)),
        screen_path(
            [&s, at](int slot) { Blit_Fill(at_place(slot, at), kScreenW - s.width, s.width, s.height, kFillColour); },
            expected));
    row.paths[kSdl] =
        c.add(key("SDL_FillRect", size_name(size)),
              screen_path([&s, at](int slot) { sdl_fill(slot, at, s.width, s.height, kFillColour); }, expected));
    row.paths[kAllegro] =
        c.add(key("Allegro rectfill or clear_to_color", size_name(size)),
              screen_path([&s, at](int slot) { allegro_fill(slot, at, s.width, s.height, kFillColour); }, expected));
    row.paths[kLimit] =
        c.add(key("memset rows", size_name(size)),
              screen_path([&s, at](int slot) { fill_rows(s.width, s.height, at, slot, kFillColour); }, expected));
    // A fill is held to 1.1 times the memset rows; the peers are shown beside it without a goal.
    row.goals = {{kWithinLimit, 1.1}};
    c.rows.push_back(row);
}

// The static object is built on the first call and lasts to the end of the program, so
// add_drawing_rows can keep its address. The peers get the already lit picture and do a plain
// colour key blit, while our routines look up each pixel from raw.
const CopyKind& remap_copy() {
    static const CopyKind kind{"Blit_CopyRemap",
                               "Bitmap_CopyRemap",
                               &Sprite::raw,
                               &Sprite::lit,
                               false,
                               [](const Sprite& s, int slot, Place at) {
                                   // The destination comes first here, and its row skip before the
                                   // source's. The transparent and opaque copies take the source
                                   // first in both pairs, so arguments can't be carried over from
                                   // one to the other.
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

const CopyKind& transparent_copy() {
    static const CopyKind kind{
        "Blit_CopyTransparent",
        "Bitmap_CopyTransparent",
        &Sprite::raw,
        &Sprite::raw,
        false,
        [](const Sprite& s, int slot, Place at) {
            // The source skip is 0 because the sprite's rows are adjacent in memory; the
            // destination skips the rest of the screen row.
            Blit_CopyTransparent(s.raw.data(), at_place(slot, at), 0, kScreenW - s.width, s.width, s.height);
        },
        [](const Sprite& s, int slot, Place at) {
            // Built on each draw, which costs a few assignments and copies no pixels.
            BITMAP source = picture_bitmap(s.raw, s.width, s.height);
            Bitmap_CopyTransparent(screen_bitmap(slot), nullptr, nullptr, at.x, at.y, &source, 0, 0, s.width, s.height);
        },
        {{kFasterThan, 2, kSdl}}};
    return kind;
}

// The one kind with opaque set, so the peers use plain blits, and the goal is measured against
// memcpy rows that produce the same picture.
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

// Rows and contents are appended in the order of these calls. Each scene's run-length rows come
// before the banked rows that refer to their paths.
void add_drawing_rows(Catalogue& c) {
    const Scene grid = demo_grid();
    add_content(c, "demo grid: the 64 images of demo.spr", grid);
    add_rle_rows(c, grid);
    add_banked_rle_row(c, grid);
    add_bank_cost_row(c, grid);
    add_lit_rows(c, grid);
    const SpriteSize sizes[] = {kSize96, kSize256, kSize640};
    for (Generated kind : {kRobotLike, kDense})
        for (SpriteSize size : sizes)
            add_content(c, std::string(size_name(size)) + (kind == kRobotLike ? " robot-like" : " dense"),
                        generated_scene(size, kind));
    for (SpriteSize size : sizes) add_rle_rows(c, generated_scene(size, kRobotLike));
    for (SpriteSize size : sizes) add_banked_rle_row(c, generated_scene(size, kRobotLike));
    for (SpriteSize size : sizes) add_lit_rows(c, generated_scene(size, kRobotLike));
    // The unclipped pass matters beyond its own rows: the dense banked rows below use scenes with
    // the same names and refer to the peer and limit paths added here.
    for (SpriteSize size : sizes)
        for (Clip clip : {kUnclipped, kClipX, kClipY}) add_rle_rows(c, generated_scene(size, kDense, clip));
    for (SpriteSize size : sizes) add_banked_rle_row(c, generated_scene(size, kDense));
    for (SpriteSize size : sizes) add_lit_rows(c, generated_scene(size, kDense));
    // Taking addresses is sound because both functions return references to static objects.
    for (const CopyKind* kind : {&remap_copy(), &transparent_copy()})
        for (SpriteSize size : sizes) add_copy_rows(c, size, *kind);
    for (SpriteSize size : sizes) add_fill_row(c, size);
    for (SpriteSize size : sizes) add_copy_rows(c, size, opaque_copy());
}

}  // namespace peers
