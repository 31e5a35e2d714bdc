// SPDX-License-Identifier: Zlib
// The keyboard controller with IRQ 1 and end-of-interrupt gating, the BIOS
// keyboard's interrupt 9 handler and type-ahead buffer (INT 16h), and the
// keyboard's typematic repeat.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "tests/pc/pc_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The result is dropped, so a refused sequence shows up here only as missing bytes in a later
// expectation. The capacity test calls pc_keyboard_send directly because it needs the answer.
void send(const Bytes& bytes) { pc_keyboard_send(bytes.data(), bytes.size()); }

// DOS function 25h with the vector number 9 in AL; the handler travels in the handler member
// instead of DS:DX. The same record serves as input and output, since the result is not looked at.
void set_vector9(PC_IntHandler handler) {
    PC_REGS in = pc_regs(0x2509);
    in.handler = handler;
    pc_int386(0x21, &in, &in);
}

// A handler that records each byte and ends the interrupt only when told.
Bytes received;
// While this is false a recorded byte leaves IRQ 1 in service, which holds back the bytes behind
// it until a test writes the end of interrupt itself.
bool send_eoi = true;
// Overwritten by each interrupt, so after several bytes it holds the status seen by the last one.
uint8_t status_in_handler = 0;
void recording_handler() {
    // The status has to be sampled before the data port is read: the read empties the output
    // buffer and bit 0 would already be 0.
    status_in_handler = pc_inp(PC_PORT_KEYBOARD_STATUS);
    received.push_back(pc_inp(PC_PORT_KEYBOARD_DATA));
    if (send_eoi) pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
}

// Each test starts from a reset machine without host hooks, with the recording handler in place of
// the BIOS one. What a test sees in received is therefore the raw bytes in delivery order, not
// translated keys.
class KeyboardController : public ::testing::Test {
protected:
    void SetUp() override {
        pc_reset();
        pc_set_host_hooks(nullptr);
        // The recorder works on globals, because an interrupt handler takes no argument; they
        // outlive a test and must be put back here.
        received.clear();
        send_eoi = true;
        set_vector9(recording_handler);
    }
};

TEST_F(KeyboardController, BytesArriveInOrderOnePerInterruptAtInterruptPoints) {
    send({0xE0, 0x48});
    send({0x1E, 0x9E});
    EXPECT_TRUE(received.empty()) << "nothing arrives outside an interrupt point";
    // One interrupt point drains all four bytes, since the handler ends each interrupt and so lets
    // the next byte follow.
    pc_interrupt_point();
    EXPECT_EQ(received, (Bytes{0xE0, 0x48, 0x1E, 0x9E}));
    EXPECT_EQ(status_in_handler & 1, 1) << "output buffer full while unread";
    EXPECT_EQ(pc_inp(PC_PORT_KEYBOARD_STATUS) & 1, 0);
    EXPECT_EQ(pc_inp(PC_PORT_KEYBOARD_DATA), 0x9E) << "the last byte stays presented";
}

// The queue takes 4096 bytes. With 4095 waiting, the two-byte sequence is refused and must leave
// nothing behind: had its 0xE0 been kept, the queue would be full and the single byte sent next
// would be refused too.
TEST_F(KeyboardController, ASequenceThatDoesNotFitIsRefusedWhole) {
    const Bytes nearly_full(4095, 0x1E);
    const Bytes grey_up = {0xE0, 0x48};
    EXPECT_TRUE(pc_keyboard_send(nearly_full.data(), nearly_full.size()));
    EXPECT_FALSE(pc_keyboard_send(grey_up.data(), grey_up.size()));
    EXPECT_TRUE(pc_keyboard_send(grey_up.data(), 1));  // one byte still fits
    pc_interrupt_point();
    ASSERT_EQ(received.size(), 4096u);
    EXPECT_EQ(received.back(), 0xE0);
    EXPECT_TRUE(pc_keyboard_send(grey_up.data(), grey_up.size())) << "room again once delivered";
}

