// SPDX-License-Identifier: Zlib
// The host: connects the emulated PC to the real machine. A program links
// exactly one host: host_headless (no display, input from the script),
// host_window (an SDL2 window opens when the program first sets a graphics
// mode, unless MORVIT_VIDEO=headless) or, in the browser build, host_web (the
// page's canvas, keys and pointer). MORVIT_SCRIPT=FILE replays an input script.
// The start-up also works out the data directories (MORVIT_DATA_DIR, the
// build tree's data folder, bin/../share/morvit) and hands them to the PC.
#pragma once

#include <cstdint>

// Called first thing in main(): reads the environment, checks the script
// (a bad line ends the program with status 2) and installs the PC's hooks.
// program is the name used in messages ("morvit").
void host_start(const char* program, int argc, char** argv);

// Hook run when the user closes the window: the program sets its quit flag.
// Without a hook the host returns the display to text mode and exits 0.
void host_set_quit_hook(void (*hook)());

// Write the picture on display as a 640x480 8-bit indexed PNG with the DAC as
// palette (6-bit values widened). Returns true when written. Shots are read
// back with the PNG codec, host/png/png.h.
bool host_write_shot(const char* path);

// Write a width x height picture of colour indices (row after row) as an
// 8-bit indexed PNG; dac holds 256 RGB triples of 6-bit DAC values, widened
// as on screen. Returns false (and says why on standard error) on failure.
bool host_write_png(const char* path, const uint8_t* indices, int width, int height, const uint8_t* dac);

// ---------------------------------------------------------------------------
// Scan codes. One table serves the input script's key names ("a", "up",
// "kp-enter", "pause", ...), the window's keys (SDL scancodes, which are
// USB HID keyboard usage numbers) and the browser's keys (KeyboardEvent.code:
// "KeyA", "ArrowUp", "NumpadEnter", "Pause", ...; case matters there). Writes the set-1 bytes a real keyboard
// sends when the key goes down (pressed) or up into out (at most
// HOST_KEY_MAX_BYTES) and returns their count; -1 when there is no such key.
// Grey keys carry the 0xE0 prefix; Pause sends six bytes down and none up.
constexpr int HOST_KEY_MAX_BYTES = 6;
int host_key_bytes(const char* name, bool pressed, uint8_t* out);
int host_key_bytes_scancode(int scancode, bool pressed, uint8_t* out);
int host_key_bytes_dom_code(const char* code, bool pressed, uint8_t* out);
