// SPDX-License-Identifier: Zlib
// The keyboard outbox and the hosts' key path: sequences held back while
// the controller's FIFO is full keep their order, the host's chords are
// taken before the PC sees them, and the key pressed last is repeated.
#include "host/host_private.h"
#include "pc/pc.h"
#include "tests/host/host_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host_private::KeyEvent;
using host_private::KeyResult;

// Drives the hosts' key path from key events to the scan codes a PC program would receive. Each
// test starts on a fresh PC whose keyboard interrupt goes to collect_scan_code, and the bytes
// gather in the shared received. What keyboard_send or key_input passes on waits in the
// controller's FIFO until pc_interrupt_point delivers it, so a test must call that before it looks
// at received, and it compares only what came after a remembered size.
class KeyboardOutbox : public testing::Test {
protected:
    void SetUp() override {
        fresh_pc();
        host_private::keyboard_clear();
        received.clear();
        // DOS function 0x25 with AL = 9 sets the vector of interrupt 9, the keyboard's, to the
        // collector.
        PC_REGS vector = pc_regs(0x2509);
        vector.handler = collect_scan_code;
        pc_call(0x21, vector);
    }
};

// Fills the controller's FIFO; returns how many bytes it took.
size_t fill_fifo() {
    // One byte at a time, so the loop stops exactly at the first refusal. No interrupt point may
    // run in between, or the FIFO would drain and the count would mean nothing.
    const uint8_t byte = 0x1E;
    size_t filled = 0;
    while (pc_keyboard_send(&byte, 1)) ++filled;
    return filled;
}

// Needs count to be no more than received.size(), or the range starts past its end.
Bytes received_after(size_t count) { return Bytes(received.begin() + static_cast<long>(count), received.end()); }

// Once the FIFO has room again, a later sequence still waits behind the ones
// held back before it.
TEST_F(KeyboardOutbox, ALaterSequenceWaitsBehindHeldBackOnes) {
    const size_t filled = fill_fifo();
    const uint8_t grey_up[] = {0xE0, 0x48};
    const uint8_t a[] = {0x1E, 0x9E};
    host_private::keyboard_send(grey_up, sizeof grey_up);
    EXPECT_TRUE(host_private::keyboard_backlog());
    // Empties the FIFO but not the backlog, so the next send meets room and held back bytes at
    // once. Sent straight to the FIFO, 0x1E 0x9E would overtake 0xE0 0x48.
    pc_interrupt_point();
    ASSERT_EQ(received.size(), filled) << "the FIFO has emptied";
    host_private::keyboard_send(a, sizeof a);
    host_private::keyboard_flush();
    EXPECT_FALSE(host_private::keyboard_backlog());
    pc_interrupt_point();
    EXPECT_EQ(received_after(filled), (Bytes{0xE0, 0x48, 0x1E, 0x9E}));
}

// USB HID usage numbers, not scan codes: A is usage 4 here and reaches the PC as 0x1E, or 0x9E
// when released.
constexpr int kUsageA = 4, kUsageEnter = 40, kUsageF5 = 62, kUsageF10 = 67, kUsagePause = 72, kUsageUp = 82;
constexpr unsigned kAllChords = host_private::key_chord(KeyResult::shot) |
                                host_private::key_chord(KeyResult::fullscreen) |
                                host_private::key_chord(KeyResult::pointer_hold);
// With this mask Alt+Enter and Ctrl+F10 are no chords and go through to the PC.
constexpr unsigned kShotOnly = host_private::key_chord(KeyResult::shot);

// The positional fields are usage, pressed, desktop repeat, Ctrl, Alt.
KeyEvent press(int usage, bool ctrl = false, bool alt = false) { return {usage, true, false, ctrl, alt}; }
KeyEvent release(int usage, bool ctrl = false, bool alt = false) { return {usage, false, false, ctrl, alt}; }
KeyEvent repeat(int usage) { return {usage, true, true, false, false}; }

struct KeyCase {
    const char* what;
    unsigned chords;
    std::vector<KeyEvent> events;
    std::vector<KeyResult> results;
    Bytes bytes;  // what reaches the PC
};