// Three bytes are queued and each needs its own end of interrupt before the next may arrive. The
// second interrupt point in a row changes nothing, because IRQ 1 is still in service.
TEST_F(KeyboardController, NextByteOnlyAfterEndOfInterrupt) {
    send_eoi = false;
    send({0x1E, 0x9E, 0x30});
    pc_interrupt_point();
    pc_interrupt_point();
    EXPECT_EQ(received, (Bytes{0x1E}));
    pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
    EXPECT_EQ(received, (Bytes{0x1E})) << "the EOI itself delivers nothing";
    // An idle pass delivers interrupts too. The handler still sends no end of interrupt, so 0x9E
    // arrives alone and 0x30 keeps waiting.
    pc_idle();
    EXPECT_EQ(received, (Bytes{0x1E, 0x9E}));
    // Switched on before the last byte is released, so that the handler finishes that interrupt by
    // itself.
    send_eoi = true;
    pc_outp(PC_PORT_PIC_COMMAND, 0x61);  // specific EOI for IRQ 1
    pc_interrupt_point();
    EXPECT_EQ(received, (Bytes{0x1E, 0x9E, 0x30}));
}

// Bit 1 of the mask (0x02) stands for IRQ 1. A masked byte is not lost: it stays queued and
// arrives at the first interrupt point after the mask is cleared.
TEST_F(KeyboardController, MaskedIrqWaits) {
    pc_outp(PC_PORT_PIC_MASK, 0x02);
    send({0x1E});
    pc_interrupt_point();
    EXPECT_TRUE(received.empty());
    pc_outp(PC_PORT_PIC_MASK, 0x00);
    pc_interrupt_point();
    EXPECT_EQ(received, (Bytes{0x1E}));
}

// A handler that itself reaches an interrupt point is not interrupted by
// the next byte: interrupts are off until it returns.
void nesting_handler() {
    // The byte goes in on entry and a 0 just before the return, so the record shows whether two
    // calls overlapped.
    received.push_back(pc_inp(PC_PORT_KEYBOARD_DATA));
    pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
    // The end of interrupt has already been sent, so only the interrupts-off state can hold the
    // next byte back. A nested call would record 1, 2, 0, 0 instead of 1, 0, 2, 0.
    pc_interrupt_point();
    received.push_back(0);
}

TEST_F(KeyboardController, HandlersAreNotReentered) {
    set_vector9(nesting_handler);
    send({1, 2});
    pc_interrupt_point();
    EXPECT_EQ(received, (Bytes{1, 0, 2, 0}));
}

// Two reads of port B in a row must differ in bit 4. The second half shows the other way to empty
// the output buffer: pulsing bit 7 instead of reading the data port.
TEST_F(KeyboardController, PortBAcknowledgeAndRefreshBit) {
    const uint8_t first = pc_inp(PC_PORT_KEYBOARD_PORT_B);
    EXPECT_NE(first & 0x10, pc_inp(PC_PORT_KEYBOARD_PORT_B) & 0x10) << "refresh bit toggles";
    send({0x1E});
    send_eoi = false;
    set_vector9([] { pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT); });  // reads nothing
    // This handler ends the interrupt without reading the byte, so status bit 0 is still set
    // afterwards.
    pc_interrupt_point();
    EXPECT_EQ(pc_inp(PC_PORT_KEYBOARD_STATUS) & 1, 1);
    // The acknowledge is the pair of writes, bit 7 set and then cleared.
    pc_outp(PC_PORT_KEYBOARD_PORT_B, 0x80);
    pc_outp(PC_PORT_KEYBOARD_PORT_B, 0x00);
    EXPECT_EQ(pc_inp(PC_PORT_KEYBOARD_STATUS) & 1, 0) << "acknowledged";
}

// The BIOS keyboard -----------------------------------------------------------

