// SPDX-License-Identifier: Zlib
// The mouse module over the emulated driver: range and position, polled
// edges, the event handler's double clicks and queue, and the callback path.
#include "lib/mouse/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/keyboard/keyboard.h"
#include "pc/pc.h"

namespace {

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        pc_reset();
        // Moves the tick count away from zero before Mouse_Init, so tests start at an ordinary
        // time. The case of a count near zero has its own test.
        pc_ticks_advance(1000);
        Mouse_Init();
        Mouse_SetLimits(0, 0, 639, 479);
    }
    void TearDown() override { Mouse_Done(); }
};

// Takes events until Mouse_GetEvent returns 0, its sign for an empty queue, and so leaves nothing
// behind for the next check.
std::vector<uint32_t> drain_masks() {
    std::vector<uint32_t> masks;
    MOUSEEVENT ev;
    while (Mouse_GetEvent(&ev) != 0) masks.push_back(ev.mask);
    return masks;
}

// One handler event after the given number of ticks.
struct Step {
    // Ticks that pass before this event, counted from the one before it, not from the start of the
    // case.
    uint32_t ticks;
    uint32_t mask;
};

// Calls the handler directly, without the driver, so time and masks are fully under the test's
// control. Nothing is read until all steps are done, so a case must fit in the queue.
std::vector<uint32_t> run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        pc_ticks_advance(s.ticks);
        Mouse_Handler(s.mask, 0, 10, 20);
    }
    return drain_masks();
}

constexpr uint32_t kMoved = MOUSE_MOVED;
constexpr uint32_t kLeftDown = MOUSE_LEFT_DOWN, kLeftUp = MOUSE_LEFT_UP;
constexpr uint32_t kRightDown = MOUSE_RIGHT_DOWN, kRightUp = MOUSE_RIGHT_UP;

TEST_F(Mouse, DoubleClickRules) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<uint32_t> masks;
    };
    // The time counts from press to press: 1 + 4 = 5 ticks still pair, 6 don't. A double click
    // uses up both presses, so a third starts anew. In "moved flag shared" the left press after
    // the movement is single and clears the flag, which lets the right press two ticks after its
    // first become a double.
    const std::vector<Case> cases = {
        {"5 ticks apart",
         {{0, kLeftDown}, {1, kLeftUp}, {4, kLeftDown}, {1, kLeftUp}},
         {kLeftDown, kLeftUp, MOUSE_LEFT_DOUBLE, MOUSE_LEFT_DOUBLE_UP}},
        {"6 ticks apart", {{0, kLeftDown}, {6, kLeftDown}}, {kLeftDown, kLeftDown}},
        {"same tick", {{0, kLeftDown}, {0, kLeftDown}}, {kLeftDown, MOUSE_LEFT_DOUBLE}},
        {"movement between", {{0, kLeftDown}, {1, kMoved}, {1, kLeftDown}}, {kLeftDown, kLeftDown}},
        {"movement with the second press", {{0, kLeftDown}, {1, kLeftDown | kMoved}}, {kLeftDown, kLeftDown | kMoved}},
        {"clicks pair up",
         {{0, kLeftDown}, {1, kLeftDown}, {1, kLeftDown}, {1, kLeftDown}, {0, kLeftUp}},
         {kLeftDown, MOUSE_LEFT_DOUBLE, kLeftDown, MOUSE_LEFT_DOUBLE, MOUSE_LEFT_DOUBLE_UP}},
        {"right button",
         {{0, kRightDown}, {0, kRightUp}, {5, kRightDown}, {0, kRightUp}, {2, kRightDown}, {0, kRightUp}},
         {kRightDown, kRightUp, MOUSE_RIGHT_DOUBLE, MOUSE_RIGHT_DOUBLE_UP, kRightDown, kRightUp}},
        {"buttons keep their own times",
         {{0, kLeftDown}, {1, kRightDown}, {1, kLeftDown}, {1, kRightDown}},
         {kLeftDown, kRightDown, MOUSE_LEFT_DOUBLE, MOUSE_RIGHT_DOUBLE}},
        {"moved flag shared",
         {{0, kLeftDown}, {0, kRightDown}, {1, kMoved}, {1, kLeftDown}, {0, kRightDown}},
         {kLeftDown, kRightDown, kLeftDown, MOUSE_RIGHT_DOUBLE}},
        {"pure movement not queued", {{0, kMoved}, {0, kMoved}}, {}},
    };
    for (const Case& c : cases) {
        // Forgets the last press and its time. Otherwise the first press of a case, often at zero
        // ticks, could pair with one from the case before.
        Mouse_Init();
        EXPECT_EQ(run(c.steps), c.masks) << c.what;
    }
}

