// SPDX-License-Identifier: Zlib
// The mouse driver interface: position, range, polled buttons, the driver
// event callback with double clicks and its queue, and the cursor calls.
#include "lib/mouse/mouse.h"

#include <algorithm>
#include <atomic>

#include "lib/backbuf/backbuf.h"
#include "lib/graph/graph.h"
#include "lib/keyboard/keyboard.h"
#include "lib/utils/utils.h"

namespace {

constexpr int kMouseInterrupt = 0x33;
constexpr uint16_t kDriverReset = 0x00;
constexpr uint16_t kDriverGetState = 0x03;
constexpr uint16_t kDriverSetPosition = 0x04;
constexpr uint16_t kDriverSetXRange = 0x07;
constexpr uint16_t kDriverSetYRange = 0x08;
constexpr uint16_t kDriverReadMotion = 0x0B;
constexpr uint16_t kDriverSetHandler = 0x0C;
constexpr uint16_t kDriverPresent = 0xFFFF;
constexpr uint16_t kHandlerEvents = 0x1F;  // movement, left and right press and release

struct Point {
    int x = 0, y = 0;
};

// Polled state of one button: down is 0 or the button's value (1 left, 2 right).
struct PolledButton {
    int down = 0;
    int pressed = 0;
    int released = 0;
};

// Double-click state of one button.
struct ClickState {
    uint32_t last_press = 0;
    bool pressed_before = false;  // last_press holds a real press
    bool doubled = false;         // the last press completed a double click
};

struct MouseState {
    int present = 0;
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    Point position, previous, pointer, hot, draw;
    PolledButton left, right;
    uint32_t interval = MOUSE_DOUBLE_CLICK_TICKS;
    ClickState left_click, right_click;
    bool moved = false;
    RingQueue<MOUSEEVENT, MOUSE_QUEUE_SIZE> queue;
    MOUSEEVENT scratch{};
    uint32_t scratch_time = 0;
    BITMAP cursor{nullptr, 1, GRAPH_CURSOR_SIZE, GRAPH_CURSOR_SIZE};
    int cursor_id = 0;
    const unsigned char* cursor_pixels = nullptr;
};

MouseState ms;
std::atomic<bool> cursor_busy{false};
std::atomic<bool> callback_busy{false};

PC_REGS driver_call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
    return pc_call(kMouseInterrupt, function, 0, cx, dx);
}

void install_callback() {
    PC_REGS in = pc_regs(kDriverSetHandler, 0, kHandlerEvents);
    in.callback = Mouse_DriverCallback;
    pc_call(kMouseInterrupt, in);
}

// Where the cursor image goes: the pointer less the hot spot.
Point cursor_position() { return Point{ms.pointer.x - ms.hot.x, ms.pointer.y - ms.hot.y}; }

void update_draw_position() { ms.draw = cursor_position(); }

// Graph_Flip asks here where to draw the cursor.
void cursor_source(int* x, int* y) {
    const Point at = cursor_position();
    *x = at.x;
    *y = at.y;
}

void poll_button(PolledButton& button, int now) {
    button.pressed = (now != 0 && button.down == 0) ? 1 : 0;
    button.released = (now == 0 && button.down != 0) ? 1 : 0;
    button.down = now;
}

// A press completes a double click when the previous press of this button
// was single, came less than the interval before, and no movement came since.
bool press_is_double(ClickState& click, uint32_t time) {
    const bool doubled = !click.doubled && click.pressed_before && time - click.last_press < ms.interval && !ms.moved;
    click.doubled = doubled;
    click.last_press = time;
    click.pressed_before = true;
    ms.moved = false;
    return doubled;
}

uint32_t replace_bit(uint32_t mask, uint32_t bit, uint32_t with) { return (mask & ~bit) | with; }

// An interrupt point first, so that events the driver holds are queued.
// Returns the event's mask, 0 when the queue is empty.
uint32_t queue_read(MOUSEEVENT* ev, bool take) {
    pc_interrupt_point();
    ev->mask = 0;
    ms.queue.read(ev, take);
    return ev->mask;
}

}  // namespace

void Mouse_Init(void) {
    Graph_CursorInit();
    ms.present = 0;
    ms.min_x = ms.max_x = ms.min_y = ms.max_y = 0;
    ms.position = ms.previous = ms.pointer = ms.hot = ms.draw = Point{};
    ms.left = ms.right = PolledButton{};
    ms.interval = MOUSE_DOUBLE_CLICK_TICKS;
    ms.left_click = ms.right_click = ClickState{};
    ms.moved = false;
    ms.queue.clear();
    ms.scratch = MOUSEEVENT{};
    ms.scratch_time = 0;
    ms.cursor.data = nullptr;
    ms.cursor_id = 0;
    ms.cursor_pixels = nullptr;
    Graph_SetCursorSource(cursor_source);
    if (driver_call(kDriverReset).w.ax != kDriverPresent) return;
    ms.present = 1;
    Mouse_Poll();
    install_callback();
}

void Mouse_Done(void) {
    if (ms.present) driver_call(kDriverReset);
    Graph_SetCursorSource(nullptr);
}

int Mouse_IsPresent(void) { return ms.present; }

void Mouse_SetLimits(int x1, int y1, int x2, int y2) {
    ms.min_x = std::min(x1, x2);
    ms.max_x = std::max(x1, x2);
    ms.min_y = std::min(y1, y2);
    ms.max_y = std::max(y1, y2);
    driver_call(kDriverSetXRange, static_cast<uint16_t>(ms.min_x), static_cast<uint16_t>(ms.max_x));
    driver_call(kDriverSetYRange, static_cast<uint16_t>(ms.min_y), static_cast<uint16_t>(ms.max_y));
}