class BiosKeyboard : public ::testing::Test {
protected:
    // Vector 9 is left alone here, so the BIOS's own handler turns the scan codes into keys.
    void SetUp() override {
        pc_reset();
        pc_set_host_hooks(nullptr);
    }
    // One test installs an idle hook that sends keys; it must not reach the next test.
    void TearDown() override { pc_set_host_hooks(nullptr); }
    // Functions 11h (enhanced) and 01h (standard) look at the next key without removing it; AX is
    // 0 when there is none.
    static uint16_t peek(uint8_t ah = 0x11) { return pc_call(0x16, uint32_t(ah) << 8).w.ax; }
    static uint16_t read(uint8_t ah = 0x10) { return pc_call(0x16, uint32_t(ah) << 8).w.ax; }
    // Drains the buffer by peeking before every read. The peek function is the read function plus
    // one: 0x10 goes with 0x11, 0x00 with 0x01. No interrupt point is needed, because the INT 16h
    // calls let the bytes in.
    static std::vector<uint16_t> keys_for(const Bytes& bytes, uint8_t ah = 0x10) {
        send(bytes);
        std::vector<uint16_t> keys;
        while (peek(uint8_t(ah + 1)) != 0) keys.push_back(read(ah));
        return keys;
    }
};

TEST_F(BiosKeyboard, ScanCodesBecomeKeyWords) {
    struct Case {
        const char* what;
        Bytes bytes;
        // Expected words for functions 10h/11h and for 00h/01h. The high byte is the scan code and
        // the low byte the character: 0x1E61 is scan code 0x1E with 'a' (0x61).
        std::vector<uint16_t> enhanced, standard;
    };
    const Case cases[] = {
        {"a", {0x1E, 0x9E}, {0x1E61}, {0x1E61}},
        {"shift a", {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}, {0x1E41}},
        {"ctrl c", {0x1D, 0x2E, 0xAE, 0x9D}, {0x2E03}, {0x2E03}},
        {"alt x", {0x38, 0x2D, 0xAD, 0xB8}, {0x2D00}, {0x2D00}},
        {"right alt x", {0xE0, 0x38, 0x2D, 0xAD, 0xE0, 0xB8}, {0x2D00}, {0x2D00}},
        {"esc enter space", {0x01, 0x1C, 0x39}, {0x011B, 0x1C0D, 0x3920}, {0x011B, 0x1C0D, 0x3920}},
        {"shift 1 and /", {0x36, 0x02, 0x35, 0xB6}, {0x0221, 0x353F}, {0x0221, 0x353F}},
        {"grey up", {0xE0, 0x48, 0xE0, 0xC8}, {0x48E0}, {0x4800}},
        {"grey up with fake shift", {0xE0, 0x2A, 0xE0, 0x48}, {0x48E0}, {0x4800}},
        {"keypad up", {0x48}, {0x4800}, {0x4800}},
        {"keypad enter", {0xE0, 0x1C}, {0xE00D}, {0x1C0D}},
        {"f1 shift-f1", {0x3B, 0x2A, 0x3B}, {0x3B00, 0x5400}, {0x3B00, 0x5400}},
        {"f11 only for the enhanced functions", {0x57, 0x1E}, {0x8500, 0x1E61}, {0x1E61}},
        {"pause gives nothing", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}, {0x1E61}, {0x1E61}},
        {"releases and shifts alone give nothing", {0x2A, 0xAA, 0x9E}, {}, {}},
    };
    for (const Case& c : cases) {
        // Some cases end with a key still down. Without a reset after "f1 shift-f1", shift would
        // stay held and the standard run would begin with 0x5400 instead of 0x3B00.
        pc_reset();
        EXPECT_EQ(keys_for(c.bytes, 0x10), c.enhanced) << c.what;
        pc_reset();
        EXPECT_EQ(keys_for(c.bytes, 0x00), c.standard) << c.what;
    }
}

