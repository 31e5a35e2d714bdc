// SPDX-License-Identifier: Zlib
// The keyboard handler driven through the emulated keyboard controller and
// interrupt 9, its queue, shift flags, chaining and the BIOS wrappers.
#include "lib/keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "pc/pc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sends scan-code bytes through the keyboard controller and lets them arrive.
void feed(const Bytes& bytes) {
    pc_keyboard_send(bytes.data(), bytes.size());
    pc_interrupt_point();
}

// An event copied out of the packed record, so that checks bind aligned fields.
struct Event {
    uint32_t code;
    uint8_t ascii, shift;
};

// Empties the queue in order. Key_GetEvent waits when nothing is queued, so each call is made only
// after Key_PeekEvent has found an event; otherwise a test expecting no events would hang.
std::vector<Event> drain() {
    std::vector<Event> events;
    KEYEVENT ev;
    while (Key_PeekEvent(&ev)) {
        Key_GetEvent(&ev);
        events.push_back(Event{ev.code, ev.ascii, ev.shift});
    }
    return events;
}

// Bytes handed to the keyboard one idle pass at a time, for the wait loops.
std::deque<Bytes> idle_feed;
// Counts the empty passes too, so a test can tell that a wait loop really went idle.
int idle_passes = 0;
// Sends one entry of idle_feed per idle pass. An empty entry makes a pass in which no key arrives,
// and once the feed has run out the passes are only counted.
void feed_on_idle() {
    ++idle_passes;
    if (idle_feed.empty()) return;
    Bytes next = idle_feed.front();
    idle_feed.pop_front();
    pc_keyboard_send(next.data(), next.size());
}
const PC_HOST_HOOKS kIdleHooks{nullptr, feed_on_idle, nullptr};

// Gives each test a reset PC with the handler installed and its queue on. The idle hook stays off
// until a test sets kIdleHooks, and the feed and its counter are cleared because they are globals
// that outlive a test.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        pc_reset();
        pc_set_host_hooks(nullptr);
        idle_feed.clear();
        idle_passes = 0;
        Key_Install();
        // Key_Install leaves queueing off, so this has to come after it.
        Key_EnableQueue(1);
    }
    void TearDown() override {
        Key_Remove();
        pc_set_host_hooks(nullptr);
    }
};

TEST_F(Keyboard, PressQueuesEventReleaseQueuesNothing) {
    // A release is the press byte with bit 7 set: 0x1E is code 30 going down, and 0x9E is the same
    // key coming up.
    feed({0x1E});
    EXPECT_EQ(Key_GetState(30), KEY_DOWN | KEY_NEW);
    feed({0x9E});
    EXPECT_EQ(Key_GetState(30), 0);
    auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 30u);
    EXPECT_EQ(events[0].ascii, 'a');
    EXPECT_EQ(events[0].shift, 0);
}

