// SPDX-License-Identifier: Zlib
// The VESA BIOS Extension through interrupt 0x10 and DPMI, and DOS memory
// for the real-mode buffers. Every video BIOS call holds the vesa busy flag
// so that the cursor, moved at interrupt time, keeps its hands off the banks.
#include "lib/graph/graph.h"
#include "lib/graph/graph_private.h"
#include "pc/pc.h"

#include <cstring>

namespace graph_private {

Screen screen;

}  // namespace graph_private

using graph_private::screen;

namespace {

using graph_private::RealModeBuffer;
using graph_private::VbeWindow;

constexpr uint16_t kVbeSuccess = 0x004F;
constexpr uint16_t kModeListEnd = 0xFFFF;

// Mode information fields (offsets into the 256-byte block).
constexpr unsigned kWinBAttributes = 0x03;
constexpr unsigned kWinGranularity = 0x04;
constexpr unsigned kWinSize = 0x06;
constexpr unsigned kWinASegment = 0x08;
constexpr unsigned kWinBSegment = 0x0A;
constexpr unsigned kBytesPerScanLine = 0x10;
constexpr unsigned kXResolution = 0x12;
constexpr unsigned kYResolution = 0x14;
constexpr unsigned kBitsPerPixel = 0x19;

// Controller information fields.
constexpr unsigned kVersion = 0x04;
constexpr unsigned kOemStringPointer = 0x06;
constexpr unsigned kVideoModePointer = 0x0E;
constexpr unsigned kTotalMemory = 0x12;

// Low three window attribute bits: exists, readable, writable.
constexpr int kWindowWriteOnly = 5;
constexpr int kWindowReadOnly = 3;

// Holds the busy flag for one BIOS call; nested calls (the mode search asks
// for mode information) keep it set until the outermost one ends.
class VesaBusy {
public:
    VesaBusy() : previous_(screen.vesa_busy) { screen.vesa_busy = 1; }
    ~VesaBusy() { screen.vesa_busy = previous_; }
    VesaBusy(const VesaBusy&) = delete;
    VesaBusy& operator=(const VesaBusy&) = delete;

private:
    int previous_;
};

uint16_t read16(uint32_t address) { return pc_get_le16(pc_linear(address)); }

// A real-mode far pointer (offset, then segment) as a linear address.
uint32_t read_far_pointer(uint32_t address) {
    return static_cast<uint32_t>(read16(address + 2)) * 16 + read16(address);
}

uint16_t mode_info16(unsigned offset) { return read16(screen.mode_info.address + offset); }

uint8_t mode_info8(unsigned offset) { return *pc_linear(screen.mode_info.address + offset); }

// Real-mode interrupt 0x10 through DPMI 0300h with ES:DI = buffer. Returns AX.
uint16_t real_mode_video_call(uint16_t ax, uint16_t cx, uint16_t es) {
    PC_RMREGS rm;
    std::memset(&rm, 0, sizeof rm);
    rm.eax = ax;
    rm.ecx = cx;
    rm.es = es;
    rm.edi = 0;
    PC_REGS regs = pc_regs(0x0300, 0x10);  // BL = 10h, BH = 0, CX = 0: no stack words
    regs.ptr = &rm;
    pc_call(0x31, regs);
    return static_cast<uint16_t>(rm.eax);
}

// Interrupt 0x10 from protected mode. Returns AX.
uint16_t video_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    VesaBusy busy;
    return pc_call(0x10, ax, bx, cx, dx).w.ax;
}

// VBE function 05h: position a window at a bank.
void position_window(int window, int bank) {
    video_call(0x4F05, static_cast<uint16_t>(window & 0xFF),  // BH = 0: set
               0, static_cast<uint16_t>((64 / screen.granularity) * bank));
}

// Positions one window (the write or the read window) at bank unless it is
// there already. The other window's bank becomes unknown: both may be the
// same window.
void set_window_bank(const VbeWindow& window, std::atomic<int>& selected, std::atomic<int>& other, int bank) {
    if (bank == selected) return;
    VesaBusy busy;
    selected = bank;
    other = -1;
    position_window(window.number, bank);
}

VbeWindow window_from_mode_info(int attribute_bits) {
    if ((mode_info8(kWinBAttributes) & 7) == attribute_bits)
        return {1, static_cast<uint32_t>(mode_info16(kWinBSegment)) * 16};
    return {0, static_cast<uint32_t>(mode_info16(kWinASegment)) * 16};
}

// Window layout and bank caches of the mode just found.
void take_mode_layout(int y_resolution) {
    screen.lines_per_page = y_resolution;
    screen.window_size = mode_info16(kWinSize) * 1024;
    screen.granularity = mode_info16(kWinGranularity);
    screen.write_bank = -1;
    screen.read_bank = -1;
    screen.write_window = window_from_mode_info(kWindowWriteOnly);
    screen.read_window = window_from_mode_info(kWindowReadOnly);
}

bool allocate_buffer(RealModeBuffer& buffer, unsigned bytes) {
    buffer.address = Dos_Alloc(bytes, &buffer.segment, &buffer.selector);
    return buffer.address != 0;
}

