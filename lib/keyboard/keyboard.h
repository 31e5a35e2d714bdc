// SPDX-License-Identifier: Zlib
// lib/keyboard: the keyboard interrupt handler (interrupt 9) with its key
// state table, translation tables, shift flags and 64-entry event queue, plus
// thin wrappers over the BIOS keyboard services (interrupt 0x16).
//
// Key codes: 1..127 the set-1 scan code without the release bit; 128..255 a
// key whose scan code follows the 0xE0 prefix (scan code + 128); 256 Pause;
// 0 means "no event".
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct KEYEVENT {
    uint32_t code;  // key code; 0: the record holds no event
    uint8_t ascii;  // character from the translation tables, 0 where none
    uint8_t shift;  // Key_ShiftFlags at the moment of the press
};
#pragma pack(pop)
static_assert(sizeof(KEYEVENT) == 6, "KEYEVENT is 6 packed bytes");

constexpr int KEY_QUEUE_SIZE = 64;
constexpr int KEY_STATES = 257;  // key codes 0..256

// Key state bits.
constexpr uint8_t KEY_NEW = 0x01;   // went down, press not yet acknowledged
constexpr uint8_t KEY_SEEN = 0x02;  // acknowledged while still held (Key_AckHeld)
constexpr uint8_t KEY_DOWN = 0x80;  // down now

// Shift flag bits (Key_ShiftFlags).
constexpr uint8_t KEY_SHIFT_RIGHT = 0x01;
constexpr uint8_t KEY_SHIFT_LEFT = 0x02;
constexpr uint8_t KEY_SHIFT_CTRL = 0x04;
constexpr uint8_t KEY_SHIFT_ALT = 0x08;
constexpr uint8_t KEY_SHIFT_TAB = 0x10;

// Key codes used by the library and the viewer.
constexpr uint32_t KEY_ESC = 1;
constexpr uint32_t KEY_TAB = 15;
constexpr uint32_t KEY_ENTER = 28;
constexpr uint32_t KEY_LCTRL = 29;
constexpr uint32_t KEY_LSHIFT = 42;
constexpr uint32_t KEY_RSHIFT = 54;
constexpr uint32_t KEY_LALT = 56;
constexpr uint32_t KEY_SPACE = 57;
constexpr uint32_t KEY_H = 35;
constexpr uint32_t KEY_B = 48;
constexpr uint32_t KEY_COMMA = 51;
constexpr uint32_t KEY_PERIOD = 52;
constexpr uint32_t KEY_KP_UP = 72;
constexpr uint32_t KEY_KP_PGUP = 73;
constexpr uint32_t KEY_KP_LEFT = 75;
constexpr uint32_t KEY_KP_RIGHT = 77;
constexpr uint32_t KEY_KP_DOWN = 80;
constexpr uint32_t KEY_KP_PGDN = 81;
constexpr uint32_t KEY_EXTENDED = 128;  // added to a scan code after 0xE0
constexpr uint32_t KEY_KP_ENTER = 28 + KEY_EXTENDED;
constexpr uint32_t KEY_RCTRL = 29 + KEY_EXTENDED;
constexpr uint32_t KEY_RALT = 56 + KEY_EXTENDED;
constexpr uint32_t KEY_GREY_UP = 72 + KEY_EXTENDED;
constexpr uint32_t KEY_GREY_PGUP = 73 + KEY_EXTENDED;
constexpr uint32_t KEY_GREY_LEFT = 75 + KEY_EXTENDED;
constexpr uint32_t KEY_GREY_RIGHT = 77 + KEY_EXTENDED;
constexpr uint32_t KEY_GREY_DOWN = 80 + KEY_EXTENDED;
constexpr uint32_t KEY_GREY_PGDN = 81 + KEY_EXTENDED;
constexpr uint32_t KEY_PAUSE = 256;

// ---------------------------------------------------------------------------
// Installation and settings

// Builds the translation tables, empties the queue, clears the queue and
// chain flags, saves interrupt 9 and points it at Key_Handler, clears all
// key states. Queueing stays off until Key_EnableQueue(1).
void Key_Install(void);
// Queueing off, chain on, interrupt 9 restored.
void Key_Remove(void);
// BIOS typematic rate and delay (INT 16h AX=0305h): BH = delay & 3, BL = rate & 0x1F.
void Key_SetTypematic(int delay, int rate);
void Key_EnableQueue(int flag);
int Key_IsQueueEnabled(void);
// While set, the handler passes each interrupt on to the previous handler.
void Key_SetChain(int flag);
int Key_IsChained(void);

// The interrupt 9 handler: one scan code byte from port 0x60 per run.
void Key_Handler(void);

// ---------------------------------------------------------------------------
// Events and states

// Copies the oldest event without removing it (code 0 when none). 1 when an event was there.
int Key_PeekEvent(KEYEVENT* ev);
// Waits for an event and removes it into *ev.
void Key_GetEvent(KEYEVENT* ev);
// Appends a copy of *ev; dropped when the queue is full.
void Key_PutEvent(const KEYEVENT* ev);
void Key_Flush(void);      // empties the queue
int Key_QueueCount(void);  // events waiting
uint8_t Key_ShiftFlags(void);
// Every key held down: KEY_NEW cleared, KEY_SEEN set.
void Key_AckHeld(void);
// State bits of a key code (0 for codes outside 0..256).
uint8_t Key_GetState(uint32_t code);
// Clears the last-pressed code and waits for the next first press; returns its code.
uint32_t Key_WaitPress(void);
int Key_IsPaused(void);
void Key_SetPaused(int flag);

// ---------------------------------------------------------------------------
// BIOS keyboard services (INT 16h). Read and ready results: BIOS scan code in
// the high byte, character in the low byte; the "ready" calls return 0 when no
// key waits.
int Key_BiosRead(void);      // AH=00h: wait for and read a key
int Key_BiosReadExt(void);   // AH=10h: the same, enhanced keyboard
int Key_BiosReady(void);     // AH=01h: key waiting? (not removed)
int Key_BiosReadyExt(void);  // AH=11h
int Key_BiosShift(void);     // AH=02h: BIOS shift status byte (AL)
int Key_BiosShiftExt(void);  // AH=12h: AL the same, AH the enhanced flags
void Key_FlushBios(void);    // empties the BIOS type-ahead buffer
