// SPDX-License-Identifier: Zlib
// The video BIOS (interrupt 0x10): text mode 3 and the VESA BIOS Extension
// 2.0 functions 4F00-4F07 over 4 MiB of banked video memory with one 64 KiB
// read/write window A at segment 0xA000 (no window B, no linear frame
// buffer). Success of a VBE function is AX = 0x004F; AH = 1 reports a
// failed call, AH = 2 a request the hardware cannot do, AH = 3 a function
// that is invalid in the current mode.
#include <array>
#include <cstring>
#include <string_view>

#include "pc/pc_private.h"

namespace pc_private {
namespace {

constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;
constexpr uint16_t kVbeNotSupported = 0x024F;
constexpr uint16_t kVbeInvalidInMode = 0x034F;

constexpr uint16_t kModeKeepMemory = 0x8000;  // 4F02: do not clear video memory
constexpr uint16_t kModeLinear = 0x4000;      // 4F02: linear frame buffer (not provided)
constexpr uint16_t kModeNumber = 0x01FF;

constexpr uint16_t kWindowKb = PC_WINDOW_SIZE / 1024;
constexpr uint16_t kTotalBlocks = PC_VIDEO_MEMORY_SIZE / PC_WINDOW_SIZE;
constexpr uint32_t kTextMemory = 0xB8000;

struct Mode {
    uint16_t number;
    uint16_t width, height;
};
constexpr std::array<Mode, 4> MODES{{{0x100, 640, 400}, {0x101, 640, 480}, {0x103, 800, 600}, {0x105, 1024, 768}}};

// What the controller information points at: the mode list and the OEM
// texts, kept in the video BIOS ROM area of conventional memory.
constexpr uint16_t kRomSegment = 0xC000;
constexpr uint16_t kRomModeList = 0x0100;
constexpr uint16_t kRomOemString = 0x0140;
constexpr uint16_t kRomVendor = 0x0180;
constexpr uint16_t kRomProduct = 0x01A0;
constexpr uint16_t kRomRevision = 0x01C0;
constexpr std::string_view kOemString = "morvit emulated SVGA";
constexpr std::string_view kVendor = "morvit";
constexpr std::string_view kProduct = "emulated SVGA";
constexpr std::string_view kRevision = "1.0";

struct Video {
    const Mode* mode = nullptr;  // null: text mode 3
    uint32_t bytes_per_line = 0;
    uint32_t start = 0;
    int bank = 0;
};
Video video;

const Mode* find_mode(uint16_t number) {
    for (const Mode& m : MODES)
        if (m.number == number) return &m;
    return nullptr;
}

uint32_t far_pointer(uint16_t segment, uint16_t offset) { return uint32_t(segment) << 16 | offset; }
uint32_t rom(uint16_t offset) { return uint32_t(kRomSegment) * 16 + offset; }

void put_word(uint8_t* p, uint32_t offset, uint16_t value) {
    p[offset] = uint8_t(value);
    p[offset + 1] = uint8_t(value >> 8);
}
void put_dword(uint8_t* p, uint32_t offset, uint32_t value) {
    put_word(p, offset, uint16_t(value));
    put_word(p, offset + 2, uint16_t(value >> 16));
}

void put_rom_text(uint16_t offset, std::string_view text) {
    uint8_t* p = pc_linear(rom(offset));
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
}

void write_rom_tables() {
    uint32_t address = rom(kRomModeList);
    for (const Mode& m : MODES) {
        store_word(address, m.number);
        address += 2;
    }
    store_word(address, 0xFFFF);
    put_rom_text(kRomOemString, kOemString);
    put_rom_text(kRomVendor, kVendor);
    put_rom_text(kRomProduct, kProduct);
    put_rom_text(kRomRevision, kRevision);
}

void set_result(Call& call, uint16_t ax) { set_word(call.regs.x.eax, ax); }

// 4F00: controller information at ES:DI, 512 bytes when the caller asks for
// VBE 2.0 information by putting "VBE2" there, else 256.
void controller_info(Call& call) {
    PC_REGS& r = call.regs;
    uint8_t* head = real_mode_buffer(call.es, r.w.di, 4);
    if (!head) return set_result(call, kVbeFailed);
    const uint32_t size = std::memcmp(head, "VBE2", 4) == 0 ? 512 : 256;
    uint8_t* info = real_mode_buffer(call.es, r.w.di, size);
    if (!info) return set_result(call, kVbeFailed);
    write_rom_tables();
    std::memset(info, 0, size);
    std::memcpy(info, "VESA", 4);
    put_word(info, 0x04, 0x0200);
    put_dword(info, 0x06, far_pointer(kRomSegment, kRomOemString));
    put_dword(info, 0x0A, 0);  // capabilities: fixed 6-bit DAC, VGA compatible
    put_dword(info, 0x0E, far_pointer(kRomSegment, kRomModeList));
    put_word(info, 0x12, kTotalBlocks);
    put_word(info, 0x14, 0x0100);  // OEM software revision 1.0
    put_dword(info, 0x16, far_pointer(kRomSegment, kRomVendor));
    put_dword(info, 0x1A, far_pointer(kRomSegment, kRomProduct));
    put_dword(info, 0x1E, far_pointer(kRomSegment, kRomRevision));
    set_result(call, kVbeOk);
}

// 4F01: mode information (256 bytes) for CX at ES:DI.
void mode_info(Call& call) {
    PC_REGS& r = call.regs;
    const Mode* m = find_mode(r.w.cx & kModeNumber);
    uint8_t* info = real_mode_buffer(call.es, r.w.di, 256);
    if (!m || !info) return set_result(call, kVbeFailed);
    std::memset(info, 0, 256);
    // Supported, extended information present, colour, graphics; windowed,
    // no linear frame buffer, no BIOS text output.
    put_word(info, 0x00, 0x001B);
    info[0x02] = 0x07;                // window A: exists, readable, writable
    info[0x03] = 0x00;                // window B: absent
    put_word(info, 0x04, kWindowKb);  // granularity
    put_word(info, 0x06, kWindowKb);  // size
    put_word(info, 0x08, PC_WINDOW_A_ADDRESS >> 4);
    put_word(info, 0x0A, 0);
    put_dword(info, 0x0C, 0);  // no real-mode window function
    put_word(info, 0x10, m->width);
    put_word(info, 0x12, m->width);
    put_word(info, 0x14, m->height);
    info[0x16] = 8;  // character cell
    info[0x17] = 16;
    info[0x18] = 1;  // planes
    info[0x19] = 8;  // bits per pixel
    info[0x1A] = 1;  // banks (not CGA/Hercules banking)
    info[0x1B] = 4;  // memory model: packed pixel
    info[0x1C] = 0;  // bank size
    info[0x1D] = uint8_t(PC_VIDEO_MEMORY_SIZE / (uint32_t(m->width) * m->height) - 1);  // extra pages
    info[0x1E] = 1;                                                                     // reserved, 1 by definition
    set_result(call, kVbeOk);
}

void announce_mode() {
    const PC_HOST_HOOKS& hooks = host_hooks();
    if (hooks.mode_changed) hooks.mode_changed(video.mode ? video.mode->number : kTextMode);
}

void enter_text_mode(bool keep_memory) {
    video = Video{};
    memory_map_window_bank(0);
    dac_load_default_palette();
    if (!keep_memory)
        for (uint32_t cell = 0; cell < 80 * 25; ++cell) store_word(kTextMemory + 2 * cell, 0x0720);
    pc_linear(kBdaVideoMode)[0] = uint8_t(kTextMode);
    store_word(kBdaColumns, 80);  // columns
    announce_mode();
}

void enter_graphics_mode(const Mode& m, bool keep_memory) {
    video = Video{&m, m.width, 0, 0};
    memory_map_window_bank(0);
    dac_load_default_palette();
    if (!keep_memory) memory_clear_video();
    pc_linear(kBdaVideoMode)[0] = uint8_t(m.number);
    store_word(kBdaColumns, uint16_t(m.width / 8));
    announce_mode();
}

// 4F02: set mode BX.
void set_mode(Call& call) {
    const uint16_t bx = call.regs.w.bx;
    const uint16_t number = bx & kModeNumber;
    const bool keep = bx & kModeKeepMemory;
    if (bx & kModeLinear) return set_result(call, kVbeFailed);
    if (number == kTextMode) {
        enter_text_mode(keep);
        return set_result(call, kVbeOk);
    }
    const Mode* m = find_mode(number);
    if (!m) return set_result(call, kVbeFailed);
    enter_graphics_mode(*m, keep);
    set_result(call, kVbeOk);
}

struct BankObserver {
    PC_BankObserver function = nullptr;
    void* user = nullptr;
};
BankObserver observer;

// 4F05: BH = 0 select bank DX (in granularity units) for window BL, BH = 1
// report it in DX. Every selection is reported to the bank observer.
void bank_window(Call& call) {
    PC_REGS& r = call.regs;
    if (r.h.bl != 0) return set_result(call, kVbeFailed);  // only window A exists
    if (r.h.bh == 1) {
        set_word(r.x.edx, uint16_t(video.bank));
        return set_result(call, kVbeOk);
    }
    if (r.h.bh != 0 || r.w.dx >= kTotalBlocks) return set_result(call, kVbeFailed);
    video.bank = r.w.dx;  // granularity equals the window size
    memory_map_window_bank(video.bank);
    set_result(call, kVbeOk);
    if (observer.function) observer.function(0, video.bank, observer.user);
}

// 4F06: BL = 0 set in pixels (CX), 1 get, 2 set in bytes (CX), 3 get the
// maximum. Returns BX bytes per line, CX pixels per line, DX lines that fit.
void scan_line_length(Call& call) {
    PC_REGS& r = call.regs;
    if (!video.mode) return set_result(call, kVbeInvalidInMode);
    const Mode& m = *video.mode;
    const uint32_t max_pitch = PC_VIDEO_MEMORY_SIZE / m.height;
    uint32_t pitch = video.bytes_per_line;
    switch (r.h.bl) {
        case 0:
        case 2:
            pitch = r.w.cx;
            break;
        case 1:
            break;
        case 3:
            pitch = max_pitch < 0xFFFF ? max_pitch : 0xFFFF;
            break;
        default:
            return set_result(call, kVbeFailed);
    }
    if (pitch < m.width || pitch > max_pitch) return set_result(call, kVbeNotSupported);
    if (r.h.bl == 0 || r.h.bl == 2) video.bytes_per_line = pitch;
    set_word(r.x.ebx, uint16_t(pitch));
    set_word(r.x.ecx, uint16_t(pitch));  // one byte per pixel
    const uint32_t lines = PC_VIDEO_MEMORY_SIZE / pitch;
    set_word(r.x.edx, uint16_t(lines < 0xFFFF ? lines : 0xFFFF));
    set_result(call, kVbeOk);
}

// 4F07: BL = 0 (or 0x80, during retrace) set the display start to pixel CX
// of line DX; BL = 1 get it into CX, DX. A change ends a frame: the host
// presents and pumps input, then pending interrupts are delivered.
void display_start(Call& call) {
    PC_REGS& r = call.regs;
    if (!video.mode) return set_result(call, kVbeInvalidInMode);
    if (r.h.bl == 1) {
        set_word(r.x.ebx, 0);
        set_word(r.x.ecx, uint16_t(video.start % video.bytes_per_line));
        set_word(r.x.edx, uint16_t(video.start / video.bytes_per_line));
        return set_result(call, kVbeOk);
    }
    if (r.h.bl != 0 && r.h.bl != 0x80) return set_result(call, kVbeFailed);
    const uint64_t start = uint64_t(r.w.dx) * video.bytes_per_line + r.w.cx;
    if (r.w.cx >= video.bytes_per_line || start >= PC_VIDEO_MEMORY_SIZE) return set_result(call, kVbeFailed);
    video.start = uint32_t(start);
    set_result(call, kVbeOk);
    const PC_HOST_HOOKS& hooks = host_hooks();
    if (hooks.frame_end) hooks.frame_end();
    deliver_pending();
}

void vbe(Call& call) {
    switch (low_byte(call.regs.x.eax)) {
        case 0x00:
            return controller_info(call);
        case 0x01:
            return mode_info(call);
        case 0x02:
            return set_mode(call);
        case 0x03:
            set_word(call.regs.x.ebx, video.mode ? video.mode->number : kTextMode);
            return set_result(call, kVbeOk);
        case 0x05:
            return bank_window(call);
        case 0x06:
            return scan_line_length(call);
        case 0x07:
            return display_start(call);
        default:
            return set_result(call, kVbeFailed);
    }
}

}  // namespace

void video_reset() { video = Video{}; }

void video_bios(Call& call) {
    PC_REGS& r = call.regs;
    switch (high_byte(r.x.eax)) {
        case 0x00:
            // Only text mode 3 exists among the standard modes; bit 7 keeps the screen.
            if ((r.h.al & 0x7F) == kTextMode) enter_text_mode(r.h.al & 0x80);
            return;
        case 0x0F:
            set_low_byte(r.x.eax, pc_linear(kBdaVideoMode)[0]);
            set_high_byte(r.x.eax, uint8_t(load_word(kBdaColumns)));
            set_high_byte(r.x.ebx, 0);  // display page
            return;
        case 0x4F:
            return vbe(call);
        default:
            return;
    }
}

PC_DISPLAY video_display() {
    PC_DISPLAY d{};
    d.mode = video.mode ? video.mode->number : kTextMode;
    d.width = video.mode ? video.mode->width : 0;
    d.height = video.mode ? video.mode->height : 0;
    d.bytes_per_line = video.bytes_per_line;
    d.start = video.start;
    d.memory = pc_video_memory();
    d.dac = dac_palette();
    d.pixel_mask = dac_pixel_mask();
    return d;
}

int video_width() { return video.mode ? video.mode->width : 0; }
int video_height() { return video.mode ? video.mode->height : 0; }
bool video_text_mode() { return video.mode == nullptr; }

}  // namespace pc_private

void pc_set_bank_observer(PC_BankObserver observer, void* user) { pc_private::observer = {observer, user}; }

PC_DISPLAY pc_display() { return pc_private::video_display(); }
