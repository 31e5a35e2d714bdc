// SPDX-License-Identifier: Zlib
// What the hosts, the input script, the shots and the window share inside
// host/. Not part of the host's interface.
#pragma once

#include "pc/pc.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host_private {

constexpr int kTextMode = 3;  // the video BIOS's text mode: nothing to show

// Start-up both hosts share: remembers the program and its command line,
// hands the PC the data directories (MORVIT_DATA_DIR, else the build's or
// the installed data directory, found from the program's location), reads
// and checks MORVIT_SCRIPT (a bad script ends the program with status 2).
void common_start(const char* program, int argc, char** argv);
const char* program_name();         // name used in messages
const std::string& command_line();  // program name and arguments, for the title
bool headless_requested();          // MORVIT_VIDEO=headless
void install_headless_hooks();      // PC hooks of the headless host

// Input script. load: reads and checks the whole script (a regular file of
// at most 16 MiB, lines of at most 64 KiB); the first bad line
// ends the program with "PROGRAM: script line N: REASON" and status 2; null:
// no script. service: one frame (page flip, display start change or idle
// pass); a group goes on only once the keys sent before it have reached the
// keyboard controller; in headless mode, once the script has run out and the
// program has had its grace frames, it ends the program with status 3.
void script_load(const char* path);
void script_service(bool headless);
// Reads and checks the script at path as load does, without ending the
// program: false with the message (no program name) in error.
bool script_read(const char* path, std::string* error);
// The same over a script's text in memory.
bool script_read_text(std::string_view text, std::string* error);
bool script_writes_shots();  // the script read has a "shot" command

// Key bytes for the keyboard controller, in order: a sequence (at most
// HOST_KEY_MAX_BYTES) that does not fit in its FIFO waits, with every one
// sent after it, for flush, which each frame end and idle pass calls.
void keyboard_send(const uint8_t* bytes, size_t count);
void keyboard_flush();    // sends what now fits, oldest first
bool keyboard_backlog();  // sequences are waiting
void keyboard_clear();    // forgets them and the keys below (a new start)

// The window's and the browser's keys, one path for both: the host maps its
// event to the key's USB HID keyboard usage (the scan-code table's identity,
// SDL's scancode) with its modifiers. The host's chords are taken before the
// program sees the key, and the release of a chord's key with it; the other
// keys go to the keyboard controller through keyboard_send, and the last one
// pressed is held for the PC's typematic repeat (Pause is not).
constexpr int kUsagePrintScreen = 70;  // the host's key, not in the table
struct KeyEvent {
    int usage = -1;
    bool pressed = false;
    bool repeat = false;  // the desktop's auto-repeat: the PC makes its own
    bool ctrl = false, alt = false;
};
enum class KeyResult : uint8_t {
    not_taken,     // neither a key of the PC's nor a chord of the host's
    sent,          // its bytes are on their way (a release may have none: Pause)
    dropped,       // an auto-repeat, or the release of a key pressed as a chord
    shot,          // chords: PrintScreen or Ctrl+F5, save a shot;
    fullscreen,    // Alt+Enter, full screen on or off;
    pointer_hold,  // Ctrl+F10, hold the pointer or let it go
};
// A chord in the set of those a host acts on: chords outside its set are
// keys of the PC's. PrintScreen acts on its release too where the press did
// not come (the desktop kept it).
constexpr unsigned key_chord(KeyResult chord) { return 1u << static_cast<unsigned>(chord); }
KeyResult key_input(const KeyEvent& event, unsigned chords);
void keyboard_let_go();   // the held key is repeated no more (focus lost)
bool keyboard_holding();  // a key is held
// The usage of the key with the browser's KeyboardEvent.code; PrintScreen's
// too; -1 for none.
int key_usage_of_dom_code(const char* code);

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

// The colour the screen shows for each byte of video memory, the bytes R, G,
// B, 255 in memory order (what an RGBA texture and a canvas's ImageData take):
// the pixel mask and then the DAC (widened) applied. Kept with the DAC and
// mask it was built from, so it is rebuilt only when they change.
struct ColourTable {
    std::array<uint32_t, 256> colours{};
    std::array<uint8_t, 3 * 256> dac{};
    uint8_t pixel_mask = 0;
    bool built = false;
};
// Brings table up to the display's DAC and pixel mask; true when it changed.
bool update_colour_table(const PC_DISPLAY& display, ColourTable* table);
// The size of the picture on display: the mode's, or 640 x 480 in text mode.
void frame_size(const PC_DISPLAY& display, int* width, int* height);
// The picture on display (as display_frame gives it) as colours through
// table, written to out with rows pitch bytes apart; at a scale above 1 each
// pixel as a block of scale x scale (nearest neighbour), out holding scale
// times the picture's width and height. The colours may be in another order
// of four 8-bit bytes (a window surface's), with the fourth unused: the
// vector way writes 255 there.
void convert_frame(const PC_DISPLAY& display, const ColourTable& table, uint8_t* out, int pitch, int scale = 1);
// The two ways convert_frame works: the scalar one, written for every
// processor (the reference), and the vector one, with 64-byte permutes, which
// is null where pc_vector_paths does not allow it. convert_frame takes the
// vector one when there is one.
using ConvertFrame = void (*)(const PC_DISPLAY& display, const ColourTable& table, uint8_t* out, int pitch, int scale);
ConvertFrame scalar_convert_frame();
ConvertFrame vector_convert_frame();
// The bytes on display as last drawn (before the pixel mask, 0 beyond video
// memory), to tell whether the picture changed.
struct ShownBytes {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;
};
// Brings shown up to the bytes on display; true when any of them or the
// size changed.
bool remember_shown_bytes(const PC_DISPLAY& display, ShownBytes* shown);

// The PNG file of a shot: 8-bit indexed, with the 256 DAC colours widened
// as palette. False with the reason in error.
bool encode_shot(const Frame& frame, const uint8_t* dac, std::vector<uint8_t>* png, std::string* error);

// Real time into the BIOS tick count and the keyboard's typematic repeat:
// real_time_advance passes on the time since the last call or real_time_start.
void real_time_start();
void real_time_advance();

// Writes a shot; false with the reason in error.
bool shot_write(const char* path, std::string* error);

}  // namespace host_private