// The steps share one machine without resets, so each builds on the locks left on by the one
// before: caps lock from the first line on, num lock from the fourth.
TEST_F(BiosKeyboard, LockKeysToggleOncePerPress) {
    EXPECT_EQ(keys_for({0x3A, 0x3A, 0x3A, 0xBA, 0x1E}), (std::vector<uint16_t>{0x1E41})) << "repeats do not toggle";
    EXPECT_EQ(pc_call(0x16, 0x0200).h.al & 0x40, 0x40);
    EXPECT_EQ(keys_for({0x2A, 0x1E, 0xAA}), (std::vector<uint16_t>{0x1E61})) << "shift inverts caps lock";
    EXPECT_EQ(keys_for({0x45, 0xC5, 0x48}), (std::vector<uint16_t>{0x4838})) << "num lock gives digits";
    // A held insert key gives a key word per repeat, yet its state bit flips once, as with the
    // lock keys.
    EXPECT_EQ(keys_for({0xE0, 0x52, 0xE0, 0x52, 0xE0, 0xD2}), (std::vector<uint16_t>{0x52E0, 0x52E0}));
    EXPECT_EQ(pc_call(0x16, 0x0200).h.al & 0x80, 0x80) << "insert toggled once";
}

TEST_F(BiosKeyboard, ShiftStatus) {
    // Left shift, then right ctrl with its 0xE0 prefix. Either ctrl key sets bit 2 in AL; function
    // 12h also tells in AH that it is the right one.
    send({0x2A, 0xE0, 0x1D});
    pc_interrupt_point();
    PC_REGS r = pc_call(0x16, 0x0200);
    EXPECT_EQ(r.h.al, 0x02 | 0x04);
    r = pc_call(0x16, 0x1200);
    EXPECT_EQ(r.h.al, 0x02 | 0x04);
    EXPECT_EQ(r.h.ah, 0x04) << "right ctrl";
    send({0xAA, 0xE0, 0x9D});
    pc_interrupt_point();
    EXPECT_EQ(pc_call(0x16, 0x0200).h.al, 0);
}

// Sixteen presses, none read until all have arrived, so the last one finds the buffer full and is
// dropped. The fifteenth is i = 14, scan code 0x10 + 4 = 0x14, which is 't' (0x74).
TEST_F(BiosKeyboard, BufferHoldsFifteenKeys) {
    Bytes bytes;
    for (int i = 0; i < 16; ++i) bytes.push_back(uint8_t(0x10 + (i % 10)));  // q w e r t ...
    const std::vector<uint16_t> keys = keys_for(bytes);
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys[0], 0x1071);
    EXPECT_EQ(keys[14], 0x1474);
    // The key word goes in CX, and AL 0 reports that it was stored, which needs the buffer drained
    // above.
    EXPECT_EQ(pc_call(0x16, 0x0500, 0, 0x1E61).h.al, 0) << "function 5 stuffs a key";
    EXPECT_EQ(read(), 0x1E61);
}

// With no hooks nothing could ever bring a key, so even the waiting read gives 0 instead of
// hanging.
TEST_F(BiosKeyboard, ReadWithNothingToComeReturnsAtOnce) {
    EXPECT_EQ(read(0x00), 0);
    EXPECT_EQ(peek(0x01), 0);
}

std::deque<Bytes> idle_feed;
int idle_passes = 0;
// Sends nothing on the first two passes, so a read has to keep idling. The third pass sends the
// key, and a count of exactly 3 shows that the read stopped as soon as it had one.
void feed_on_idle() {
    ++idle_passes;
    if (idle_passes < 3 || idle_feed.empty()) return;
    send(idle_feed.front());
    idle_feed.pop_front();
}

TEST_F(BiosKeyboard, ReadWaitsThroughIdlePasses) {
    static const PC_HOST_HOOKS hooks{nullptr, feed_on_idle, nullptr};
    pc_set_host_hooks(&hooks);
    idle_feed = {{0x1E}};
    idle_passes = 0;
    EXPECT_EQ(read(0x00), 0x1E61);
    EXPECT_EQ(idle_passes, 3);
}

