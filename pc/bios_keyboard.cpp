// SPDX-License-Identifier: Zlib
// The BIOS keyboard: the default interrupt 9 handler, which turns set-1 scan
// codes into BIOS key words (scan code in the high byte, character in the
// low byte) in the type-ahead buffer of the BIOS data area and keeps the
// shift flags there, and the keyboard services of interrupt 0x16.
//
// BIOS data area fields:
//   0x417  shift flags: 0x01 right Shift, 0x02 left Shift, 0x04 Ctrl, 0x08 Alt,
//          0x10 Scroll Lock on, 0x20 Num Lock on, 0x40 Caps Lock on, 0x80 Insert on
//   0x418  0x01 left Ctrl, 0x02 left Alt, 0x10 Scroll, 0x20 Num, 0x40 Caps,
//          0x80 Insert key held
//   0x41A, 0x41C  head and tail of the buffer (offsets from 0x400)
//   0x41E..0x43D  the buffer: 16 words, 15 keys (head == tail when empty)
//   0x480, 0x482  start and end offsets of the buffer
//   0x496  0x04 right Ctrl, 0x08 right Alt held, 0x10 enhanced keyboard
// Power-on: Num Lock off, empty buffer (see memory_reset).
#include <array>

#include "pc/pc_private.h"

namespace pc_private {
namespace {

constexpr uint32_t kBdaHead = kBdaKeyHead;
constexpr uint32_t kBdaTail = kBdaKeyTail;
constexpr uint16_t kBufferStart = kKeyBufferStart;
constexpr uint16_t kBufferEnd = kKeyBufferEnd;

// 0x417
constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr uint8_t kScrollOn = 0x10, kNumOn = 0x20, kCapsOn = 0x40, kInsertOn = 0x80;
// 0x418
constexpr uint8_t kLeftCtrlHeld = 0x01, kLeftAltHeld = 0x02;
// 0x496
constexpr uint8_t kRightCtrlHeld = 0x04, kRightAltHeld = 0x08;

constexpr uint8_t kPrefixE0 = 0xE0, kPrefixE1 = 0xE1;
constexpr uint8_t kRelease = 0x80;
constexpr int kPauseTailBytes = 5;  // E1 1D 45 E1 9D C5

// The four BIOS words of one key: plain, with Shift, with Ctrl, with Alt.
// 0 means the combination gives no key.
struct KeyWords {
    uint16_t plain, shift, ctrl, alt;
};

constexpr uint16_t word(int scan, int ascii) { return uint16_t(scan << 8 | (ascii & 0xFF)); }

// Keys without prefix, by scan code 0x00..0x58.
constexpr std::array<KeyWords, 0x59> plain_keys() {
    std::array<KeyWords, 0x59> t{};
    const char* lower =
        "\0\x1b"
        "1234567890-=\b\t"
        "qwertyuiop[]\r\0"
        "asdfghjkl;'`\0\\"
        "zxcvbnm,./\0*\0 ";
    const char* upper =
        "\0\x1b"
        "!@#$%^&*()_+\b\t"
        "QWERTYUIOP{}\r\0"
        "ASDFGHJKL:\"~\0|"
        "ZXCVBNM<>?\0*\0 ";
    for (int scan = 1; scan <= 0x39; ++scan) {
        const char c = lower[scan], s = upper[scan];
        if (c == 0) continue;  // the shift keys
        t[scan] = {word(scan, c), word(scan, s), 0, word(scan, 0)};
        if (c >= 'a' && c <= 'z') t[scan].ctrl = word(scan, c & 0x1F);
    }
    for (int scan = 0x02; scan <= 0x0D; ++scan) t[scan].alt = word(scan + 0x76, 0);  // Alt+1 .. Alt+=
    t[0x01] = {0x011B, 0x011B, 0x011B, 0x0100};
    t[0x03].ctrl = 0x0300;  // Ctrl+2: NUL
    t[0x07].ctrl = 0x071E;  // Ctrl+6
    t[0x0C].ctrl = 0x0C1F;  // Ctrl+-
    t[0x0E] = {0x0E08, 0x0E08, 0x0E7F, 0x0E00};
    t[0x0F] = {0x0F09, 0x0F00, 0x9400, 0xA500};
    t[0x1A].ctrl = 0x1A1B;
    t[0x1B].ctrl = 0x1B1D;
    t[0x1C] = {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00};
    t[0x2B].ctrl = 0x2B1C;
    t[0x37] = {0x372A, 0x372A, 0x9600, 0x3700};  // keypad *
    t[0x39] = {0x3920, 0x3920, 0x3920, 0x3920};
    for (int f = 0; f < 10; ++f)  // F1..F10
        t[0x3B + f] = {word(0x3B + f, 0), word(0x54 + f, 0), word(0x5E + f, 0), word(0x68 + f, 0)};
    t[0x57] = {0x8500, 0x8700, 0x8900, 0x8B00};  // F11
    t[0x58] = {0x8600, 0x8800, 0x8A00, 0x8C00};  // F12
    // Keypad 0x47..0x53: cursor keys, or digits with Num Lock xor Shift (the
    // shift column), Ctrl codes, nothing with Alt except - and +.
    const char* digits = "789-456+1230.";
    constexpr uint8_t kCtrlPad[13] = {0x77, 0x8D, 0x84, 0x8E, 0x73, 0x8F, 0x74, 0x90, 0x75, 0x91, 0x76, 0x92, 0x93};
    for (int i = 0; i < 13; ++i) {
        const int scan = 0x47 + i;
        const char d = digits[i];
        const bool sign = d == '-' || d == '+';
        t[scan] = {word(scan, sign ? d : 0), word(scan, d), word(kCtrlPad[i], 0), sign ? word(scan, 0) : uint16_t(0)};
    }
    return t;
}
constexpr std::array<KeyWords, 0x59> kPlainKeys = plain_keys();

bool is_grey_cursor_key(int scan) {
    return scan == 0x47 || scan == 0x48 || scan == 0x49 || scan == 0x4B || scan == 0x4D || scan == 0x4F ||
           scan == 0x50 || scan == 0x51 || scan == 0x52 || scan == 0x53;
}

// Keys after 0xE0: the grey cursor block, keypad Enter and keypad /.
KeyWords grey_key(int scan) {
    if (is_grey_cursor_key(scan)) {
        const uint16_t cursor = word(scan, 0xE0);
        const uint16_t ctrl = word(kPlainKeys[size_t(scan)].ctrl >> 8, 0xE0);
        return {cursor, cursor, ctrl, word(scan + 0x50, 0)};
    }
    if (scan == 0x1C) return {0xE00D, 0xE00D, 0xE00A, 0xA600};
    if (scan == 0x35) return {0xE02F, 0xE02F, 0x9500, 0xA400};
    return {};
}

struct BiosKeyboard {
    bool prefix = false;  // the last byte was 0xE0
    int skip = 0;         // bytes of the Pause sequence still to ignore
};
BiosKeyboard kb;

uint8_t& flags() { return pc_linear(kBdaShiftFlags)[0]; }
uint8_t& flags2() { return pc_linear(kBdaFlags2)[0]; }
uint8_t& flags3() { return pc_linear(kBdaFlags3)[0]; }

void set_bits(uint8_t& byte, uint8_t bits, bool on) { byte = uint8_t(on ? byte | bits : byte & ~bits); }

// Type-ahead buffer ------------------------------------------------------------
uint16_t next_slot(uint16_t offset) { return offset + 2 >= kBufferEnd ? kBufferStart : uint16_t(offset + 2); }

bool buffer_put(uint16_t key) {
    const uint16_t tail = load_word(kBdaTail);
    const uint16_t next = next_slot(tail);
    if (next == load_word(kBdaHead)) return false;  // full: the key is lost, as with the BIOS's beep
    store_word(kBda + tail, key);
    store_word(kBdaTail, next);
    return true;
}

bool buffer_empty() { return load_word(kBdaHead) == load_word(kBdaTail); }
uint16_t buffer_front() { return load_word(kBda + load_word(kBdaHead)); }
void buffer_pop() { store_word(kBdaHead, next_slot(load_word(kBdaHead))); }

// The word the standard (non-enhanced) functions report for a buffered key;
// 0 for keys only the enhanced functions know.
uint16_t standard_word(uint16_t key) {
    if (key == 0xE00D) return 0x1C0D;
    if (key == 0xE00A) return 0x1C0A;
    if (key == 0xE02F) return 0x352F;
    if ((key >> 8) > 0x84) return 0;
    if ((key & 0xFF) == 0xE0) return uint16_t(key & 0xFF00);
    return key;
}

// The front key for the caller, dropping keys the standard functions skip.
bool front_key(bool enhanced, uint16_t* key) {
    while (!buffer_empty()) {
        const uint16_t k = enhanced ? buffer_front() : standard_word(buffer_front());
        if (k != 0) {
            *key = k;
            return true;
        }
        buffer_pop();
    }
    return false;
}

// Interrupt 9 ------------------------------------------------------------------
// Modifier and lock keys change the flags; true when the byte was one.
bool shift_key(int scan, bool grey, bool release) {
    const bool down = !release;
    switch (scan) {
        case 0x2A:
        case 0x36:
            if (!grey) set_bits(flags(), scan == 0x2A ? kLeftShift : kRightShift, down);
            return true;  // with 0xE0: the fake shifts around grey keys
        case 0x1D:
            set_bits(grey ? flags3() : flags2(), grey ? kRightCtrlHeld : kLeftCtrlHeld, down);
            set_bits(flags(), kCtrl, (flags2() & kLeftCtrlHeld) || (flags3() & kRightCtrlHeld));
            return true;
        case 0x38:
            set_bits(grey ? flags3() : flags2(), grey ? kRightAltHeld : kLeftAltHeld, down);
            set_bits(flags(), kAlt, (flags2() & kLeftAltHeld) || (flags3() & kRightAltHeld));
            return true;
        default:
            break;
    }
    if (grey) return false;
    // Lock keys toggle on a first press; the held bit (0x418) shadows the
    // on bit (0x417) so that typematic repeats do not toggle again.
    const uint8_t on = scan == 0x3A ? kCapsOn : scan == 0x45 ? kNumOn : scan == 0x46 ? kScrollOn : 0;
    if (!on) return false;
    if (down && !(flags2() & on)) flags() ^= on;
    set_bits(flags2(), on, down);
    return true;
}

uint16_t key_word(int scan, bool grey) {
    const KeyWords words = grey                            ? grey_key(scan)
                           : scan < int(kPlainKeys.size()) ? kPlainKeys[size_t(scan)]
                                                           : KeyWords{};
    const uint8_t f = flags();
    if (f & kAlt) return words.alt;
    if (f & kCtrl) return words.ctrl;
    bool shifted = f & (kLeftShift | kRightShift);
    const int ascii = words.plain & 0xFF;
    if (!grey && ascii >= 'a' && ascii <= 'z' && (f & kCapsOn)) shifted = !shifted;
    if (!grey && scan >= 0x47 && scan <= 0x53 && (f & kNumOn)) shifted = !shifted;
    return shifted ? words.shift : words.plain;
}

void translate(uint8_t byte) {
    if (kb.skip > 0) {
        --kb.skip;
        return;
    }
    if (byte == kPrefixE0 || byte == kPrefixE1) {
        kb.prefix = byte == kPrefixE0;
        kb.skip = byte == kPrefixE1 ? kPauseTailBytes : 0;
        return;
    }
    const bool grey = kb.prefix;
    kb.prefix = false;
    const int scan = byte & ~kRelease;
    const bool release = byte & kRelease;
    if (scan == 0x52) {  // Insert toggles on a first press, like the lock keys
        if (!release && !(flags2() & kInsertOn)) flags() ^= kInsertOn;
        set_bits(flags2(), kInsertOn, !release);
    }
    if (shift_key(scan, grey, release) || release) return;
    const uint16_t key = key_word(scan, grey);
    if (key != 0) buffer_put(key);
}

void acknowledge_and_end() {
    const uint8_t port_b = pc_inp(PC_PORT_KEYBOARD_PORT_B);
    pc_outp(PC_PORT_KEYBOARD_PORT_B, uint8_t(port_b | 0x80));
    pc_outp(PC_PORT_KEYBOARD_PORT_B, port_b);
    pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
}

// Interrupt 0x16 -------------------------------------------------------------
void read_key(Call& call, bool enhanced) {
    uint16_t key = 0;
    for (;;) {
        pc_interrupt_point();
        if (front_key(enhanced, &key)) break;
        // Without a host that can bring input, nothing will ever arrive.
        if (!host_hooks().idle && !kbc_pending()) break;
        pc_idle();
    }
    if (key) buffer_pop();
    set_word(call.regs.x.eax, key);
}

void peek_key(Call& call, bool enhanced) {
    pc_interrupt_point();
    uint16_t key = 0;
    front_key(enhanced, &key);
    set_word(call.regs.x.eax, key);
}

void shift_status(Call& call, bool enhanced) {
    set_low_byte(call.regs.x.eax, flags());
    if (!enhanced) return;
    const uint8_t f2 = flags2(), f3 = flags3();
    const uint8_t held =
        uint8_t((f2 & kLeftCtrlHeld ? 0x01 : 0) | (f2 & kLeftAltHeld ? 0x02 : 0) | (f3 & kRightCtrlHeld ? 0x04 : 0) |
                (f3 & kRightAltHeld ? 0x08 : 0) | (f2 & (kScrollOn | kNumOn | kCapsOn)));
    set_high_byte(call.regs.x.eax, held);
}

// AH = 3: AL = 5 sets delay BH (0..3) and rate BL (0..31); AL = 0 restores
// the power-on values. Out-of-range values leave the setting unchanged.
void typematic(Call& call) {
    const PC_REGS& r = call.regs;
    if (r.h.al == 0)
        kbc_set_typematic(kTypematicPowerOnDelay, kTypematicPowerOnRate);
    else if (r.h.al == 5 && r.h.bh <= 3 && r.h.bl <= 31)
        kbc_set_typematic(r.h.bh, r.h.bl);
}

}  // namespace

void bios_keyboard_reset() { kb = BiosKeyboard{}; }

void bios_keyboard_irq() {
    translate(pc_inp(PC_PORT_KEYBOARD_DATA));
    acknowledge_and_end();
}

// Functions 0x00/0x10 wait for a key and remove it; 0x01/0x11 report the
// next key without removing it, AX = 0 when there is none (the BIOS's zero
// flag has no register here); 0x02/0x12 shift status; 0x03 typematic;
// 0x05 puts CX into the buffer (AL = 0, or 1 when full).
void bios_keyboard_service(Call& call) {
    PC_REGS& r = call.regs;
    switch (r.h.ah) {
        case 0x00:
            return read_key(call, false);
        case 0x10:
            return read_key(call, true);
        case 0x01:
            return peek_key(call, false);
        case 0x11:
            return peek_key(call, true);
        case 0x02:
            return shift_status(call, false);
        case 0x12:
            return shift_status(call, true);
        case 0x03:
            return typematic(call);
        case 0x05:
            return set_low_byte(r.x.eax, buffer_put(r.w.cx) ? 0 : 1);
        default:
            return;
    }
}

}  // namespace pc_private
