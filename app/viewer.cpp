// SPDX-License-Identifier: Zlib
// The viewer: argument handling, start-up, the loop with its key table and
// mouse following, the colour banks, shutdown.
#include "app/viewer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "cutil/fgmisc/fgmisc.h"
#include "kit/kit.h"
#include "lib/debug/debug.h"
#include "lib/graph/graph.h"
#include "lib/keyboard/keyboard.h"
#include "lib/mouse/mouse.h"
#include "lib/palette/palette.h"
#include "lib/sprite/sprite.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"

namespace {

// Shows one sprite frame at a time on a two-page 640 x 480 screen and lets keys and the mouse
// change what is drawn. Viewer_Main checks the arguments and loads the palette and sprite before
// it touches the display, so errors print as plain text. A Viewer struct then passes through
// start_display, run_loop and stop_display. Input handlers only alter that struct and set redraw;
// draw_view is the one place that paints, and it clears redraw again. The quit flag and the remap
// tables live outside the struct, because Viewer_Quit and Viewer_RemapBank reach them without a
// Viewer.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kBanks = 8;
constexpr int kBankSize = 256;
constexpr int kBankFirstColour = 32;
constexpr int kBankColours = 10;
constexpr int kTextColour = 7;
constexpr int kBoxColour = 7;
constexpr int kMarkInfrontColour = 28;
constexpr int kMarkBehindColour = 25;
constexpr int kMarkArm = 4;

// Bank 0, where the viewer starts, shifts by 8 * 4, so colour 32 becomes 64 and 41 becomes 73.
// Bank 7 has order 0 and changes nothing. The largest shift, 56, gives 97 at most, so results stay
// within a byte.
constexpr int bank_order[kBanks] = {4, 1, 2, 3, 5, 6, 7, 0};

// Bank b is a remap table moving colours 32..41 up by 8 * bank_order[b].
alignas(256) unsigned char remap_banks[kBanks * kBankSize];

// Atomic so that a quit request may come from another thread than the one running the loop.
std::atomic<int> quit_requested{0};

void BuildRemapBanks() {
    for (int b = 0; b < kBanks; ++b) {
        unsigned char* bank = remap_banks + b * kBankSize;
        for (int c = 0; c < kBankSize; ++c) bank[c] = static_cast<unsigned char>(c);
        for (int c = kBankFirstColour; c < kBankFirstColour + kBankColours; ++c)
            bank[c] = static_cast<unsigned char>(c + 8 * bank_order[b]);
    }
}

// Decimal text to int as the standard conversion reads it (leading space,
// sign, digits; no number gives 0); values beyond int saturate.
int parse_int(const char* text) {
    // Where long is wider than int the two comparisons do the saturating; where it is the same
    // size, strtol has already limited the value.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// An index outside 0..count-1 becomes the magnitude of index modulo count.
int normalise(int index, int count) {
    // count must be above 0, since a remainder by 0 is undefined. With count 8, index 10 gives 2
    // and index -3 gives 3, not 5: negative input is mirrored, not wrapped.
    if (index >= 0 && index < count) return index;
    const int rest = index % count;
    return rest < 0 ? -rest : rest;
}

// Screen positions are worked out in 64 bits and brought back into int range
// where they leave the viewer: a sprite may declare sizes near the int limits.
int to_int(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// Both steps test only for the exact end value, so value must already lie in 0..count-1; normalise
// sees to that for the command line's numbers.
int step_back(int value, int count) { return value == 0 ? count - 1 : value - 1; }
int step_forward(int value, int count) { return value == count - 1 ? 0 : value + 1; }

// marks and redraw hold 0 or 1. The two page numbers must stay opposite, so that drawing goes to
// the page not on view. xhot, yhot and infront are refilled by each draw_view and are stale after
// a frame, rotation or hotspot change until then.
struct Viewer {
    SPRITE* sprite = nullptr;
    int width = 0, height = 0;
    int frame = 0, rotation = 0, hotspot = 0, bank = 0;
    int marks = 0;
    int redraw = 1;
    int visual_page = 1, active_page = 0;
    long long x = 0, y = 0;  // top-left corner of the frame on the screen
    int xhot = 0, yhot = 0, infront = 0;
};

// Callers add and subtract in 64 bits; the clamp happens here, once, just before the int
// interface.
void draw_line(long long x1, long long y1, long long x2, long long y2, int colour) {
    fgdrawline(to_int(x1), to_int(y1), to_int(x2), to_int(y2), colour);
}

// Uses the hotspot that draw_view has just fetched, so it must run after that call. The box lies
// one pixel outside the frame: a frame 100 wide at x 270 covers 270..369 and its sides stand at
// 269 and 370.
void draw_marks(const Viewer& v) {
    const long long hx = v.x + v.xhot;
    const long long hy = v.y + v.yhot;
    const int m = v.infront != 0 ? kMarkInfrontColour : kMarkBehindColour;
    draw_line(hx - kMarkArm, hy, hx + kMarkArm, hy, m);
    draw_line(hx, hy - kMarkArm, hx, hy + kMarkArm, m);
    const long long left = v.x - 1, top = v.y - 1, right = v.x + v.width, bottom = v.y + v.height;
    draw_line(left, top, right, top, kBoxColour);
    draw_line(left, top, left, bottom, kBoxColour);
    draw_line(left, bottom, right, bottom, kBoxColour);
    draw_line(right, v.y, right, bottom, kBoxColour);
}

// Flipping both numbers by exclusive or keeps them opposite. The page that becomes active still
// holds an older picture, which is why draw_view clears it first.
void flip_pages(Viewer& v) {
    v.visual_page ^= 1;
    v.active_page ^= 1;
    kit_set_visual_page(v.visual_page);
    kit_set_active_page(v.active_page);
}

// The whole view on the hidden page, then shown.
void draw_view(Viewer& v) {
    fgfillrect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0);
    fgprintat(0, 0, kTextColour, "(frame,rotation)=(%d,%d), hotspot=%d", v.frame, v.rotation, v.hotspot);
    // Must come before the next text line and draw_marks, which both read the values stored here.
    v.infront = Sprite_Hotspot(v.sprite, v.hotspot, v.frame, v.rotation, &v.xhot, &v.yhot);
    fgprintat(0, 12, kTextColour, "(xhot,yhot)=(%d,%d), infront=%d", v.xhot, v.yhot, v.infront);
    fgprintat(0, 30, kTextColour, "(xsize,ysize)=(%d,%d)", v.width, v.height);
    // Sets the position to the frame's bottom left pixel: y 140 with height 200 gives row 339.
    kit_move_to(to_int(v.x), to_int(v.y + v.height - 1));
    Vid_DrawRleFrame(Sprite_FrameData(v.sprite, v.frame, v.rotation), v.width, v.height,
                     remap_banks + v.bank * kBankSize);
    // Drawn after the frame, so the cross and box lie over its pixels.
    if (v.marks == 1) draw_marks(v);
    flip_pages(v);
    v.redraw = 0;
}

// The mouse position stands for the corner just past the frame's bottom right pixel, so the size
// is subtracted to get the top left. Without movement x and y stay as they are and no redraw is
// asked for.
void follow_mouse(Viewer& v) {
    Mouse_Poll();
    if (Mouse_DeltaX() != 0 || Mouse_DeltaY() != 0) {
        v.x = static_cast<long long>(Mouse_GetX()) - v.width;
        v.y = static_cast<long long>(Mouse_GetY()) - v.height;
        v.redraw = 1;
    }
}

// The key table; codes not in it change nothing.
void handle_key(Viewer& v, uint32_t code) {
    const int frames = Sprite_Frames(v.sprite);
    const int rotations = Sprite_Rotations(v.sprite);
    switch (code) {
        case KEY_ESC:
            quit_requested.store(1);
            return;
        case KEY_H:
            // Wraps to 0 after the last hotspot, and stays at 0 when the sprite reports none.
            v.hotspot = v.hotspot + 1 < Sprite_Hotspots(v.sprite) ? v.hotspot + 1 : 0;
            break;
        case KEY_B:
            v.marks ^= 1;
            break;
        case KEY_COMMA:
            // Comma and period cycle through frames 1 to frames - 1 and pass over frame 0. With 5
            // frames, comma goes 2, 1, 4; from frame 0 it also goes to 4. The arrow keys below
            // include frame 0.
            v.frame = v.frame > 1 ? v.frame - 1 : frames - 1;
            break;
        case KEY_PERIOD:
            if (v.frame == frames - 1)
                v.frame = frames == 1 ? 0 : 1;
            else
                v.frame = v.frame + 1;
            break;
        case KEY_KP_UP:
        case KEY_GREY_UP:
            v.frame = step_back(v.frame, frames);
            break;
        case KEY_KP_DOWN:
        case KEY_GREY_DOWN:
            v.frame = step_forward(v.frame, frames);
            break;
        case KEY_KP_LEFT:
        case KEY_GREY_LEFT:
            v.rotation = step_back(v.rotation, rotations);
            break;
        case KEY_KP_RIGHT:
        case KEY_GREY_RIGHT:
            v.rotation = step_forward(v.rotation, rotations);
            break;
        case KEY_KP_PGUP:
        case KEY_GREY_PGUP:
            v.bank = step_forward(v.bank, kBanks);
            break;
        case KEY_KP_PGDN:
        case KEY_GREY_PGDN:
            v.bank = step_back(v.bank, kBanks);
            break;
        default:
            return;
    }
    v.redraw = 1;
}

// Graphics come up before the palette, clip rectangle and pages are set, and the mouse limits
// before its position. The palette must have been loaded by then.
void start_display(Viewer& v) {
    fginitgraphics();
    // A failed library assertion returns the display to text mode first.
    Debug_SetAssertHook(Graph_Done);
    PaletteStuff_Apply();
    kit_set_clip_rect(0, kScreenWidth - 1, 0, kScreenHeight - 1);
    kit_set_visual_page(v.visual_page);
    kit_set_active_page(v.active_page);
    BuildRemapBanks();
    // A frame wider than the screen gets a negative start: width 700 gives -30, so it overhangs
    // both sides equally.
    v.x = (kScreenWidth - static_cast<long long>(v.width)) / 2;
    v.y = (kScreenHeight - static_cast<long long>(v.height)) / 2;
    Key_Install();
    Key_SetTypematic(0, 0);
    Key_EnableQueue(1);
    Mouse_Init();
    // The limits reach one frame size past the screen, so the frame can be pushed fully off any
    // side: with width 100 the mouse runs 0..740 and x runs -100..640.
    Mouse_SetLimits(0, 0, to_int(v.width + static_cast<long long>(kScreenWidth)),
                    to_int(v.height + static_cast<long long>(kScreenHeight)));
    // Matches the sum that follow_mouse undoes, so the first movement carries on from the centred
    // place instead of jumping.
    Mouse_SetPosition(to_int(v.x + v.width), to_int(v.y + v.height));
}

void run_loop(Viewer& v) {
    while (!quit_requested.load()) {
        // Remembered before drawing, because draw_view clears redraw and the input steps may set
        // it again in the same pass.
        const bool drew = v.redraw == 1;
        if (drew) draw_view(v);
        follow_mouse(v);
        KEYEVENT ev;
        // At most one key event is taken per pass, so queued keys that change the view are drawn
        // one by one.
        if (Key_PeekEvent(&ev)) {
            Key_GetEvent(&ev);
            handle_key(v, ev.code);
        }
        // A pass that showed nothing waits for input instead of spinning.
        if (!drew) pc_idle();
    }
}

// Takes things down in the reverse order of start_display: mouse, keyboard, then graphics.
void stop_display() {
    Mouse_Done();
    Key_Remove();
    fgclosegraphics();
}

}  // namespace

// Builds the tables itself, so it works without a running viewer. bank is not checked and must be
// 0..7. The pointer leads into static storage, which the caller must not free.
const unsigned char* Viewer_RemapBank(int bank) {
    BuildRemapBanks();
    return remap_banks + bank * kBankSize;
}

void Viewer_Quit(void) { quit_requested.store(1); }

int Viewer_Main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::printf("Usage: morvit palettefile.pal spritefile.spr [frame rotation]\n");
        return 1;
    }
    Viewer v;
    if (argc == 5) {
        v.frame = parse_int(argv[3]);
        v.rotation = parse_int(argv[4]);
    }
    if (!PaletteStuff_Load(argv[1])) {
        std::printf("Error loading palette file %s\n", argv[1]);
        return 1;
    }
    v.sprite = Sprite_Load(argv[2], 0, 0);
    if (v.sprite == nullptr) {
        std::printf("Error loading sprite file %s\n", argv[2]);
        return 1;
    }
    v.width = Sprite_Width(v.sprite);
    v.height = Sprite_Height(v.sprite);
    // The numbers were parsed before the sprite was loaded, so they can be brought into range only
    // here, once its counts are known.
    v.frame = normalise(v.frame, Sprite_Frames(v.sprite));
    v.rotation = normalise(v.rotation, Sprite_Rotations(v.sprite));
    // The flag outlives a run; left set by an earlier one, it would end the loop before its first
    // draw.
    quit_requested.store(0);
    start_display(v);
    run_loop(v);
    stop_display();
    return 0;
}
