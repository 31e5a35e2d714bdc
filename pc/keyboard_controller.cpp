// SPDX-License-Identifier: Zlib
// The keyboard and its controller: scan-code bytes from the host wait in a
// FIFO and are presented one at a time at port 0x60, each with its own IRQ 1.
// The next byte is presented only after the handler of that IRQ has sent the
// end-of-interrupt command to port 0x20; a handler that never does blocks
// further keyboard interrupts until someone does. The keyboard's typematic
// repeat re-sends the make sequence of the held key at the delay and rate
// set through INT 16h AH = 3.
//   0x60  read: the byte presented (it stays there after it was read)
//   0x61  port B: a write with bit 7 high then low acknowledges the byte;
//         bit 4 toggles on every read, as the refresh bit does
//   0x64  read: status, bit 0 = a byte is presented and not read yet
// Controller commands (writes to 0x60 and 0x64) are accepted and ignored.
#include <array>
#include <cmath>
#include <cstring>
#include <deque>

#include "pc/pc_private.h"

namespace pc_private {
namespace {

constexpr int kKeyboardIrq = 1;
constexpr int kKeyboardVector = 9;
constexpr size_t kFifoCapacity = 4096;  // far beyond a real controller; whole sequences are refused past it
constexpr size_t kMaxHeldBytes = 8;
constexpr int kMaxRepeatsPerAdvance = 64;

constexpr uint8_t kStatusOutputFull = 0x01;
constexpr uint8_t kStatusSystemFlag = 0x04;
constexpr uint8_t kStatusNotInhibited = 0x10;
constexpr uint8_t kPortBAcknowledge = 0x80;
constexpr uint8_t kPortBRefresh = 0x10;

// Delay codes 0..3 and rate codes 0..31 of the typematic command.
constexpr std::array<int, 4> kDelaysMs{250, 500, 750, 1000};
constexpr std::array<double, 32> kRatesPerSecond{30.0, 26.7, 24.0, 21.8, 20.0, 18.5, 17.1, 16.0, 15.0, 13.3, 12.0,
                                                 10.9, 10.0, 9.2,  8.6,  8.0,  7.5,  6.7,  6.0,  5.5,  5.0,  4.6,
                                                 4.3,  4.0,  3.7,  3.3,  3.0,  2.7,  2.5,  2.3,  2.1,  2.0};

struct Typematic {
    int delay_code = kTypematicPowerOnDelay;
    int rate_code = kTypematicPowerOnRate;
    std::array<uint8_t, kMaxHeldBytes> held{};
    size_t held_count = 0;
    double elapsed_ms = 0;  // since the key went down
    double next_ms = 0;     // when the next repeat is due
};

struct Kbc {
    std::deque<uint8_t> fifo;
    uint8_t output = 0;
    bool output_full = false;
    uint8_t port_b = 0;
    Typematic typematic;
};
Kbc kbc;

double repeat_period_ms() { return 1000.0 / kRatesPerSecond[size_t(kbc.typematic.rate_code)]; }

// False when the sequence does not fit: it is left out whole.
bool queue(const uint8_t* bytes, size_t count) {
    if (!bytes || count == 0) return true;
    if (kbc.fifo.size() + count > kFifoCapacity) return false;
    kbc.fifo.insert(kbc.fifo.end(), bytes, bytes + count);
    return true;
}

void write_port_b(uint8_t value) {
    const bool acknowledge = (kbc.port_b & kPortBAcknowledge) && !(value & kPortBAcknowledge);
    if (acknowledge) kbc.output_full = false;
    kbc.port_b = value;
}

}  // namespace

void kbc_reset() { kbc = Kbc{}; }

void kbc_deliver() {
    while (!kbc.fifo.empty() && pic_can_deliver(kKeyboardIrq)) {
        kbc.output = kbc.fifo.front();
        kbc.fifo.pop_front();
        kbc.output_full = true;
        pic_begin(kKeyboardIrq);
        run_vector(kKeyboardVector);
    }
}

bool kbc_pending() { return !kbc.fifo.empty(); }

uint8_t kbc_read(uint16_t port) {
    switch (port) {
        case PC_PORT_KEYBOARD_DATA:
            kbc.output_full = false;
            return kbc.output;
        case PC_PORT_KEYBOARD_PORT_B:
            kbc.port_b ^= kPortBRefresh;
            return kbc.port_b;
        default:
            return uint8_t(kStatusSystemFlag | kStatusNotInhibited | (kbc.output_full ? kStatusOutputFull : 0));
    }
}

void kbc_write(uint16_t port, uint8_t value) {
    if (port == PC_PORT_KEYBOARD_PORT_B) write_port_b(value);
}

void kbc_set_typematic(int delay_code, int rate_code) {
    kbc.typematic.delay_code = delay_code;
    kbc.typematic.rate_code = rate_code;
}

}  // namespace pc_private

bool pc_keyboard_send(const uint8_t* bytes, size_t count) { return pc_private::queue(bytes, count); }

void pc_keyboard_hold(const uint8_t* make, size_t count) {
    pc_private::Typematic& t = pc_private::kbc.typematic;
    t.held_count = 0;
    if (!make || count == 0 || count > t.held.size()) return;
    std::memcpy(t.held.data(), make, count);
    t.held_count = count;
    t.elapsed_ms = 0;
    t.next_ms = pc_private::kDelaysMs[size_t(t.delay_code)];
}

// The held key repeats first after the delay, then once per period; a long
// step sends at most a bounded burst and does not catch up beyond it.
void pc_keyboard_typematic_advance(double milliseconds) {
    pc_private::Typematic& t = pc_private::kbc.typematic;
    if (t.held_count == 0 || !(milliseconds > 0) || !std::isfinite(milliseconds)) return;
    t.elapsed_ms += milliseconds;
    for (int sent = 0; t.elapsed_ms >= t.next_ms; ++sent) {
        if (sent == pc_private::kMaxRepeatsPerAdvance) {
            t.elapsed_ms = t.next_ms;
            break;
        }
        pc_private::queue(t.held.data(), t.held_count);
        t.next_ms += pc_private::repeat_period_ms();
    }
}

void pc_keyboard_get_typematic(int* delay_ms, double* rate_per_second) {
    const pc_private::Typematic& t = pc_private::kbc.typematic;
    if (delay_ms) *delay_ms = pc_private::kDelaysMs[size_t(t.delay_code)];
    if (rate_per_second) *rate_per_second = pc_private::kRatesPerSecond[size_t(t.rate_code)];
}
