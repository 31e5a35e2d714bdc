// SPDX-License-Identifier: Zlib
// What the devices of the emulated PC share inside pc/. Not part of the
// PC's interface. Each device keeps its state in one struct in its own file;
// these are the calls one device makes on another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/pc.h"

namespace pc_private {

// Register access -------------------------------------------------------------
inline uint8_t low_byte(uint32_t value) { return uint8_t(value & 0xFF); }
inline uint8_t high_byte(uint32_t value) { return uint8_t((value >> 8) & 0xFF); }
inline void set_word(uint32_t& reg, uint16_t value) { reg = (reg & 0xFFFF0000u) | value; }
inline void set_low_byte(uint32_t& reg, uint8_t value) { reg = (reg & 0xFFFFFF00u) | value; }
inline void set_high_byte(uint32_t& reg, uint8_t value) { reg = (reg & 0xFFFF00FFu) | (uint32_t(value) << 8); }

// Registers of one service call plus ES, which addresses conventional memory
// for the services that take a buffer at ES:DI.
struct Call {
    PC_REGS regs;
    uint16_t es;
};

// Memory (memory.cpp) ---------------------------------------------------------
void memory_reset();                    // conventional and video memory zero, window on bank 0
void memory_map_window_bank(int bank);  // window A shows video memory at bank * 64 KiB
void memory_clear_video();              // all video memory zero, the window too
// A pointer to size bytes at a real-mode segment:offset, or null when they
// do not lie wholly inside conventional memory.
uint8_t* real_mode_buffer(uint16_t segment, uint32_t offset, uint32_t size);
void store_word(uint32_t address, uint16_t value);  // little-endian into conventional memory
void store_dword(uint32_t address, uint32_t value);
uint16_t load_word(uint32_t address);
void dpmi_reset();               // all conventional-memory blocks free
void dpmi_allocate(Call& call);  // DPMI 0x0100
void dpmi_free(Call& call);      // DPMI 0x0101

// BIOS data area: the fields the PC's BIOS keeps, with their power-on
// values written by memory_reset (and at the first use of memory).
constexpr uint32_t kBda = 0x400;
constexpr uint32_t kBdaShiftFlags = 0x417;  // see bios_keyboard.cpp
constexpr uint32_t kBdaFlags2 = 0x418;
constexpr uint32_t kBdaKeyHead = 0x41A;  // type-ahead buffer head, offset from 0x400
constexpr uint32_t kBdaKeyTail = 0x41C;
constexpr uint32_t kBdaVideoMode = 0x449;
constexpr uint32_t kBdaColumns = 0x44A;
constexpr uint32_t kBdaKeyBufferStart = 0x480;
constexpr uint32_t kBdaKeyBufferEnd = 0x482;
constexpr uint32_t kBdaFlags3 = 0x496;
constexpr uint16_t kKeyBufferStart = 0x1E;  // 16 words at 0x41E..0x43D
constexpr uint16_t kKeyBufferEnd = 0x3E;
constexpr uint8_t kFlags3Enhanced = 0x10;  // a 101-key keyboard
constexpr uint8_t kTextMode = 3;

// Ports (ports.cpp) ----------------------------------------------------------
void ports_reset();

// Interrupts (interrupts.cpp) ------------------------------------------------
void run_vector(int vector);  // call the handler in the vector table
const PC_HOST_HOOKS& host_hooks();
void deliver_pending();  // the interrupt point without marking input as asked for

// Interrupt controller (pic.cpp) ----------------------------------------------
void pic_reset();
bool pic_can_deliver(int irq);  // not masked, nothing of equal or higher priority in service
void pic_begin(int irq);        // the IRQ is now in service
uint8_t pic_read(uint16_t port);
void pic_write(uint16_t port, uint8_t value);

// VGA DAC (dac.cpp) -----------------------------------------------------------
void dac_reset();  // default palette, mask 0xFF, indexes 0
void dac_load_default_palette();
uint8_t dac_read(uint16_t port);
void dac_write(uint16_t port, uint8_t value);
const uint8_t* dac_palette();
uint8_t dac_pixel_mask();

// Video BIOS (video_bios.cpp) -------------------------------------------------
void video_reset();  // text mode, bank 0, display start 0
void video_bios(Call& call);
PC_DISPLAY video_display();
int video_width();   // 0 in text mode
int video_height();  // 0 in text mode
bool video_text_mode();

// Keyboard controller (keyboard_controller.cpp) -------------------------------
void kbc_reset();
void kbc_deliver();  // IRQ 1 for each pending byte, each after the previous EOI
bool kbc_pending();  // bytes waiting in the FIFO
uint8_t kbc_read(uint16_t port);
void kbc_write(uint16_t port, uint8_t value);
void kbc_set_typematic(int delay_code, int rate_code);  // 0..3, 0..31
constexpr int kTypematicPowerOnDelay = 1;               // 500 ms
constexpr int kTypematicPowerOnRate = 11;               // 10.9 per second

// BIOS keyboard (bios_keyboard.cpp) -------------------------------------------
void bios_keyboard_reset();
void bios_keyboard_irq();                // the default interrupt 9 handler
void bios_keyboard_service(Call& call);  // INT 16h

// Mouse driver (mouse_driver.cpp) ---------------------------------------------
void mouse_reset();
void mouse_deliver();            // pending events to the user callback
void mouse_service(Call& call);  // INT 33h

// DOS paths (dos_paths.cpp), for the directory search and the saves ----------
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool has_drive_prefix(std::string_view path);     // "X:" first, X a letter
bool exists_as_written(const std::string& path);  // an entry (a link too) of exactly this name
// The name in directory equal to wanted without regard to case; the first in
// byte order when several are. Empty when there is none.
std::string find_name_ignoring_case(const std::string& directory, std::string_view wanted);
// text and its terminator into out; false when it does not fit (out empty if size > 0).
bool copy_out(const std::string& text, char* out, size_t size);
// pc_dos_path as a string; empty with errno set (ENOENT for an empty path,
// ENAMETOOLONG for one whose host path does not fit).
std::string dos_host_path(const char* dos_path);

}  // namespace pc_private