TEST_F(Mouse, FirstPressAfterInitIsSingle) {
    pc_reset();  // tick count 0: a press at tick 2 must not pair with "no press"
    Mouse_Init();
    EXPECT_EQ(run({{2, kLeftDown}, {0, kLeftUp}, {1, kRightDown}}),
              (std::vector<uint32_t>{kLeftDown, kLeftUp, kRightDown}));
}

TEST_F(Mouse, TickCounterWrapsUnsigned) {
    // Leaves the count at 0xFFFFFFFE. The second press comes at 2, and the unsigned difference 2 -
    // 0xFFFFFFFE is 4, within the limit of 5.
    pc_ticks_advance(0xFFFFFFFFu - pc_ticks() - 1);  // two ticks before the wrap
    EXPECT_EQ(run({{0, kLeftDown}, {4, kLeftDown}}), (std::vector<uint32_t>{kLeftDown, MOUSE_LEFT_DOUBLE}));
}

TEST_F(Mouse, EventRecordCarriesPositionButtonsAndShift) {
    // The keyboard must be installed before the code is sent, and pc_interrupt_point comes before
    // the mouse event so that the shift state is known when the event is recorded.
    Key_Install();
    uint8_t lshift = 0x2A;
    pc_keyboard_send(&lshift, 1);
    pc_interrupt_point();
    Mouse_Handler(kLeftDown | kMoved, 1, 33, 44);
    // The keyboard handler is gone before the record is read, so the shift state is taken from the
    // event itself.
    Key_Remove();
    MOUSEEVENT ev{};
    ASSERT_EQ(Mouse_PeekEvent(&ev), kLeftDown | kMoved);
    EXPECT_EQ(Mouse_PeekEvent(&ev), kLeftDown | kMoved);  // peek keeps it
    ASSERT_EQ(Mouse_GetEvent(&ev), kLeftDown | kMoved);
    // The braces make a temporary copy, so EXPECT_EQ binds its reference to that and not to the
    // record's field.
    EXPECT_EQ(int64_t{ev.x}, 33);
    EXPECT_EQ(int64_t{ev.y}, 44);
    EXPECT_EQ(int64_t{ev.buttons}, 1);
    EXPECT_EQ(uint8_t{ev.shift}, KEY_SHIFT_LEFT);
    EXPECT_EQ(Mouse_GetX(), 33);
    EXPECT_EQ(Mouse_GetY(), 44);
    EXPECT_EQ(Mouse_GetEvent(&ev), 0u);
    EXPECT_EQ(uint32_t{ev.mask}, 0u);
}

TEST_F(Mouse, PureMovementMovesThePosition) {
    Mouse_Handler(kMoved, 0, 300, 200);
    EXPECT_EQ(Mouse_GetX(), 300);
    EXPECT_EQ(Mouse_GetY(), 200);
    // The position was 0 after SetUp, so the whole 300 counts as movement.
    EXPECT_EQ(Mouse_DeltaX(), 300);  // against the position before the last set
    EXPECT_EQ(Mouse_HasMoved(), 1);
    MOUSEEVENT ev;
    EXPECT_EQ(Mouse_GetEvent(&ev), 0u);
}

TEST_F(Mouse, QueueHoldsThirtyTwoEvents) {
    // One event more than the queue holds. Events 0 to 31 come back in order, so the 33rd is
    // dropped and none of the older ones is overwritten.
    for (int i = 0; i < MOUSE_QUEUE_SIZE + 1; ++i) {
        // Ten ticks are more than the double click limit, so every press stays a plain kLeftDown.
        pc_ticks_advance(10);
        Mouse_Handler(kLeftDown, 1, i, 0);
    }
    MOUSEEVENT ev;
    for (int i = 0; i < MOUSE_QUEUE_SIZE; ++i) {
        ASSERT_EQ(Mouse_GetEvent(&ev), kLeftDown);
        EXPECT_EQ(int64_t{ev.x}, i);
    }
    EXPECT_EQ(Mouse_GetEvent(&ev), 0u);
    Mouse_Handler(kLeftUp, 0, 99, 0);  // the ring continues after wrapping
    ASSERT_EQ(Mouse_GetEvent(&ev), kLeftUp);
    EXPECT_EQ(int64_t{ev.x}, 99);
}