TEST_F(KeyboardOutbox, KeysReachThePcAndChordsStayWithTheHost) {
    const KeyResult sent = KeyResult::sent, dropped = KeyResult::dropped, shot = KeyResult::shot;
    // The cases share one PC, so each must end with no key held. A release follows what became of
    // its press, whatever the modifiers are by then: Ctrl+F5 let go without Ctrl is dropped, plain
    // F5 let go with Ctrl is sent as 0xBF.
    const KeyCase cases[] = {
        {"a key, repeated by the desktop",
         kAllChords,
         {press(kUsageA), repeat(kUsageA), release(kUsageA)},
         {sent, dropped, sent},
         {0x1E, 0x9E}},
        {"a grey key", kAllChords, {press(kUsageUp), release(kUsageUp)}, {sent, sent}, {0xE0, 0x48, 0xE0, 0xC8}},
        {"Pause: six bytes down, none up",
         kAllChords,
         {press(kUsagePause), release(kUsagePause)},
         {sent, sent},
         {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
        {"unknown keys",
         kAllChords,
         {press(0), release(-1), press(1000)},
         {KeyResult::not_taken, KeyResult::not_taken, KeyResult::not_taken},
         {}},
        {"the window's chords, repeated and released",
         kAllChords,
         {press(host_private::kUsagePrintScreen), repeat(host_private::kUsagePrintScreen),
          release(host_private::kUsagePrintScreen), press(kUsageF5, true), release(kUsageF5),
          press(kUsageEnter, false, true), release(kUsageEnter, false, true), press(kUsageF10, true),
          release(kUsageF10, true)},
         {shot, dropped, dropped, shot, dropped, KeyResult::fullscreen, dropped, KeyResult::pointer_hold, dropped},
         {}},
        {"PrintScreen's release without its press", kShotOnly, {release(host_private::kUsagePrintScreen)}, {shot}, {}},
        {"chords a host does not act on are the PC's keys",
         kShotOnly,
         {press(kUsageEnter, false, true), release(kUsageEnter), press(kUsageF10, true), release(kUsageF10)},
         {sent, sent, sent, sent},
         {0x1C, 0x9C, 0x44, 0xC4}},
        {"F5 without Ctrl", kAllChords, {press(kUsageF5), release(kUsageF5, true)}, {sent, sent}, {0x3F, 0xBF}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = received.size();
        std::vector<KeyResult> results;
        for (const KeyEvent& event : c.events) results.push_back(host_private::key_input(event, c.chords));
        pc_interrupt_point();
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(received_after(before), c.bytes);
        EXPECT_FALSE(host_private::keyboard_holding());
    }
}

// The key pressed last is the one the PC repeats, until it comes up or the
// host lets go of it; Pause is never repeated.
TEST_F(KeyboardOutbox, TheKeyPressedLastIsRepeated) {
    const auto repeats_after_a_second = [] {
        const size_t before = received.size();
        pc_keyboard_typematic_advance(1000);
        pc_interrupt_point();
        return received_after(before);
    };
    host_private::key_input(press(kUsageA), kAllChords);
    host_private::key_input(press(kUsageUp), kAllChords);
    EXPECT_TRUE(host_private::keyboard_holding());
    // Takes the two presses out of the FIFO, so that what follows holds repeats alone.
    pc_interrupt_point();
    const Bytes repeats = repeats_after_a_second();
    ASSERT_FALSE(repeats.empty());
    for (size_t i = 0; i < repeats.size(); i += 2)
        EXPECT_EQ(Bytes(repeats.begin() + static_cast<long>(i), repeats.begin() + static_cast<long>(i) + 2),
                  (Bytes{0xE0, 0x48}));
    // Its 0x9E stays in the FIFO, as no interrupt point follows before the next count.
    host_private::key_input(release(kUsageA), kAllChords);
    EXPECT_TRUE(host_private::keyboard_holding()) << "an earlier key's release";
    // Stops the repeat without sending the Up key's release: 0xE0 0xC8 would otherwise appear
    // beside the 0x9E below.
    host_private::keyboard_let_go();
    EXPECT_FALSE(host_private::keyboard_holding());
    EXPECT_EQ(repeats_after_a_second(), Bytes{0x9E}) << "only the release";
    host_private::key_input(press(kUsagePause), kAllChords);
    EXPECT_FALSE(host_private::keyboard_holding());
}

}  // namespace