// A plain key's code is its make byte. After an 0xE0 prefix 128 is added, so 0xE0 0x48 gives 72 +
// 128 = 200 and stays distinct from the keypad's 72. Keys without a character give ascii 0.
TEST_F(Keyboard, CodesAndCharacters) {
    struct Case {
        Bytes make;
        uint32_t code;
        uint8_t ascii;
    };
    const Case cases[] = {
        {{0x01}, 1, 27},        {{0x02}, 2, '1'},       {{0x0B}, 11, '0'},       {{0x0C}, 12, '-'},
        {{0x0E}, 14, 8},        {{0x1C}, 28, 13},       {{0x28}, 40, '\''},      {{0x29}, 41, '`'},
        {{0x2B}, 43, '\\'},     {{0x33}, 51, ','},      {{0x34}, 52, '.'},       {{0x35}, 53, '/'},
        {{0x37}, 55, '*'},      {{0x39}, 57, ' '},      {{0x4A}, 74, '-'},       {{0x53}, 83, 8},
        {{0x3B}, 59, 0},        {{0x47}, 71, 0},        {{0x48}, 72, 0},         {{0x4B}, 75, 0},
        {{0x4D}, 77, 0},        {{0x50}, 80, 0},        {{0x49}, 73, 0},         {{0x51}, 81, 0},
        {{0xE0, 0x48}, 200, 0}, {{0xE0, 0x4B}, 203, 0}, {{0xE0, 0x4D}, 205, 0},  {{0xE0, 0x50}, 208, 0},
        {{0xE0, 0x49}, 201, 0}, {{0xE0, 0x51}, 209, 0}, {{0xE0, 0x1C}, 156, 13}, {{0xE0, 0x35}, 181, 0},
        {{0x7F}, 127, 0},
    };
    for (const Case& c : cases) {
        feed(c.make);
        auto events = drain();
        ASSERT_EQ(events.size(), 1u) << "code " << c.code;
        EXPECT_EQ(events[0].code, c.code);
        EXPECT_EQ(events[0].ascii, c.ascii) << "code " << c.code;
        EXPECT_TRUE(Key_GetState(c.code) & KEY_DOWN);
        Bytes release = c.make;
        // Only the last byte carries the release bit, so the prefix stays as it is: 0xE0 0x48
        // becomes 0xE0 0xC8.
        release.back() |= 0x80;
        feed(release);
        EXPECT_EQ(Key_GetState(c.code), 0) << "code " << c.code;
        EXPECT_TRUE(drain().empty());
    }
}

TEST_F(Keyboard, SecondPrefixIsAReleaseOfCode224) {
    // After a prefix, 0xE0 is read as a key byte: bit 7 marks a release, and the low bits give
    // 0x60 + 128 = 224. The 0x1E that follows is then a plain code 30.
    feed({0xE0, 0xE0, 0x1E});
    auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 30u);  // the prefix was used up by the second 0xE0
    // In the same way a prefixed 0xE1 does not start a Pause sequence. If it did, 0x30 would be
    // swallowed as part of it and the paused flag would be set.
    feed({0xE0, 0xE1, 0x30});
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 48u);
    EXPECT_EQ(Key_IsPaused(), 0);
}