void free_buffer(RealModeBuffer& buffer) {
    if (buffer.address == 0) return;
    Dos_Free(&buffer.selector);
    buffer = RealModeBuffer{};
}

void free_buffers() {
    free_buffer(screen.controller_info);
    free_buffer(screen.mode_info);
}

}  // namespace

uint32_t Dos_Alloc(unsigned bytes, uint16_t* segment, uint16_t* selector) {
    const unsigned long long paragraphs = (static_cast<unsigned long long>(bytes) + 15) / 16;
    if (paragraphs > 0xFFFF)  // BX cannot ask for it: a cut request would be too small
        return 0;
    const PC_REGS regs = pc_call(0x31, 0x0100, static_cast<uint32_t>(paragraphs));
    if (regs.x.cflag) return 0;
    *segment = regs.w.ax;
    *selector = regs.w.dx;
    return static_cast<uint32_t>(regs.w.ax) * 16;
}

void Dos_Free(const uint16_t* selector) {
    if (!selector) return;
    pc_call(0x31, 0x0101, 0, 0, *selector);
}

int Vesa_Init(void) {
    if (screen.vbe_ready)  // buffers already there: keep them
        return 1;
    if (!allocate_buffer(screen.controller_info, graph_private::kControllerInfoSize) ||
        !allocate_buffer(screen.mode_info, graph_private::kModeInfoSize)) {
        free_buffers();
        return 0;
    }
    uint16_t ax;
    {
        VesaBusy busy;
        ax = real_mode_video_call(0x4F00, 0, screen.controller_info.segment);
    }
    if (ax != kVbeSuccess) {
        free_buffers();
        return 0;
    }
    screen.mode_list = read_far_pointer(screen.controller_info.address + kVideoModePointer);
    screen.vbe_ready = 1;
    return 1;
}

int Vesa_GetInfo(int* version_major, int* version_minor, uint32_t* oem_string, uint32_t* total_memory_kb) {
    *version_major = 0;
    *version_minor = 0;
    *oem_string = 0;
    *total_memory_kb = 0;
    const bool was_ready = screen.vbe_ready;
    if (!Vesa_Init()) return 0;
    const uint32_t info = screen.controller_info.address;
    const uint16_t version = read16(info + kVersion);
    *version_major = version >> 8;
    *version_minor = version & 0xFF;
    *oem_string = read_far_pointer(info + kOemStringPointer);
    *total_memory_kb = static_cast<uint32_t>(read16(info + kTotalMemory)) * 64;
    if (!was_ready)  // the buffers of a set mode stay
        Vesa_FreeBuffers();
    return 1;
}

void Vesa_FreeBuffers(void) {
    if (!screen.vbe_ready) return;
    free_buffers();
    screen.vbe_ready = 0;
}

int Vesa_GetModeInfo(int mode) {
    VesaBusy busy;
    return real_mode_video_call(0x4F01, static_cast<uint16_t>(mode), screen.mode_info.segment) == kVbeSuccess;
}

int Vesa_SetMode(int x_resolution, int y_resolution, int bits_per_pixel) {
    if (!screen.vbe_ready) return 1;
    VesaBusy busy;
    for (uint32_t entry = screen.mode_list;; entry += 2) {
        const uint16_t mode = read16(entry);
        if (mode == kModeListEnd) return 0;
        if (!Vesa_GetModeInfo(mode))  // no fresh information: never match stale data
            continue;
        if (mode_info16(kXResolution) != x_resolution || mode_info16(kYResolution) != y_resolution ||
            mode_info8(kBitsPerPixel) != bits_per_pixel)
            continue;
        if (video_call(0x4F02, mode, 0, 0) == kVbeSuccess) screen.bytes_per_line = mode_info16(kBytesPerScanLine);
        take_mode_layout(y_resolution);
        return 1;
    }
}

int Vesa_SetScanLineLength(int length) {
    return video_call(0x4F06, 0, static_cast<uint16_t>(length), 0) == kVbeSuccess;  // BL = 0: set
}

int Vesa_SetDisplayStart(int first_pixel, int first_line) {
    return video_call(0x4F07, 0, static_cast<uint16_t>(first_pixel), static_cast<uint16_t>(first_line)) == kVbeSuccess;
}

void Vesa_SetWriteBank(int bank) { set_window_bank(screen.write_window, screen.write_bank, screen.read_bank, bank); }

void Vesa_SetReadBank(int bank) { set_window_bank(screen.read_window, screen.read_bank, screen.write_bank, bank); }

void Vesa_SetBank(int bank) {
    if (bank == screen.write_bank && bank == screen.read_bank) return;
    VesaBusy busy;
    screen.write_bank = bank;
    screen.read_bank = bank;
    position_window(screen.write_window.number, bank);
    if (screen.read_window.number != screen.write_window.number) position_window(screen.read_window.number, bank);
}

void Vesa_TextMode(void) { video_call(0x0003, 0, 0, 0); }
