// SPDX-License-Identifier: Zlib
// The 640 x 480 x 8 screen: mode set-up and shutdown, clearing, and the two
// display pages.
#include "lib/debug/debug.h"
#include "lib/graph/graph.h"
#include "lib/graph/graph_private.h"
#include "pc/pc.h"

#include <cstring>

using graph_private::screen;

namespace {

constexpr int kClearedBytes = 0x100000;  // the video memory Graph_ClearScreen zeroes

}  // namespace

// From here on a failed assertion returns the display to text mode before
// its message is printed.
int Graph_Init(void) {
    Debug_SetAssertHook(Graph_Done);
    if (Vesa_Init() && Vesa_SetMode(SCREEN_WIDTH, SCREEN_HEIGHT, 8)) return 1;
    Graph_Done();
    return 0;
}

void Graph_Done(void) {
    Vesa_TextMode();
    Vesa_FreeBuffers();
}

void Graph_ClearScreen(void) {
    Graph_SetCursorDrawing(0);
    graph_private::clear_save_unders();
    const int window_size = screen.window_size;
    if (window_size > 0) {
        unsigned char* window = pc_linear(screen.write_window.address);
        for (int bank = 0; bank < kClearedBytes / window_size; ++bank) {
            Vesa_SetWriteBank(bank);
            std::memset(window, 0, static_cast<size_t>(window_size));
        }
    }
    Graph_SetCursorDrawing(1);
}

void Graph_InitPages(void) {
    Graph_SetWorkPage(0);
    Graph_SetVisiblePage(1);
}

void Graph_SetWorkPage(int page) {
    DEBUG_ASSERT((page == 0) || (page == 1));
    screen.work_page = page;
}

int Graph_GetWorkPage(void) { return screen.work_page; }

int Graph_GetVisiblePage(void) { return screen.visible_page; }

int Graph_SetVisiblePage(int page) {
    DEBUG_ASSERT((page == 0) || (page == 1));
    screen.visible_page = page;
    return Vesa_SetDisplayStart(0, page * screen.lines_per_page);
}

void Graph_ShowBitmap(const BITMAP* bitmap) {
    Bitmap_ToScreen(bitmap, nullptr, nullptr, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    Graph_Flip();
}