TEST_F(Keyboard, PauseGivesOneEventAndSkipsItsSequence) {
    feed({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    // This key comes straight after the six bytes, so it shows that the skipping stops exactly at
    // the end of the sequence.
    feed({0x30});
    auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, KEY_PAUSE);
    EXPECT_EQ(events[0].ascii, 0);
    EXPECT_EQ(events[1].code, 48u);
    EXPECT_EQ(Key_IsPaused(), 1);
    EXPECT_EQ(Key_GetState(29), 0);  // the Ctrl byte inside the sequence is skipped
    // Pause sends nothing on release, so the flag stays set until the program clears it.
    Key_SetPaused(0);
    EXPECT_EQ(Key_IsPaused(), 0);
}

TEST_F(Keyboard, RepeatsQueueEventsButOnlyTheFirstPressIsNew) {
    feed({0x1E, 0x1E, 0x1E});
    EXPECT_EQ(drain().size(), 3u);
    // Acknowledging turns KEY_NEW into KEY_SEEN for a held key. Repeats leave it seen; only a
    // release followed by another press makes it new again.
    Key_AckHeld();
    EXPECT_EQ(Key_GetState(30), KEY_DOWN | KEY_SEEN);
    feed({0x1E});
    EXPECT_EQ(Key_GetState(30), KEY_DOWN | KEY_SEEN);
    EXPECT_EQ(drain().size(), 1u);
    feed({0x9E, 0x1E});
    EXPECT_EQ(Key_GetState(30), KEY_DOWN | KEY_NEW);
}

TEST_F(Keyboard, WaitPressIgnoresRepeats) {
    // The key is already down before the wait starts, so both its earlier press and the repeats
    // fed below must be passed over until 0x30, code 48, arrives.
    feed({0x1E});
    pc_set_host_hooks(&kIdleHooks);
    idle_feed = {{0x1E}, {0x1E}, {0x30}};
    EXPECT_EQ(Key_WaitPress(), 48u);
    EXPECT_GE(idle_passes, 3);
}

TEST_F(Keyboard, WaitPressReportsPause) {
    pc_set_host_hooks(&kIdleHooks);
    idle_feed = {{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}};
    EXPECT_EQ(Key_WaitPress(), KEY_PAUSE);
}

TEST_F(Keyboard, GetEventWaitsForAnEvent) {
    pc_set_host_hooks(&kIdleHooks);
    // The first pass brings no key, so Key_GetEvent has to go on idling until the second one
    // delivers code 200.
    idle_feed = {{}, {0xE0, 0x48}};
    KEYEVENT ev{};
    Key_GetEvent(&ev);
    EXPECT_EQ(uint32_t{ev.code}, 200u);
    EXPECT_GE(idle_passes, 2);
}

TEST_F(Keyboard, ShiftSelectsShiftedCharactersUntilAcknowledged) {
    feed({0x2A, 0x1E});
    auto events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, KEY_LSHIFT);
    EXPECT_EQ(events[1].ascii, 'A');
    EXPECT_EQ(events[1].shift, KEY_SHIFT_LEFT);
    // The acknowledgement also drops the shift, although its key has not been released. The
    // characters after it are unshifted until the shift key is pressed afresh.
    Key_AckHeld();
    feed({0x1E, 0x03});
    events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].ascii, 'a');
    EXPECT_EQ(events[0].shift, 0);
    EXPECT_EQ(events[1].ascii, '2');
    // The release queues nothing, so the two events are the new shift press and the shifted 2.
    feed({0xAA, 0x2A, 0x03});
    events = drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].ascii, '@');
    // Swaps left shift for right. The eleven events are the shift press itself and ten characters,
    // which is why the string below is built from index 1.
    feed({0xAA, 0x36, 0x1A, 0x1B, 0x27, 0x28, 0x29, 0x2B, 0x33, 0x34, 0x35, 0x0D});
    events = drain();
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events[0].shift, KEY_SHIFT_RIGHT);
    std::string shifted;
    for (size_t i = 1; i < events.size(); ++i) shifted += static_cast<char>(events[i].ascii);
    EXPECT_EQ(shifted, "{}:\"~|<>?+");
}

TEST_F(Keyboard, ShiftFlags) {
    struct Case {
        Bytes make;
        uint8_t flag;
    };
    // Left and right Ctrl share one flag, as do both Alt keys, while the two shifts have their
    // own. Tab is tracked as a modifier as well.
    const Case cases[] = {
        {{0x36}, KEY_SHIFT_RIGHT}, {{0x2A}, KEY_SHIFT_LEFT},
        {{0x1D}, KEY_SHIFT_CTRL},  {{0xE0, 0x1D}, KEY_SHIFT_CTRL},
        {{0x38}, KEY_SHIFT_ALT},   {{0xE0, 0x38}, KEY_SHIFT_ALT},
        {{0x0F}, KEY_SHIFT_TAB},   {{0x1E}, 0},
    };
    for (const Case& c : cases) {
        feed(c.make);
        EXPECT_EQ(Key_ShiftFlags(), c.flag);
        auto events = drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].shift, c.flag);  // a modifier's own press carries its flag
        Bytes release = c.make;
        release.back() |= 0x80;
        feed(release);
        EXPECT_EQ(Key_ShiftFlags(), 0);
    }
    feed({0x1D, 0x38, 0x2A});
    EXPECT_EQ(Key_ShiftFlags(), KEY_SHIFT_CTRL | KEY_SHIFT_ALT | KEY_SHIFT_LEFT);
    Key_AckHeld();
    EXPECT_EQ(Key_ShiftFlags(), 0);
}

