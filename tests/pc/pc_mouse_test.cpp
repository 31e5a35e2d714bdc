// SPDX-License-Identifier: Zlib
// The mouse driver: reset, position and range, motion counters, and the
// user event handler with its mask, called only at interrupt points.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tests/pc/pc_fixture.h"

namespace {

// Feeds host mouse input to the emulated driver and checks the INT 33h results and the calls made
// to the event handler. Input changes position, buttons and counters at once, but events wait
// until an interrupt point, where the handler set through install receives them. The usual
// handler, record, appends the registers to the global seen list, which the tests compare with the
// expected calls. SetUp empties that list, resets the machine and selects VBE mode 0x101, whose
// 640 by 480 size sets the driver's range.
struct Seen {
    uint32_t ax, bx, cx, dx;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> seen;
void record(const PC_REGS* r) { seen.push_back({r->x.eax, r->x.ebx, r->x.ecx, r->x.edx}); }

// Function 0x0C takes the event mask in CX; a mask of zero removes the handler.
void install(uint16_t mask, PC_MouseCallback callback = record) {
    PC_REGS in = pc_regs(0x0C, 0, mask);
    in.callback = callback;
    pc_int386(0x33, &in, &in);
}

class MouseDriver : public ::testing::Test {
protected:
    void SetUp() override {
        pc_reset();
        seen.clear();
        pc_call(0x10, 0x4F02, 0x101);
    }
    static PC_REGS position() { return pc_call(0x33, 3); }
};

TEST_F(MouseDriver, ResetReportsDriverAndScreenRange) {
    PC_REGS r = pc_call(0x33, 0);
    EXPECT_EQ(r.w.ax, 0xFFFF);
    EXPECT_EQ(r.w.bx, 3);
    // Reset puts the pointer at the centre of the screen, 640 / 2 and 480 / 2.
    r = position();
    EXPECT_EQ(r.w.cx, 320);
    EXPECT_EQ(r.w.dx, 240);
    pc_mouse_move_to(10000, 10000);
    r = position();
    EXPECT_EQ(r.w.cx, 639);
    EXPECT_EQ(r.w.dx, 479);
}

TEST_F(MouseDriver, RangeAndPosition) {
    pc_call(0x33, 0);
    pc_call(0x33, 7, 0, 100, 10);  // reversed: 10..100
    pc_call(0x33, 8, 0, 5, 50);
    PC_REGS r = position();
    EXPECT_EQ(r.w.cx, 100) << "position clamped into the new range";
    EXPECT_EQ(r.w.dx, 50);
    pc_call(0x33, 4, 0, 0, 1000);
    r = position();
    EXPECT_EQ(r.w.cx, 10);
    EXPECT_EQ(r.w.dx, 50);
    // 10 + 30 gives 40, while 50 - 100 stops at the lower limit of 5.
    pc_mouse_motion(30, -100);
    r = position();
    EXPECT_EQ(r.w.cx, 40);
    EXPECT_EQ(r.w.dx, 5);
    // The range may be wider than the 640-pixel screen.
    pc_call(0x33, 7, 0, 0, 1279);
    pc_mouse_move_to(1200, 20);
    EXPECT_EQ(position().w.cx, 1200);
    // Extreme host input clamps and saturates without overflowing.
    pc_call(0x33, 0x0B);
    pc_mouse_motion(INT_MAX, INT_MIN);
    pc_mouse_motion(INT_MAX, INT_MIN);
    r = pc_call(0x33, 0x0B);
    EXPECT_EQ(int16_t(r.w.cx), 32767);
    EXPECT_EQ(int16_t(r.w.dx), -32768);
    // The limits are still 0..1279 and 5..50, so the result is 0 and 50.
    pc_mouse_move_to(INT_MIN, INT_MAX);
    r = position();
    EXPECT_EQ(r.w.cx, 0);
    EXPECT_EQ(r.w.dx, 50);
}

TEST_F(MouseDriver, ButtonsAndMotionCounters) {
    pc_call(0x33, 0);
    pc_mouse_button(0, true);
    pc_mouse_button(2, true);
    // Button n is bit n of BX: left (1) and middle (4) make 5.
    EXPECT_EQ(position().w.bx, 5);
    pc_mouse_button(0, false);
    pc_mouse_button(7, true);  // no such button
    EXPECT_EQ(position().w.bx, 4);

    pc_mouse_motion(5, -3);
    pc_mouse_motion(-1000, 2);  // counted even where the position stops at the edge
    PC_REGS r = pc_call(0x33, 0x0B);
    // 5 - 1000 is -995 and -3 + 2 is -1.
    EXPECT_EQ(int16_t(r.w.cx), -995);
    EXPECT_EQ(int16_t(r.w.dx), -1);
    r = pc_call(0x33, 0x0B);
    EXPECT_EQ(r.w.cx, 0);
    EXPECT_EQ(r.w.dx, 0);
}

TEST_F(MouseDriver, CallbackRunsOnlyAtInterruptPointsWithMaskedEvents) {
    pc_call(0x33, 0);
    // The mask covers movement (0x01), left press and release (0x02, 0x04) and right press and
    // release (0x08, 0x10).
    install(0x1F);
    pc_mouse_move_to(100, 200);
    pc_mouse_button(0, true);
    pc_mouse_button(1, true);
    pc_mouse_button(2, true);  // middle: not in the mask
    pc_mouse_button(1, false);
    pc_mouse_button(0, false);
    EXPECT_TRUE(seen.empty());
    pc_interrupt_point();
    // Each event keeps the buttons as they were when it happened, not at delivery. The middle
    // press raises no call of its own, yet its bit shows in the later ones: 5 after the right
    // release, 4 after the left.
    const std::vector<Seen> expected{
        {0x01, 0, 100, 200}, {0x02, 1, 100, 200}, {0x08, 3, 100, 200}, {0x10, 5, 100, 200}, {0x04, 4, 100, 200}};
    EXPECT_EQ(seen, expected);
    seen.clear();
    pc_interrupt_point();
    EXPECT_TRUE(seen.empty());

    install(0x60);  // middle only
    pc_mouse_motion(1, 1);
    pc_mouse_button(2, false);
    pc_idle();
    // The movement is outside the mask and makes no call, but the release reports the moved
    // position.
    EXPECT_EQ(seen, (std::vector<Seen>{{0x40, 0, 101, 201}}));
}

TEST_F(MouseDriver, MovesCoalesceAndNoMoveAtTheEdge) {
    pc_call(0x33, 0);
    install(0x1F);
    pc_mouse_move_to(0, 0);
    pc_mouse_motion(-5, -5);  // clamped: no movement
    pc_mouse_motion(3, 4);
    pc_mouse_motion(3, 4);
    pc_interrupt_point();
    // The pending moves merge into one event at the final position, 3 + 3 and 4 + 4.
    EXPECT_EQ(seen, (std::vector<Seen>{{0x01, 0, 6, 8}}));
}

TEST_F(MouseDriver, ResetAndZeroMaskRemoveTheHandler) {
    pc_call(0x33, 0);
    install(0x1F);
    pc_mouse_button(0, true);
    pc_call(0x33, 0);
    pc_interrupt_point();
    EXPECT_TRUE(seen.empty()) << "pending events go with the handler";
    install(0x1F);
    pc_mouse_button(0, false);
    // Drops the release still pending as well as stopping new events.
    install(0);
    pc_mouse_button(0, true);
    pc_interrupt_point();
    EXPECT_TRUE(seen.empty());
}

// A callback that reaches an interrupt point is not re-entered.
void nesting_callback(const PC_REGS* r) {
    record(r);
    // The second event is already pending here. The zero entry pushed afterwards marks the return,
    // so events and markers must alternate.
    pc_interrupt_point();
    seen.push_back({0, 0, 0, 0});
}

TEST_F(MouseDriver, CallbackIsNotReentered) {
    pc_call(0x33, 0);
    install(0x1F, nesting_callback);
    pc_mouse_button(0, true);
    pc_mouse_button(0, false);
    pc_interrupt_point();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1], (Seen{0, 0, 0, 0}));
    EXPECT_EQ(seen[2].ax, 0x04u);
}

TEST_F(MouseDriver, WithoutADriverCallsAreHarmless) {
    pc_mouse_set_present(false);
    EXPECT_EQ(pc_call(0x33, 0).w.ax, 0);
    install(0x1F);
    // With no driver these functions leave BX, CX and DX as they were passed in.
    for (uint32_t f : {3u, 4u, 7u, 8u, 0x0Bu}) {
        const PC_REGS r = pc_call(0x33, f, 0x11, 0x22, 0x33);
        EXPECT_EQ(r.x.ebx, 0x11u);
        EXPECT_EQ(r.x.ecx, 0x22u);
        EXPECT_EQ(r.x.edx, 0x33u);
    }
    pc_mouse_motion(5, 5);
    pc_mouse_button(0, true);
    pc_interrupt_point();
    EXPECT_TRUE(seen.empty());
    pc_reset();
    EXPECT_EQ(pc_call(0x33, 0).w.ax, 0xFFFF) << "reset brings the driver back";
}

}  // namespace