TEST_F(Mouse, LimitsAndPosition) {
    // The corners are given in reverse; the smaller value of each pair has to become the minimum.
    Mouse_SetLimits(100, 50, 10, 5);
    int min_x, min_y, max_x, max_y;
    Mouse_GetLimits(&min_x, &min_y, &max_x, &max_y);
    EXPECT_EQ(min_x, 10);
    EXPECT_EQ(max_x, 100);
    EXPECT_EQ(min_y, 5);
    EXPECT_EQ(max_y, 50);
    Mouse_SetPosition(40, 30);
    struct Case {
        int x, y, want_x, want_y;
    };
    const Case cases[] = {{0, 0, 10, 5}, {500, 500, 100, 50}, {-7, 20, 10, 20}, {55, 60, 55, 50}};
    // The previous position is the clamped one, not the one asked for. Going from (0, 0) to (500,
    // 500) runs from (10, 5) to (100, 50), a delta of 90 and 45.
    int prev_x = 40, prev_y = 30;
    for (const Case& c : cases) {
        Mouse_SetPosition(c.x, c.y);
        EXPECT_EQ(Mouse_GetX(), c.want_x);
        EXPECT_EQ(Mouse_GetY(), c.want_y);
        EXPECT_EQ(Mouse_GetPrevX(), prev_x);
        EXPECT_EQ(Mouse_GetPrevY(), prev_y);
        EXPECT_EQ(Mouse_DeltaX(), c.want_x - prev_x);
        EXPECT_EQ(Mouse_DeltaY(), c.want_y - prev_y);
        prev_x = c.want_x;
        prev_y = c.want_y;
    }
    // Setting one axis keeps the other: y is still 50 from the last case. The 0 set for y below is
    // clamped to 5.
    Mouse_SetX(70);
    EXPECT_EQ(Mouse_GetX(), 70);
    EXPECT_EQ(Mouse_GetY(), 50);
    Mouse_SetY(0);
    EXPECT_EQ(Mouse_GetX(), 70);
    EXPECT_EQ(Mouse_GetY(), 5);
    // The driver got the same range: absolute moves are clamped there too.
    pc_mouse_move_to(1000, 1000);
    // The driver's position reaches the module only with this poll.
    Mouse_Poll();
    EXPECT_EQ(Mouse_GetX(), 100);
    EXPECT_EQ(Mouse_GetY(), 50);
}

