// SPDX-License-Identifier: Zlib
// The mouse driver (interrupt 0x33): position integrated from the host's
// motion and clamped to the range of functions 7 and 8, three buttons,
// motion counters, and the user event handler of function 0x0C. Events are
// filtered by the handler's event mask when they happen, kept pending, and
// handed to the handler only at an interrupt point.
//
// Without a driver (pc_mouse_set_present(false)) function 0 reports AX = 0
// and every other call returns with the registers unchanged, as a call
// through an empty vector does; host input is then ignored.
#include <algorithm>
#include <deque>

#include "pc/pc_private.h"

namespace pc_private {
namespace {

constexpr uint16_t kDriverPresent = 0xFFFF;
constexpr uint16_t kButtonCount = 3;
constexpr size_t kMaxPending = 1024;

constexpr uint16_t kEventMoved = 0x01;
// Down and up bits of left, right, middle: 0x02/0x04, 0x08/0x10, 0x20/0x40.
constexpr uint16_t event_down(int button) { return uint16_t(0x02 << (2 * button)); }
constexpr uint16_t event_up(int button) { return uint16_t(0x04 << (2 * button)); }

struct Event {
    uint16_t bits;
    uint16_t buttons;
    int x, y;
    int16_t mickeys_x, mickeys_y;
};

struct Range {
    int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
};

struct Mouse {
    bool present = true;
    int x = 320, y = 100;  // as after a reset in text mode
    Range range;
    uint16_t buttons = 0;                  // bit 0 left, bit 1 right, bit 2 middle
    int32_t counter_x = 0, counter_y = 0;  // mickeys since the last function 0x0B
    int32_t total_x = 0, total_y = 0;      // mickeys for the handler's SI and DI
    uint16_t event_mask = 0;
    PC_MouseCallback callback = nullptr;
    std::deque<Event> pending;
    bool delivering = false;
};
Mouse mouse;

int clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

void clamp_position() {
    mouse.x = clamp(mouse.x, mouse.range.min_x, mouse.range.max_x);
    mouse.y = clamp(mouse.y, mouse.range.min_y, mouse.range.max_y);
}

// The range a reset gives: the screen of the current mode (640 x 200 in
// text mode, where the driver counts 8 units per character cell).
void reset_range() {
    const int width = video_text_mode() ? 640 : video_width();
    const int height = video_text_mode() ? 200 : video_height();
    mouse.range = {0, width - 1, 0, height - 1};
    mouse.x = width / 2;
    mouse.y = height / 2;
}

void post(uint16_t bits) {
    bits &= mouse.event_mask;
    if (!bits || !mouse.callback) return;
    const Event e{bits, mouse.buttons, mouse.x, mouse.y, int16_t(mouse.total_x), int16_t(mouse.total_y)};
    // Consecutive pure movements need only the latest position.
    if (bits == kEventMoved && !mouse.pending.empty() && mouse.pending.back().bits == kEventMoved) {
        mouse.pending.back() = e;
        return;
    }
    if (mouse.pending.size() < kMaxPending) mouse.pending.push_back(e);
}

// Counts saturate instead of overflowing; the handler sees them as 16 bits.
void add_mickeys(int32_t& counter, int64_t delta) {
    counter = int32_t(std::clamp<int64_t>(counter + delta, -0x40000000, 0x40000000));
}

// Host input may be anything an int holds: work in 64 bits, then clamp.
void move(int64_t dx, int64_t dy, int64_t x, int64_t y) {
    if (!mouse.present) return;
    add_mickeys(mouse.counter_x, dx);
    add_mickeys(mouse.counter_y, dy);
    add_mickeys(mouse.total_x, dx);
    add_mickeys(mouse.total_y, dy);
    const int old_x = mouse.x, old_y = mouse.y;
    mouse.x = int(std::clamp<int64_t>(x, mouse.range.min_x, mouse.range.max_x));
    mouse.y = int(std::clamp<int64_t>(y, mouse.range.min_y, mouse.range.max_y));
    if (mouse.x != old_x || mouse.y != old_y) post(kEventMoved);
}

// Function 0: reset. Handler removed, range and position to the screen,
// counters cleared; the buttons stay as the hardware holds them.
void reset(PC_REGS& r) {
    if (!mouse.present) {
        set_word(r.x.eax, 0);
        return;
    }
    reset_range();
    mouse.counter_x = mouse.counter_y = 0;
    mouse.event_mask = 0;
    mouse.callback = nullptr;
    mouse.pending.clear();
    set_word(r.x.eax, kDriverPresent);
    set_word(r.x.ebx, kButtonCount);
}

// Functions 7 and 8: CX and DX are the two ends of the range in either order.
void set_range(PC_REGS& r, bool vertical) {
    const int a = int16_t(r.w.cx), b = int16_t(r.w.dx);
    int& low = vertical ? mouse.range.min_y : mouse.range.min_x;
    int& high = vertical ? mouse.range.max_y : mouse.range.max_x;
    low = std::min(a, b);
    high = std::max(a, b);
    clamp_position();
}

uint16_t take_counter(int32_t& counter) {
    const int32_t value = clamp(counter, -32768, 32767);
    counter = 0;
    return uint16_t(int16_t(value));
}

}  // namespace

void mouse_reset() {
    mouse = Mouse{};
    reset_range();
}

void mouse_service(Call& call) {
    PC_REGS& r = call.regs;
    const uint16_t function = r.w.ax;
    if (function == 0) return reset(r);
    if (!mouse.present) return;
    switch (function) {
        case 0x03:
            set_word(r.x.ebx, mouse.buttons);
            set_word(r.x.ecx, uint16_t(mouse.x));
            set_word(r.x.edx, uint16_t(mouse.y));
            return;
        case 0x04:
            mouse.x = int16_t(r.w.cx);
            mouse.y = int16_t(r.w.dx);
            clamp_position();
            return;
        case 0x07:
            return set_range(r, false);
        case 0x08:
            return set_range(r, true);
        case 0x0B:
            set_word(r.x.ecx, take_counter(mouse.counter_x));
            set_word(r.x.edx, take_counter(mouse.counter_y));
            return;
        case 0x0C:
            mouse.event_mask = r.w.cx;
            mouse.callback = r.callback;
            if (!mouse.callback || !mouse.event_mask) mouse.pending.clear();
            return;
        default:
            return;
    }
}

// Each pending event goes to the handler with AX = event bits, BX = buttons,
// CX = x, DX = y, SI and DI = the motion counts, all as 16-bit values. The
// handler is not re-entered: events that arrive while it runs wait.
void mouse_deliver() {
    if (mouse.delivering) return;
    mouse.delivering = true;
    while (!mouse.pending.empty() && mouse.callback) {
        const Event e = mouse.pending.front();
        mouse.pending.pop_front();
        PC_REGS regs;
        pc_regs_clear(&regs);
        regs.x.eax = e.bits;
        regs.x.ebx = e.buttons;
        regs.x.ecx = uint16_t(e.x);
        regs.x.edx = uint16_t(e.y);
        regs.x.esi = uint16_t(e.mickeys_x);
        regs.x.edi = uint16_t(e.mickeys_y);
        mouse.callback(&regs);
    }
    mouse.delivering = false;
}

}  // namespace pc_private

void pc_mouse_set_present(bool present) {
    pc_private::mouse.present = present;
    if (!present) {
        pc_private::mouse.callback = nullptr;
        pc_private::mouse.pending.clear();
    }
}

void pc_mouse_motion(int dx, int dy) {
    using pc_private::mouse;
    pc_private::move(dx, dy, int64_t(mouse.x) + dx, int64_t(mouse.y) + dy);
}

// An absolute move counts as the motion that would have brought the
// pointer there.
void pc_mouse_move_to(int x, int y) {
    using pc_private::mouse;
    pc_private::move(int64_t(x) - mouse.x, int64_t(y) - mouse.y, x, y);
}

void pc_mouse_button(int button, bool down) {
    using namespace pc_private;
    if (!mouse.present || button < 0 || button >= kButtonCount) return;
    const uint16_t bit = uint16_t(1u << button);
    if (bool(mouse.buttons & bit) == down) return;
    mouse.buttons = uint16_t(down ? mouse.buttons | bit : mouse.buttons & ~bit);
    post(down ? event_down(button) : event_up(button));
}