TEST_F(Keyboard, QueueHoldsSixtyFourEventsInOrder) {
    // Puts one event more than the queue holds. The extra one is dropped and the oldest is kept,
    // so the codes read back run from 1 to KEY_QUEUE_SIZE.
    for (uint32_t i = 1; i <= KEY_QUEUE_SIZE + 1; ++i) {
        const KEYEVENT ev{i, static_cast<uint8_t>(i), 0};
        Key_PutEvent(&ev);
    }
    EXPECT_EQ(Key_QueueCount(), KEY_QUEUE_SIZE);
    feed({0x1E});  // the handler also finds the queue full
    auto events = drain();
    ASSERT_EQ(events.size(), static_cast<size_t>(KEY_QUEUE_SIZE));
    for (uint32_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].code, i + 1);
    // The ring wraps: indexes continue past the end.
    for (uint32_t i = 1; i <= 10; ++i) {
        const KEYEVENT ev{100 + i, 0, 0};
        Key_PutEvent(&ev);
    }
    events = drain();
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events.front().code, 101u);
    EXPECT_EQ(events.back().code, 110u);
}

TEST_F(Keyboard, PeekOnEmptyQueueAndFlush) {
    // Starts with a nonzero code to show that peeking at an empty queue clears it as well as
    // returning 0.
    KEYEVENT ev{99, 1, 1};
    EXPECT_EQ(Key_PeekEvent(&ev), 0);
    EXPECT_EQ(uint32_t{ev.code}, 0u);
    feed({0x1E, 0x30});
    EXPECT_EQ(Key_PeekEvent(&ev), 1);
    EXPECT_EQ(uint32_t{ev.code}, 30u);
    EXPECT_EQ(Key_PeekEvent(&ev), 1);
    EXPECT_EQ(uint32_t{ev.code}, 30u);  // peeking removes nothing
    Key_Flush();
    EXPECT_EQ(Key_PeekEvent(&ev), 0);
}