TEST_F(BiosKeyboard, DefaultHandlerUnderAChainingHandler) {
    // A program's handler that passes each interrupt on to the BIOS.
    static PC_IntHandler previous;
    // The old vector must be fetched before the new one is set, or the handler would chain to
    // itself.
    PC_REGS in = pc_regs(0x3509), out;
    pc_int386(0x21, &in, &out);
    previous = out.handler;
    // A handler is a plain function pointer, so the lambda cannot capture; previous is static for
    // that reason. The lambda sends no end of interrupt: the second key arrives only because the
    // BIOS handler sends it.
    set_vector9([] { previous(); });
    EXPECT_EQ(keys_for({0x1E, 0x9E, 0x30}), (std::vector<uint16_t>{0x1E61, 0x3062}));
}

// Typematic repeat ------------------------------------------------------------

TEST_F(KeyboardController, TypematicDelaysAndRates) {
    int delay = 0;
    double rate = 0;
    pc_keyboard_get_typematic(&delay, &rate);
    EXPECT_EQ(delay, 500);
    EXPECT_DOUBLE_EQ(rate, 10.9);
    struct Case {
        // bh selects the delay in steps of 250 ms, (bh + 1) * 250, from 0 to 3. bl selects the
        // rate from 0 (30.0 per second) to 31 (2.0).
        uint8_t bh, bl;
        int delay;
        double rate;
    };
    for (const Case c :
         {Case{0, 0, 250, 30.0}, Case{3, 31, 1000, 2.0}, Case{2, 0x0B, 750, 10.9}, Case{1, 4, 500, 20.0}}) {
        pc_call(0x16, 0x0305, uint32_t(c.bh) << 8 | c.bl);
        pc_keyboard_get_typematic(&delay, &rate);
        EXPECT_EQ(delay, c.delay);
        EXPECT_DOUBLE_EQ(rate, c.rate);
    }
    // BH 4 and BL 0x20 are each one past their largest value, so the setting of the last case (500
    // ms, 20.0) stays.
    pc_call(0x16, 0x0305, 0x0420);  // out of range: unchanged
    pc_keyboard_get_typematic(&delay, &rate);
    EXPECT_EQ(delay, 500);
    // The delay was 500 already; it is the rate, going from 20.0 back to 10.9, that shows the
    // reset.
    pc_call(0x16, 0x0300);  // back to the power-on setting
    pc_keyboard_get_typematic(&delay, &rate);
    EXPECT_EQ(delay, 500);
    EXPECT_DOUBLE_EQ(rate, 10.9);
}

TEST_F(KeyboardController, HeldKeyRepeatsAfterTheDelayAtTheRate) {
    pc_call(0x16, 0x0305, 0x0000);  // 250 ms, 30 per second
    const uint8_t make[] = {0xE0, 0x48};
    // The first press is sent by the test itself; pc_keyboard_hold only names the bytes to repeat
    // and starts the delay.
    send({0xE0, 0x48});
    pc_keyboard_hold(make, 2);
    pc_keyboard_typematic_advance(249);
    pc_interrupt_point();
    EXPECT_EQ(received.size(), 2u);
    // 249 + 1 reaches the 250 ms delay, and the whole two-byte sequence is sent again.
    pc_keyboard_typematic_advance(1);
    pc_interrupt_point();
    EXPECT_EQ(received, (Bytes{0xE0, 0x48, 0xE0, 0x48}));
    // Three periods give three repeats of two bytes: 4 + 6 = 10.
    pc_keyboard_typematic_advance(1000.0 / 30 * 3);  // three more periods
    pc_interrupt_point();
    EXPECT_EQ(received.size(), 10u);
    // Holding nothing ends the repeat, however much time passes afterwards.
    pc_keyboard_hold(nullptr, 0);
    pc_keyboard_typematic_advance(10000);
    pc_interrupt_point();
    EXPECT_EQ(received.size(), 10u);
    // A long stall sends a bounded burst, not every missed repeat.
    pc_keyboard_hold(make, 2);
    // 1e9 ms at 30 per second would be some 30 million repeats; at most 64 may be sent. The NaN
    // that follows must not add to them or upset the count.
    pc_keyboard_typematic_advance(1e9);
    pc_keyboard_typematic_advance(NAN);
    pc_interrupt_point();
    EXPECT_LE(received.size(), 10u + 2 * 64);
}

}  // namespace
