// SPDX-License-Identifier: Zlib
// lib/mouse: the mouse driver interface (interrupt 0x33). Pointer position and
// range, polled buttons with press and release edges, a driver event callback
// that queues button events (with double clicks) and moves the library's
// software cursor, and the cursor shape calls.
#pragma once

#include <cstdint>

#include "pc/pc.h"

#pragma pack(push, 1)
struct MOUSEEVENT {
    uint32_t mask;  // MOUSE_* event bits; 0: the record holds no event
    int32_t x;      // pointer position from the driver at the event
    int32_t y;
    int32_t buttons;  // driver button state: bit 0 left, bit 1 right, bit 2 middle
    uint8_t shift;    // Key_ShiftFlags at the event
};
#pragma pack(pop)
static_assert(sizeof(MOUSEEVENT) == 17, "MOUSEEVENT is 17 packed bytes");

constexpr int MOUSE_QUEUE_SIZE = 32;
constexpr int MOUSE_DOUBLE_CLICK_TICKS = 6;  // default double-click interval

// Event bits.
constexpr uint32_t MOUSE_MOVED = 0x001;
constexpr uint32_t MOUSE_LEFT_DOWN = 0x002;
constexpr uint32_t MOUSE_LEFT_UP = 0x004;
constexpr uint32_t MOUSE_RIGHT_DOWN = 0x008;
constexpr uint32_t MOUSE_RIGHT_UP = 0x010;
constexpr uint32_t MOUSE_LEFT_DOUBLE = 0x020;
constexpr uint32_t MOUSE_RIGHT_DOUBLE = 0x040;
constexpr uint32_t MOUSE_LEFT_DOUBLE_UP = 0x080;
constexpr uint32_t MOUSE_RIGHT_DOUBLE_UP = 0x100;

// ---------------------------------------------------------------------------
// Set-up

// Cursor reset, state zeroed, driver reset; with a driver: polls once and
// installs Mouse_DriverCallback for movement and left/right press/release.
void Mouse_Init(void);
void Mouse_Done(void);  // driver reset (removes the callback) when present
int Mouse_IsPresent(void);
// Range from the smaller to the larger coordinate of each pair (functions 7, 8).
void Mouse_SetLimits(int x1, int y1, int x2, int y2);
void Mouse_GetLimits(int* min_x, int* min_y, int* max_x, int* max_y);
// Clamped to the range; the old position becomes the previous position.
void Mouse_SetPosition(int x, int y);
void Mouse_SetX(int x);
void Mouse_SetY(int y);

// ---------------------------------------------------------------------------
// Polling

// Button states and edges from driver function 3; an interrupt point.
void Mouse_Poll(void);
int Mouse_GetX(void);
int Mouse_GetY(void);
int Mouse_GetPrevX(void);  // position before the last Mouse_SetPosition
int Mouse_GetPrevY(void);
int Mouse_DeltaX(void);  // current minus previous
int Mouse_DeltaY(void);
int Mouse_HasMoved(void);
int Mouse_LeftPressed(void);  // 1 on the first poll that saw the button down
int Mouse_LeftDown(void);     // 0 or 1
int Mouse_LeftReleased(void);
int Mouse_RightPressed(void);
int Mouse_RightDown(void);  // 0 or 2
int Mouse_RightReleased(void);
// Polls, then x, y and left down + right down (0..3).
void Mouse_GetState(int* x, int* y, int* buttons);

// ---------------------------------------------------------------------------
// Event queue

// Both are interrupt points, like Mouse_Poll.
uint32_t Mouse_GetEvent(MOUSEEVENT* ev);   // removes the oldest; returns its mask (0: none)
uint32_t Mouse_PeekEvent(MOUSEEVENT* ev);  // the same without removing

// ---------------------------------------------------------------------------
// Cursor

// pixels: 32 x 32 colour indexes (0 transparent), kept by reference.
void Mouse_SetCursor(unsigned char* pixels, int id, int hot_x, int hot_y);
int Mouse_GetCursorId(void);
const unsigned char* Mouse_GetCursorPixels(void);
void Mouse_ShowCursor(void);
void Mouse_HideCursor(void);
void Mouse_SetCursorVisible(int flag);
int Mouse_IsCursorVisible(void);
// The library's back buffer to the work page, then a flip with the cursor.
void Mouse_ShowBackBuffer(void);

// ---------------------------------------------------------------------------
// Driver side

// The routine handed to the driver (function 0x0C): AX event bits, BX
// buttons, CX x, DX y. Ignored while a previous call is still running.
void Mouse_DriverCallback(const PC_REGS* regs);
// One driver event: position, double clicks, queue, cursor.
void Mouse_Handler(uint32_t mask, int buttons, int x, int y);
