// What the hosts, the input script, the shots and the window share inside
// host/. Not part of the host's interface.
#pragma once

#include "pc/pc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host_private {

constexpr int kTextMode = 3;  // the video BIOS's text mode: nothing to show

// Start-up both hosts share: remembers the program and its command line,
// reads and checks MORVIT_SCRIPT (a bad script ends the program with status 2).
void common_start(const char* program, int argc, char** argv);
const char* program_name();         // name used in messages
const std::string& command_line();  // program name and arguments, for the title
bool headless_requested();          // MORVIT_VIDEO=headless
void install_headless_hooks();      // PC hooks of the headless host

// Input script. load: reads and checks the whole script; the first bad line
// ends the program with "PROGRAM: script line N: REASON" and status 2; null:
// no script. service: one frame (page flip, display start change or idle
// pass); in headless mode, once the script has run out and the program has
// had its grace frames, it ends the program with status 3.
void script_load(const char* path);
void script_service(bool headless);

// The window was closed: the program's quit hook, or text mode and exit 0.
void quit();

// The picture on display: pixel indices as the DAC sees them (pixel mask
// applied), row after row from the display start; text mode gives a black
// 640 x 480 picture. Bytes beyond video memory read as 0.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;
};
void display_frame(const PC_DISPLAY& display, Frame* frame);
// 6-bit DAC value widened to 8 bits, as the screen shows it.
constexpr uint8_t widen(uint8_t v) {
    v &= 0x3F;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// The DAC's colours as the screen shows them, each entry the bytes R, G, B,
// 255 in memory order: what an RGBA texture and a canvas's ImageData take.
using RgbaPalette = std::array<uint32_t, 256>;
RgbaPalette rgba_palette(const uint8_t* dac);
// The frame in those colours, row after row, pitch bytes apart.
void rgba_pixels(const Frame& frame, const RgbaPalette& palette, uint8_t* pixels, ptrdiff_t pitch);

// The PNG file of a shot, 8-bit indexed with the DAC widened as palette, made
// without libpng, which the browser build does not have.
std::vector<uint8_t> encode_png(const Frame& frame, const uint8_t* dac);

// Real time into the BIOS tick count and the keyboard's typematic repeat:
// real_time_advance passes on the time since the last call or real_time_start.
void real_time_start();
void real_time_advance();

// Writes a shot; false with the reason in error.
bool shot_write(const char* path, std::string* error);

}  // namespace host_private
