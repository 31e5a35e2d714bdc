// SPDX-License-Identifier: Zlib
// The keyboard interrupt handler, its queue and the BIOS keyboard wrappers.
#include "lib/keyboard/keyboard.h"

#include <array>
#include <atomic>

#include "lib/utils/utils.h"
#include "pc/pc.h"

namespace {

// Vector 9 is where the PC delivers IRQ 1, the keyboard interrupt.
constexpr int kKeyboardIrqVector = 9;
constexpr uint8_t kScanPrefixExtended = 0xE0;
constexpr uint8_t kScanPrefixPause = 0xE1;
constexpr uint8_t kScanRelease = 0x80;
constexpr int kPauseTrailingBytes = 5;
constexpr uint8_t kReleaseKeepMask = 0x7C;  // a release clears DOWN, SEEN and NEW

// Shared between the interrupt handler and the foreground calls. The atomic members are the flags
// and the last key code that pass between the two; prefix, skip and scratch are touched only on
// the handler's path.
struct KeyboardState {
    RingQueue<KEYEVENT, KEY_QUEUE_SIZE> queue;
    std::array<uint8_t, KEY_STATES> states{};
    std::array<uint8_t, KEY_STATES> unshifted{};
    std::array<uint8_t, KEY_STATES> shifted{};
    // Either 0 or KEY_EXTENDED; added to the next scan code, then cleared by handle_key.
    uint32_t prefix = 0;
    int skip = 0;
    std::atomic<int> queue_enabled{0};
    std::atomic<int> chain{0};
    std::atomic<uint32_t> last_pressed{0};
    std::atomic<int> paused{0};
    // Null until Key_Install saves a handler, so it is tested before each use.
    PC_IntHandler previous = nullptr;
    KEYEVENT scratch{};
};

KeyboardState kb;

// Characters by key code: a run of consecutive codes and their characters.
struct TranslationRun {
    uint32_t first;
    const char* unshifted;
    const char* shifted;
};

// Each character takes the next code: the run at 2 gives '1' code 2 and '=' code 13. The shifted
// string must be as long as the unshifted one, whose end stops the loop for both. Codes in no run
// translate to 0.
constexpr TranslationRun kTranslations[] = {
    {1, "\x1b", "\x1b"},
    {2, "1234567890-=", "!@#$%^&*()_+"},
    {14, "\b\t", "\b\t"},
    {16, "qwertyuiop[]\r", "QWERTYUIOP{}\r"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {55, "*", "*"},
    {57, " ", " "},
    {74, "-", "-"},
    {83, "\b", "\b"},
    {KEY_KP_ENTER, "\r", "\r"},
};

void build_translation_tables() {
    kb.unshifted.fill(0);
    kb.shifted.fill(0);
    for (const TranslationRun& run : kTranslations) {
        for (uint32_t i = 0; run.unshifted[i] != '\0'; ++i) {
            kb.unshifted[run.first + i] = static_cast<uint8_t>(run.unshifted[i]);
            kb.shifted[run.first + i] = static_cast<uint8_t>(run.shifted[i]);
        }
    }
}

// Tests KEY_NEW, not KEY_DOWN: once Key_AckHeld has run, a Shift still held no longer counts as a
// modifier until it is released and pressed again.
bool has_new(uint32_t code) { return (kb.states[code] & KEY_NEW) != 0; }

// Copies the oldest event into *ev (code 0 when empty); removes it when take.
void queue_read(KEYEVENT* ev, bool take) {
    ev->code = 0;
    kb.queue.read(ev, take);
}

void queue_scratch(uint32_t code, uint8_t ascii) {
    // With the queue off the event is dropped, but key states and last_pressed are still kept up
    // to date.
    if (!kb.queue_enabled.load()) return;
    kb.scratch.code = code;
    kb.scratch.ascii = ascii;
    kb.scratch.shift = Key_ShiftFlags();
    kb.queue.put(kb.scratch);
}

// Pause sends E1 1D 45 E1 9D C5 and has no release code, so no key state is set here. The paused
// flag stays 1 until Key_SetPaused changes it.
void handle_pause() {
    kb.skip = kPauseTrailingBytes;
    kb.last_pressed.store(KEY_PAUSE);
    queue_scratch(KEY_PAUSE, 0);
    kb.paused.store(1);
}

void handle_key(uint8_t byte) {
    // Bit 7 only marks a release, so 0x1D and 0x9D give the same code. After an E0 byte both
    // become 0x1D + KEY_EXTENDED.
    const uint32_t code = (byte & 0x7Fu) + kb.prefix;
    kb.prefix = 0;
    const bool shift = has_new(KEY_LSHIFT) || has_new(KEY_RSHIFT);
    const uint8_t ascii = shift ? kb.shifted[code] : kb.unshifted[code];
    uint8_t& state = kb.states[code];
    if (byte & kScanRelease) {
        // Releases change the state only; they never reach the queue.
        state &= kReleaseKeepMask;
        return;
    }
    // Only the first press gets past this test. Auto-repeat finds KEY_DOWN set and leaves KEY_NEW
    // and last_pressed alone, yet it still queues an event below.
    if ((state & (KEY_DOWN | KEY_SEEN)) == 0) {
        state |= KEY_NEW;
        kb.last_pressed.store(code);
    }
    state |= KEY_DOWN;
    // Queued after the state change, so the event for a Shift press already carries its own shift
    // flag.
    queue_scratch(code, ascii);
}

// Pulses bit 7 of port B to acknowledge the byte, then signals end of interrupt; without that the
// interrupt controller would hold back further keyboard interrupts.
void acknowledge_interrupt() {
    const uint8_t control = pc_inp(PC_PORT_KEYBOARD_PORT_B);
    pc_outp(PC_PORT_KEYBOARD_PORT_B, control | 0x80);
    pc_outp(PC_PORT_KEYBOARD_PORT_B, control);
    pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
}

// DOS services 0x35 and 0x25 (AH) for interrupt vector (AL).
PC_IntHandler get_vector(int vector) { return pc_call(0x21, 0x3500u | uint8_t(vector)).handler; }

void set_vector(int vector, PC_IntHandler handler) {
    PC_REGS regs = pc_regs(0x2500u | uint8_t(vector));
    regs.handler = handler;
    pc_call(0x21, regs);
}

int bios_keyboard(uint8_t service) { return pc_call(0x16, uint32_t(service) << 8).w.ax; }

}  // namespace

void Key_Handler(void) {
    const uint8_t byte = pc_inp(PC_PORT_KEYBOARD_DATA);
    // Must be tested first: the bytes after the Pause prefix include a second E1, which would
    // otherwise start another pause.
    if (kb.skip != 0) {
        --kb.skip;
    } else if (byte == kScanPrefixExtended && kb.prefix == 0) {
        kb.prefix = KEY_EXTENDED;
    } else if (byte == kScanPrefixPause && kb.prefix == 0) {
        handle_pause();
    } else {
        handle_key(byte);
    }
    // Chaining hands the interrupt to the previous handler, which reads the
    // (unchanged) data port again and ends the interrupt itself.
    if (kb.chain.load() && kb.previous != nullptr) {
        kb.previous();
    } else {
        acknowledge_interrupt();
    }
}

// Leaves the queue off, so key presses are not queued until Key_EnableQueue is called with a
// nonzero flag.
void Key_Install(void) {
    build_translation_tables();
    Key_Flush();
    kb.queue_enabled.store(0);
    kb.chain.store(0);
    // A second install keeps the handler saved by the first, so that chaining
    // never calls this handler from itself.
    const PC_IntHandler current = get_vector(kKeyboardIrqVector);
    if (current != Key_Handler) kb.previous = current;
    set_vector(kKeyboardIrqVector, Key_Handler);
    kb.states.fill(0);
}

void Key_Remove(void) {
    kb.queue_enabled.store(0);
    // Set before the vector is restored, so a key arriving in between already goes to the previous
    // handler.
    kb.chain.store(1);
    if (kb.previous != nullptr) set_vector(kKeyboardIrqVector, kb.previous);
}

void Key_SetTypematic(int delay, int rate) {
    // AH = 3, AL = 5: set rate and delay; BH = delay, BL = rate.
    pc_call(0x16, 0x0305, uint32_t(delay & 3) << 8 | uint32_t(rate & 0x1F));
}

void Key_EnableQueue(int flag) { kb.queue_enabled.store(flag); }
int Key_IsQueueEnabled(void) { return kb.queue_enabled.load(); }
void Key_SetChain(int flag) { kb.chain.store(flag); }
int Key_IsChained(void) { return kb.chain.load(); }

int Key_PeekEvent(KEYEVENT* ev) {
    pc_interrupt_point();
    queue_read(ev, false);
    return ev->code != 0 ? 1 : 0;
}

void Key_GetEvent(KEYEVENT* ev) {
    for (;;) {
        pc_interrupt_point();
        queue_read(ev, true);
        if (ev->code != 0) return;
        pc_idle();
    }
}

// Works even when the queue is disabled. An event with code 0 would look like an empty queue to
// the readers.
void Key_PutEvent(const KEYEVENT* ev) { kb.queue.put(*ev); }

void Key_Flush(void) { kb.queue.clear(); }

int Key_QueueCount(void) { return kb.queue.count(); }

uint8_t Key_ShiftFlags(void) {
    uint8_t flags = 0;
    if (has_new(KEY_RSHIFT)) flags |= KEY_SHIFT_RIGHT;
    if (has_new(KEY_LSHIFT)) flags |= KEY_SHIFT_LEFT;
    if (has_new(KEY_LCTRL) || has_new(KEY_RCTRL)) flags |= KEY_SHIFT_CTRL;
    if (has_new(KEY_LALT) || has_new(KEY_RALT)) flags |= KEY_SHIFT_ALT;
    if (has_new(KEY_TAB)) flags |= KEY_SHIFT_TAB;
    return flags;
}

// Marks every held key as seen, so that it stops counting as a new press. Code 0 is left out
// because it stands for no key.
void Key_AckHeld(void) {
    for (uint32_t code = 1; code < KEY_STATES; ++code) {
        uint8_t& state = kb.states[code];
        if (state & KEY_DOWN) state = static_cast<uint8_t>((state & ~KEY_NEW) | KEY_SEEN);
    }
}

uint8_t Key_GetState(uint32_t code) { return code < KEY_STATES ? kb.states[code] : 0; }

// Clears last_pressed first, so an earlier press cannot satisfy the wait. It works with the queue
// off and removes nothing from it; auto-repeat of a held key does not end it.
uint32_t Key_WaitPress(void) {
    kb.last_pressed.store(0);
    for (;;) {
        pc_interrupt_point();
        const uint32_t code = kb.last_pressed.load();
        if (code != 0) return code;
        pc_idle();
    }
}

int Key_IsPaused(void) { return kb.paused.load(); }
void Key_SetPaused(int flag) { kb.paused.store(flag); }

int Key_BiosRead(void) { return bios_keyboard(0x00); }
int Key_BiosReadExt(void) { return bios_keyboard(0x10); }
int Key_BiosReady(void) { return bios_keyboard(0x01); }
int Key_BiosReadyExt(void) { return bios_keyboard(0x11); }
// Service 2 answers in AL only; AH is whatever the BIOS left there.
int Key_BiosShift(void) { return bios_keyboard(0x02) & 0xFF; }
int Key_BiosShiftExt(void) { return bios_keyboard(0x12); }

// Drains the BIOS buffer one key at a time; this module's own queue is emptied by Key_Flush.
void Key_FlushBios(void) {
    while (Key_BiosReadyExt() != 0) Key_BiosReadExt();
}
