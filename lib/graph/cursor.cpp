// SPDX-License-Identifier: Zlib
// The 32 x 32 software mouse cursor with save-under buffers: drawn on the
// work page at each flip, and moved on the visible page at interrupt time.
// Save-under A always holds the visible page's pixels under the cursor.
#include "lib/debug/debug.h"
#include "lib/graph/graph.h"
#include "lib/graph/graph_private.h"

#include <algorithm>
#include <atomic>

using graph_private::screen;

namespace {

constexpr int kSize = GRAPH_CURSOR_SIZE;

unsigned char save_a_pixels[kSize * kSize];
unsigned char save_b_pixels[kSize * kSize];
unsigned char composite_pixels[kSize * kSize];
unsigned char scratch_pixels[kSize * kSize];
BITMAP save_a{save_a_pixels, 1, kSize, kSize};
BITMAP save_b{save_b_pixels, 1, kSize, kSize};
BITMAP composite{composite_pixels, 1, kSize, kSize};  // built by Graph_Flip
BITMAP scratch{scratch_pixels, 1, kSize, kSize};      // built at interrupt time

// Shared with the mouse driver's callback: single atomic stores, re-read.
std::atomic<BITMAP*> save_under_a{&save_a};
std::atomic<BITMAP*> save_under_b{&save_b};
std::atomic<const BITMAP*> cursor_bitmap{nullptr};
std::atomic<int> previous_x{0}, previous_y{0};
std::atomic<int> current_x{0}, current_y{0};
std::atomic<int> drawing{0};
std::atomic<int> shown{0};
std::atomic<void (*)(int* x, int* y)> cursor_source{nullptr};

// The part of the square at (x, y) that lies on the screen: its screen
// position, its position inside the square and its size.
struct Square {
    int screen_x, screen_y, x, y, width, height;
    bool empty() const { return width <= 0 || height <= 0; }
};

Square visible_part(int x, int y) {
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + kSize, SCREEN_WIDTH);
    const int bottom = std::min(y + kSize, SCREEN_HEIGHT);
    return {left, top, left - x, top - y, right - left, bottom - top};
}

bool has_cursor_image() {
    const BITMAP* cursor = cursor_bitmap;
    return cursor && cursor->data;
}

// The background under the visible part, then the cursor over it (colour 0
// transparent), into target.
void compose(BITMAP* target, const BITMAP* background, const Square& part) {
    Bitmap_Copy(target, nullptr, nullptr, part.x, part.y, background, part.x, part.y, part.width, part.height);
    Bitmap_CopyTransparent(target, nullptr, nullptr, 0, 0, cursor_bitmap, 0, 0, kSize, kSize);
}

// Puts back the bank selection of the code the cursor interrupted.
void restore_banks(int write_bank, int read_bank) {
    if (write_bank != -1)
        Vesa_SetBank(write_bank);
    else if (read_bank != -1)
        Vesa_SetBank(read_bank);
}

}  // namespace

void graph_private::clear_save_unders() {
    Bitmap_Clear(save_under_a, nullptr, nullptr, 0);
    Bitmap_Clear(save_under_b, nullptr, nullptr, 0);
}

void Graph_CursorInit(void) {
    save_under_a = &save_a;
    save_under_b = &save_b;
    cursor_bitmap = nullptr;
    previous_x = 0;
    previous_y = 0;
    current_x = 0;
    current_y = 0;
    drawing = 0;
    shown = 0;
}

void Graph_CursorOff(void) {
    drawing = 0;
    shown = 0;
}

void Graph_SetCursorPos(int x, int y) {
    current_x = x;
    current_y = y;
}

void Graph_HideCursor(void) { shown = 0; }

void Graph_ShowCursor(void) { shown = 1; }

int Graph_IsCursorShown(void) { return shown; }

void Graph_SetMouseCursor(const BITMAP* mouse_cursor) {
    DEBUG_ASSERT(mouse_cursor->x_size == 32);
    DEBUG_ASSERT(mouse_cursor->y_size == 32);
    cursor_bitmap = mouse_cursor;
}

void Graph_SetCursorSource(void (*get_position)(int* x, int* y)) { cursor_source = get_position; }

void Graph_SetCursorDrawing(int flag) { drawing = flag; }

int Graph_IsCursorDrawing(void) { return drawing; }

int Graph_Flip(void) {
    drawing = 0;
    int x = current_x;
    int y = current_y;
    if (auto* source = cursor_source.load()) source(&x, &y);
    previous_x = x;
    previous_y = y;
    current_x = x;
    current_y = y;

    const Square part = visible_part(x, y);
    if (!part.empty()) {
        Bitmap_FromScreen(save_under_a, nullptr, nullptr, part.x, part.y, part.screen_x, part.screen_y, part.width,
                          part.height);
        if (shown && has_cursor_image()) {
            compose(&composite, save_under_a, part);
            Bitmap_ToScreen(&composite, nullptr, nullptr, part.x, part.y, part.screen_x, part.screen_y, part.width,
                            part.height);
        }
    }

    const int drawn_page = screen.work_page;
    screen.work_page = screen.visible_page;
    const int result = Graph_SetVisiblePage(drawn_page);
    drawing = 1;
    return result;
}

void Graph_MoveCursor(int x, int y) {
    if (screen.vesa_busy || !drawing || !shown || !has_cursor_image()) return;
    current_x = x;
    current_y = y;
    const int write_bank = screen.write_bank;
    const int read_bank = screen.read_bank;

    const Square old_part = visible_part(previous_x, previous_y);
    if (!old_part.empty())
        Bitmap_ToVisible(save_under_a, old_part.x, old_part.y, old_part.screen_x, old_part.screen_y, old_part.width,
                         old_part.height);
    const Square part = visible_part(x, y);
    if (!part.empty()) {
        Bitmap_FromVisible(save_under_b, part.x, part.y, part.screen_x, part.screen_y, part.width, part.height);
        compose(&scratch, save_under_b, part);
        Bitmap_ToVisible(&scratch, part.x, part.y, part.screen_x, part.screen_y, part.width, part.height);
    }

    restore_banks(write_bank, read_bank);
    BITMAP* const drawn_under = save_under_b;
    save_under_b = save_under_a.load();
    save_under_a = drawn_under;
    previous_x = x;
    previous_y = y;
}