void Mouse_GetLimits(int* min_x, int* min_y, int* max_x, int* max_y) {
    *min_x = ms.min_x;
    *min_y = ms.min_y;
    *max_x = ms.max_x;
    *max_y = ms.max_y;
}

void Mouse_SetPosition(int x, int y) {
    x = std::min(std::max(x, ms.min_x), ms.max_x);
    y = std::min(std::max(y, ms.min_y), ms.max_y);
    ms.previous = ms.position;
    ms.position = Point{x, y};
    driver_call(kDriverSetPosition, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    ms.pointer = Point{x, y};
    update_draw_position();
    Graph_SetCursorPos(ms.draw.x, ms.draw.y);
}

void Mouse_SetX(int x) { Mouse_SetPosition(x, ms.position.y); }
void Mouse_SetY(int y) { Mouse_SetPosition(ms.position.x, y); }

void Mouse_Poll(void) {
    pc_interrupt_point();
    const uint16_t buttons = driver_call(kDriverGetState).w.bx;
    poll_button(ms.left, buttons & 1);
    poll_button(ms.right, buttons & 2);
    driver_call(kDriverReadMotion);
}

int Mouse_GetX(void) { return ms.position.x; }
int Mouse_GetY(void) { return ms.position.y; }
int Mouse_GetPrevX(void) { return ms.previous.x; }
int Mouse_GetPrevY(void) { return ms.previous.y; }
int Mouse_DeltaX(void) { return ms.position.x - ms.previous.x; }
int Mouse_DeltaY(void) { return ms.position.y - ms.previous.y; }
int Mouse_HasMoved(void) { return (Mouse_DeltaX() != 0 || Mouse_DeltaY() != 0) ? 1 : 0; }
int Mouse_LeftPressed(void) { return ms.left.pressed; }
int Mouse_LeftDown(void) { return ms.left.down; }
int Mouse_LeftReleased(void) { return ms.left.released; }
int Mouse_RightPressed(void) { return ms.right.pressed; }
int Mouse_RightDown(void) { return ms.right.down; }
int Mouse_RightReleased(void) { return ms.right.released; }

void Mouse_GetState(int* x, int* y, int* buttons) {
    Mouse_Poll();
    *x = ms.position.x;
    *y = ms.position.y;
    *buttons = ms.left.down + ms.right.down;
}

uint32_t Mouse_GetEvent(MOUSEEVENT* ev) { return queue_read(ev, true); }
uint32_t Mouse_PeekEvent(MOUSEEVENT* ev) { return queue_read(ev, false); }

void Mouse_SetCursor(unsigned char* pixels, int id, int hot_x, int hot_y) {
    while (cursor_busy.exchange(true)) pc_idle();
    ms.cursor.data = pixels;
    Graph_SetMouseCursor(&ms.cursor);
    ms.hot = Point{hot_x, hot_y};
    update_draw_position();
    ms.cursor_id = id;
    ms.cursor_pixels = pixels;
    cursor_busy.store(false);
}

int Mouse_GetCursorId(void) { return ms.cursor_id; }
const unsigned char* Mouse_GetCursorPixels(void) { return ms.cursor_pixels; }
void Mouse_ShowCursor(void) { Graph_ShowCursor(); }
void Mouse_HideCursor(void) { Graph_HideCursor(); }

void Mouse_SetCursorVisible(int flag) {
    if (flag)
        Graph_ShowCursor();
    else
        Graph_HideCursor();
}

int Mouse_IsCursorVisible(void) { return Graph_IsCursorShown(); }
void Mouse_ShowBackBuffer(void) { Graph_ShowBitmap(backbuf); }

// The driver calls this for every event it was asked for. The guard drops an
// event that arrives while the previous one is still being handled. The
// handler runs on the caller's stack: host stack frames are far larger than
// a real-mode callback stack, and a switched stack would hide it from the
// sanitizers.
void Mouse_DriverCallback(const PC_REGS* regs) {
    if (callback_busy.exchange(true)) return;
    Mouse_Handler(regs->w.ax, regs->w.bx, regs->w.cx, regs->w.dx);
    callback_busy.store(false);
}

void Mouse_Handler(uint32_t mask, int buttons, int x, int y) {
    ms.scratch = MOUSEEVENT{mask, x, y, buttons, Key_ShiftFlags()};
    ms.scratch_time = pc_ticks();
    if (mask & MOUSE_MOVED) {
        ms.moved = true;
        ms.position = ms.pointer = Point{x, y};
        update_draw_position();
        Graph_MoveCursor(ms.draw.x, ms.draw.y);
    }
    if (mask == MOUSE_MOVED) return;
    const uint32_t time = ms.scratch_time;
    if ((mask & MOUSE_LEFT_DOWN) && press_is_double(ms.left_click, time))
        mask = replace_bit(mask, MOUSE_LEFT_DOWN, MOUSE_LEFT_DOUBLE);
    if ((mask & MOUSE_RIGHT_DOWN) && press_is_double(ms.right_click, time))
        mask = replace_bit(mask, MOUSE_RIGHT_DOWN, MOUSE_RIGHT_DOUBLE);
    if ((mask & MOUSE_LEFT_UP) && ms.left_click.doubled) mask = replace_bit(mask, MOUSE_LEFT_UP, MOUSE_LEFT_DOUBLE_UP);
    if ((mask & MOUSE_RIGHT_UP) && ms.right_click.doubled)
        mask = replace_bit(mask, MOUSE_RIGHT_UP, MOUSE_RIGHT_DOUBLE_UP);
    ms.scratch.mask = mask;
    if (mask & ~MOUSE_MOVED) ms.queue.put(ms.scratch);
}
