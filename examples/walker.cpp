// SPDX-License-Identifier: Zlib
// walker: a minimal game. The demo robot walks over a lit tile map with the
// arrow keys (grey or keypad), carrying a lamp, and steps its legs once a
// timer tick. Everything is drawn into the back buffer, the status line
// through a kit virtual buffer over it, then Mouse_ShowBackBuffer copies it
// to the work page, draws the software cursor and flips the pages. Held keys
// walk (Key_GetState); Escape comes through the key queue. Headless:
//   MORVIT_VIDEO=headless MORVIT_SCRIPT=walker.script ./walker
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "cutil/fgmisc/fgmisc.h"
#include "data_file.h"
#include "host/host.h"
#include "kit/kit.h"
#include "lib/backbuf/backbuf.h"
#include "lib/keyboard/keyboard.h"
#include "lib/mouse/mouse.h"
#include "lib/palette/palette.h"
#include "lib/sprite/sprite.h"
#include "lib/tile/tile.h"
#include "lit_map.h"
#include "pc/pc.h"

namespace {

constexpr int kStep = 3;  // pixels walked a tick
constexpr int kFeet = 2;  // the demo robot's hot spot on the ground between its feet
constexpr int kTextColour = 15;

struct Heading {
    uint32_t grey_key, keypad_key;
    int dx, dy, rotation;  // the demo robot's rotation that faces this way
};
constexpr Heading kHeadings[] = {{KEY_GREY_RIGHT, KEY_KP_RIGHT, 1, 0, 2},
                                 {KEY_GREY_LEFT, KEY_KP_LEFT, -1, 0, 6},
                                 {KEY_GREY_UP, KEY_KP_UP, 0, -1, 4},
                                 {KEY_GREY_DOWN, KEY_KP_DOWN, 0, 1, 0}};

struct Robot {
    SPRITE* sprite;
    int x = SCREEN_WIDTH / 2, y = SCREEN_HEIGHT / 2;  // where its feet stand
    int frame = 0, rotation = 0;
};

std::atomic<bool> quit{false};

// One tick: the first arrow key held turns the robot, moves it and steps its legs.
void walk(Robot& robot) {
    for (const Heading& h : kHeadings) {
        if (!((Key_GetState(h.grey_key) | Key_GetState(h.keypad_key)) & KEY_DOWN)) continue;
        robot.rotation = h.rotation;
        robot.x = std::clamp(robot.x + h.dx * kStep, 0, SCREEN_WIDTH - 1);
        robot.y = std::clamp(robot.y + h.dy * kStep, 0, SCREEN_HEIGHT - 1);
        robot.frame = (robot.frame + 1) % Sprite_Frames(robot.sprite);
        return;
    }
}

// Escape in the key queue ends the game; other keys are dropped. Key_GetEvent
// would wait on an empty queue, so it follows a successful peek.
void read_keys() {
    for (KEYEVENT event; Key_PeekEvent(&event);) {
        Key_GetEvent(&event);
        if (event.code == KEY_ESC) quit = true;
    }
}

void draw(const Robot& robot, int status_buffer) {
    draw_lit_map(backbuf, robot.x, robot.y - 40);  // the lamp in its hand
    int hot_x, hot_y;
    Sprite_Hotspot(robot.sprite, kFeet, robot.frame, robot.rotation, &hot_x, &hot_y);
    Bitmap_DrawRlePixmap(backbuf, nullptr, nullptr, robot.x - hot_x, robot.y - hot_y,
                         Sprite_FrameData(robot.sprite, robot.frame, robot.rotation), Sprite_Width(robot.sprite),
                         Sprite_Height(robot.sprite), Graph_IdentityRemap());
    kit_open_virtual_buffer(status_buffer);
    fgprintat(4, 2, kTextColour, "walker  x %3d  y %3d  tick %u   arrows walk, Escape quits", robot.x, robot.y,
              pc_ticks());
    kit_close_virtual_buffer();
    Mouse_ShowBackBuffer();
}

// The cursor: 32 x 32 colours, 0 transparent; a white wedge with a dark
// edge, its tip (the hot spot) at the top-left.
unsigned char arrow[GRAPH_CURSOR_SIZE * GRAPH_CURSOR_SIZE];
void make_arrow() {
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x <= y * 2 / 3; ++x)
            arrow[y * GRAPH_CURSOR_SIZE + x] = (x == 0 || x == y * 2 / 3 || y == 17) ? 8 : 15;
}

}  // namespace

int main(int argc, char** argv) {
    host_start("walker", argc, argv);
    host_set_quit_hook([] { quit = true; });
    if (!PaletteStuff_Load(data_file("tiles.pal").c_str()) || !Tile_Init(data_file("demo.til").c_str())) return 1;
    Robot robot{Sprite_Load(data_file("demo.spr").c_str(), 0, 0)};
    if (!robot.sprite || !Graph_Init()) return 1;
    Graph_InitPages();
    Graph_ClearScreen();
    PaletteStuff_Apply();                  // after the mode set, which loads the default palette
    Graph_SetPalette(dac_buffer, 0, 256);  // and lib/graph's copy, for PCX_SaveScreen
    Backbuf_Init();
    if (!backbuf) return 1;
    const int status_buffer = kit_define_virtual_buffer(backbuf->data, backbuf->x_size, backbuf->y_size);
    Key_Install();
    Key_EnableQueue(1);
    Mouse_Init();  // resets the cursor: set it afterwards
    Mouse_SetLimits(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    Mouse_SetPosition(SCREEN_WIDTH - 100, 100);
    make_arrow();
    Mouse_SetCursor(arrow, 1, 0, 0);
    Mouse_ShowCursor();

    for (uint32_t tick = pc_ticks(); !quit;) {
        Mouse_Poll();  // an interrupt point: keys and mouse events arrive
        read_keys();
        for (; tick != pc_ticks(); ++tick) walk(robot);
        draw(robot, status_buffer);
    }

    Mouse_Done();
    Key_Remove();
    kit_release_virtual_buffer(status_buffer);
    Backbuf_Done();
    Sprite_Free(robot.sprite);
    Tile_Done();
    Graph_Done();
    return 0;
}