TEST_F(Keyboard, QueueingOffStillTracksStates) {
    Key_EnableQueue(0);
    EXPECT_EQ(Key_IsQueueEnabled(), 0);
    // Neither the key nor Pause queues an event here, yet the key state and the paused flag are
    // still updated.
    feed({0x1E, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(Key_GetState(30), KEY_DOWN | KEY_NEW);
    EXPECT_EQ(Key_IsPaused(), 1);
}

TEST_F(Keyboard, InstallClearsStatesAndDisablesQueue) {
    feed({0x1E});
    // Installs over the handler the fixture put in. The key is still held and its event still
    // queued at this point, and both are forgotten.
    Key_Install();
    EXPECT_EQ(Key_GetState(30), 0);
    EXPECT_EQ(Key_IsQueueEnabled(), 0);
    EXPECT_EQ(Key_IsChained(), 0);
    EXPECT_EQ(Key_QueueCount(), 0);
}

// Without chaining the BIOS never sees the keys; with it, or after removal,
// the BIOS handler fills its type-ahead buffer.
TEST_F(Keyboard, ChainingAndRemovalHandKeysToTheBios) {
    feed({0x1E, 0x9E});
    EXPECT_EQ(drain().size(), 1u);
    EXPECT_EQ(Key_BiosReadyExt(), 0);
    Key_SetChain(1);
    EXPECT_EQ(Key_IsChained(), 1);
    feed({0x30, 0xB0});
    EXPECT_EQ(drain().size(), 1u);  // still handled here as well
    ASSERT_NE(Key_BiosReadyExt(), 0);
    // The BIOS returns the scan code in the high byte and the character in the low byte: 0x30 for
    // the key and 0x62 for 'b'.
    EXPECT_EQ(Key_BiosReadExt(), 0x3062);
    EXPECT_EQ(Key_BiosReady(), 0);
    Key_Remove();
    // Removal turns queueing off but leaves the chain setting as it was.
    EXPECT_EQ(Key_IsChained(), 1);
    EXPECT_EQ(Key_IsQueueEnabled(), 0);
    feed({0x1E, 0x9E, 0x1F, 0x9F});
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(Key_GetState(30), 0);  // the handler is no longer called
    // Reports the first waiting key, 0x1E with 'a', without taking it out. The flush below then
    // has two keys to discard, this one and 0x1F.
    EXPECT_EQ(Key_BiosReady(), 0x1E61);
    Key_FlushBios();
    EXPECT_EQ(Key_BiosReadyExt(), 0);
}

// The BIOS sees the modifiers once the handler is removed: service 2 gives
// the shift byte alone, service 0x12 adds the held left Ctrl in its high byte.
TEST_F(Keyboard, BiosShiftStatus) {
    EXPECT_EQ(Key_BiosShift(), 0);
    Key_Remove();
    feed({0x1D, 0x2A});
    // Ctrl is bit 2 and left shift bit 1, so 4 + 2 = 6. The extended service adds 0x01 in the high
    // byte for the left Ctrl.
    EXPECT_EQ(Key_BiosShift(), 0x06);
    EXPECT_EQ(Key_BiosShiftExt(), 0x0106);
    feed({0x9D, 0xAA});
    EXPECT_EQ(Key_BiosShift(), 0);
    EXPECT_EQ(Key_BiosShiftExt(), 0);
}

// A previous handler that counts its calls and ends the interrupt itself.
int previous_calls = 0;
uint8_t previous_byte = 0;
void previous_handler() {
    ++previous_calls;
    previous_byte = pc_inp(PC_PORT_KEYBOARD_DATA);
    // Without the end of interrupt the controller would hold back the next keyboard interrupt, and
    // only the first chained byte would arrive.
    pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
}

// Reads the current interrupt 9 handler through DOS function 0x35; function 0x25 sets it.
PC_IntHandler vector9() { return pc_call(0x21, 0x3509).handler; }

// Does not use the fixture, because previous_handler must be in the vector before the first
// Key_Install saves what it finds there.
TEST(KeyboardVector, ChainsToTheHandlerFoundAtInstallAndRestoresIt) {
    pc_reset();
    PC_REGS in = pc_regs(0x2509);
    in.handler = previous_handler;
    pc_call(0x21, in);
    previous_calls = 0;
    Key_Install();
    // Were Key_Handler itself saved here, chaining would call it again and removal could not bring
    // back previous_handler.
    Key_Install();  // a second install keeps the first saved handler
    EXPECT_EQ(vector9(), Key_Handler);
    Key_EnableQueue(1);
    feed({0x1E});
    EXPECT_EQ(previous_calls, 0);
    Key_SetChain(1);
    // Each byte raises its own interrupt, so the previous handler runs twice and is left holding
    // the second byte, 0x31.
    feed({0x30, 0x31});
    EXPECT_EQ(previous_calls, 2);
    EXPECT_EQ(previous_byte, 0x31);
    EXPECT_EQ(drain().size(), 3u);
    Key_Remove();
    EXPECT_EQ(vector9(), previous_handler);
}

TEST(KeyboardBios, TypematicMasksDelayAndRate) {
    pc_reset();
    struct Case {
        int delay, rate;
        int delay_ms;
        double rate_per_second;
    };
    // Only the low two bits of the delay and the low five of the rate count: 7 acts as 3, giving
    // 1000 ms, 0x20 acts as 0, giving 30 per second, and 0x3F acts as 0x1F, giving 2.
    const Case cases[] = {{0, 0, 250, 30.0}, {3, 0x1F, 1000, 2.0}, {7, 0x20, 1000, 30.0}, {1, 0x3F, 500, 2.0}};
    for (const Case& c : cases) {
        Key_SetTypematic(c.delay, c.rate);
        int delay_ms = 0;
        double rate = 0;
        pc_keyboard_get_typematic(&delay_ms, &rate);
        EXPECT_EQ(delay_ms, c.delay_ms);
        EXPECT_NEAR(rate, c.rate_per_second, 0.05);
    }
}

}  // namespace