TEST_F(Mouse, PolledEdges) {
    struct Poll {
        bool left, right;
        int left_pressed, left_down, left_released, right_pressed, right_down, right_released;
    };
    // Pressed and released are set for just the one poll in which the state changes, down for as
    // long as the button is held. The right button reports 2 while down, the left one 1, but the
    // edges are 1 for both.
    const Poll polls[] = {
        {true, false, 1, 1, 0, 0, 0, 0}, {true, false, 0, 1, 0, 0, 0, 0},  {true, true, 0, 1, 0, 1, 2, 0},
        {false, true, 0, 0, 1, 0, 2, 0}, {false, false, 0, 0, 0, 0, 0, 1}, {false, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Poll& p : polls) {
        // Both buttons are set before the single poll, so each edge is the difference between two
        // polls.
        pc_mouse_button(0, p.left);
        pc_mouse_button(1, p.right);
        Mouse_Poll();
        EXPECT_EQ(Mouse_LeftPressed(), p.left_pressed);
        EXPECT_EQ(Mouse_LeftDown(), p.left_down);
        EXPECT_EQ(Mouse_LeftReleased(), p.left_released);
        EXPECT_EQ(Mouse_RightPressed(), p.right_pressed);
        EXPECT_EQ(Mouse_RightDown(), p.right_down);
        EXPECT_EQ(Mouse_RightReleased(), p.right_released);
    }
}

TEST_F(Mouse, GetStateReportsBothButtonsAsThree) {
    pc_mouse_move_to(123, 45);
    pc_mouse_button(0, true);
    pc_mouse_button(1, true);
    // Cleared first, so the values checked below must come from the call. No Mouse_Poll is needed
    // before it.
    int x = 0, y = 0, buttons = 0;
    Mouse_GetState(&x, &y, &buttons);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
    EXPECT_EQ(buttons, 3);
}

// The driver's callback path: events reach the handler at the next poll.
TEST_F(Mouse, DriverEventsArriveThroughTheCallback) {
    EXPECT_EQ(Mouse_IsPresent(), 1);
    pc_mouse_move_to(200, 100);
    pc_mouse_button(0, true);
    pc_mouse_button(0, false);
    pc_mouse_button(2, true);  // middle is not in the handler's event mask
    // The second left press follows the first by 2 ticks, and the only movement came before both,
    // so they pair. The middle button leaves no entry between them.
    pc_ticks_advance(2);
    pc_mouse_button(0, true);
    Mouse_Poll();
    EXPECT_EQ(Mouse_GetX(), 200);
    EXPECT_EQ(Mouse_GetY(), 100);
    std::vector<uint32_t> masks = drain_masks();
    EXPECT_EQ(masks, (std::vector<uint32_t>{kLeftDown, kLeftUp, MOUSE_LEFT_DOUBLE}));
}

// Reading the queue lets the driver's held events in, as polling does.
TEST_F(Mouse, ReadingTheQueueDeliversDriverEvents) {
    pc_mouse_button(1, true);
    MOUSEEVENT ev;
    // Peeking leaves the press at the head of the queue. The release delivered later lines up
    // behind it, so the order of the driver's events is kept.
    EXPECT_EQ(Mouse_PeekEvent(&ev), kRightDown);
    pc_mouse_button(1, false);
    EXPECT_EQ(Mouse_GetEvent(&ev), kRightDown);
    EXPECT_EQ(Mouse_GetEvent(&ev), kRightUp);
}

TEST_F(Mouse, DoneRemovesTheCallback) {
    // TearDown calls Mouse_Done again, so a second call without a new Mouse_Init has to be
    // accepted.
    Mouse_Done();
    pc_mouse_move_to(50, 60);
    pc_mouse_button(0, true);
    Mouse_Poll();
    EXPECT_EQ(Mouse_GetX(), 0);
    MOUSEEVENT ev;
    EXPECT_EQ(Mouse_GetEvent(&ev), 0u);
}

TEST(MouseNoDriver, CallsAreHarmless) {
    pc_reset();
    // Set after the reset and before Mouse_Init, so that initialisation already finds no driver.
    pc_mouse_set_present(false);
    Mouse_Init();
    EXPECT_EQ(Mouse_IsPresent(), 0);
    Mouse_SetLimits(0, 0, 100, 100);
    Mouse_SetPosition(30, 40);
    Mouse_Poll();
    // The module keeps a position of its own, and a poll without a driver must not overwrite it.
    EXPECT_EQ(Mouse_GetX(), 30);
    EXPECT_EQ(Mouse_LeftDown(), 0);
    int x, y, buttons;
    Mouse_GetState(&x, &y, &buttons);
    // The variables have no start values, so Mouse_GetState has to fill them in without a driver
    // too.
    EXPECT_EQ(buttons, 0);
    Mouse_Done();
    // The emulated driver is shared by the whole program, so it is put back for the tests that
    // follow.
    pc_mouse_set_present(true);
}

TEST_F(Mouse, CursorRecordsShapeAndHotSpot) {
    // The same pointer is expected back, not a copy of the pixels. Being static, the array also
    // outlives the test while the module may still hold its address.
    static unsigned char pixels[32 * 32] = {};
    Mouse_SetCursor(pixels, 7, 3, 4);
    EXPECT_EQ(Mouse_GetCursorId(), 7);
    EXPECT_EQ(Mouse_GetCursorPixels(), pixels);
    Mouse_SetCursorVisible(1);
    EXPECT_EQ(Mouse_IsCursorVisible(), 1);
    Mouse_HideCursor();
    EXPECT_EQ(Mouse_IsCursorVisible(), 0);
    Mouse_ShowCursor();
    EXPECT_EQ(Mouse_IsCursorVisible(), 1);
    Mouse_SetCursorVisible(0);
    EXPECT_EQ(Mouse_IsCursorVisible(), 0);
}

}  // namespace
