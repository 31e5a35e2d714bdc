// SPDX-License-Identifier: Zlib
// Memory of the PC: 1 MiB of conventional memory (BIOS data area, timer tick
// count at 0x46C), 4 MiB of video memory, the 64 KiB window A at 0xA0000 that
// shows one bank of it, and the DPMI services that hand out blocks of
// conventional memory.
//
// Video memory lives in an anonymous shared memory file. It is mapped once
// as a whole (pc_video_memory) and once more, 64 KiB at a time, over the
// window range of conventional memory; a bank switch remaps the window. Both
// views are the same physical pages, so writes through the window and reads
// of linear video memory always agree, with no copying at a switch. A forked
// child gets a copy, so parent and child never share video memory.
//
// Remapping is a system call. The library's drawers write through the linear
// view at the selected bank instead, and the selections they make leave the
// window's mapping behind: it catches up when pc_linear is next asked for an
// address in the window, or at the next selection made outside a drawer.
//
// The browser build has neither the memory file nor a fixed mapping over
// conventional memory, so there the window is ordinary memory: a bank switch
// copies the window back to its bank and the new bank in, and reading video
// memory (pc_video_memory, which the display uses) copies the window back first.
// A drawer taking the linear view there copies the window back and lets it
// go, so the next pc_linear of the window copies the selected bank in again.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/pc_private.h"

namespace pc_private {
namespace {

// Blocks of DPMI 0x0100 come from the conventional memory between 64 KiB and
// 640 KiB, as a real DOS leaves it to programs.
constexpr uint16_t kFreeFirstSegment = 0x1000;
constexpr uint16_t kFreeEndSegment = 0xA000;
constexpr int kMaxBlocks = 64;
constexpr uint16_t kFirstSelector = 0x0107;  // LDT selectors, privilege 3

constexpr uint16_t kDpmiInsufficientMemory = 0x0008;
constexpr uint16_t kDpmiDescriptorUnavailable = 0x8011;
constexpr uint16_t kDpmiInvalidValue = 0x8021;
constexpr uint16_t kDpmiInvalidSelector = 0x8022;

struct Block {
    bool used = false;
    uint16_t segment = 0;
    uint16_t paragraphs = 0;
};

struct Memory {
    uint8_t* conventional = nullptr;  // 1 MiB, private
    uint8_t* video = nullptr;         // 4 MiB, shared with the window
    int video_file = -1;
    int window_bank = -1;    // the bank the window's pages show
    int selected_bank = -1;  // the bank selected last; the window follows it
    bool defer_mapping = false;
    std::array<Block, kMaxBlocks> blocks{};  // slot k has selector kFirstSelector + 8k
};

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::abort();
}

#ifdef __EMSCRIPTEN__
// The window as a copy: the bank it showed gets its bytes back.
void store_window(Memory& m) {
    if (m.window_bank >= 0)
        std::memcpy(m.video + size_t(m.window_bank) * PC_WINDOW_SIZE, m.conventional + PC_WINDOW_A_ADDRESS,
                    PC_WINDOW_SIZE);
}

// A drawer is about to write video memory directly: the window's bytes go back
// to their bank, and the window is filled again when it is next asked for.
void release_window(Memory& m) {
    store_window(m);
    m.window_bank = -1;
}

void map_window(Memory& m, int bank) {
    store_window(m);
    std::memcpy(m.conventional + PC_WINDOW_A_ADDRESS, m.video + size_t(bank) * PC_WINDOW_SIZE, PC_WINDOW_SIZE);
    m.window_bank = bank;
}

void create_video(Memory& m) {
    m.video = static_cast<uint8_t*>(std::calloc(PC_VIDEO_MEMORY_SIZE, 1));
    if (!m.video) fail("pc: video memory");
}
#else
void store_window(Memory&) {}    // the window is video memory itself
void release_window(Memory&) {}  // and so stays right whoever writes

// The window's pages are entered at once when it is mapped: one call instead
// of sixteen page faults at the first touches.
#ifdef MAP_POPULATE
constexpr int kWindowPopulate = MAP_POPULATE;
#else
constexpr int kWindowPopulate = 0;
#endif

int create_video_file() {
#ifdef __linux__
    int fd = memfd_create("morvit-video", MFD_CLOEXEC);
#else
    char name[] = "/tmp/morvit-video-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) unlink(name);
#endif
    if (fd < 0) fail("pc: video memory");
    if (ftruncate(fd, PC_VIDEO_MEMORY_SIZE) != 0) fail("pc: video memory size");
    return fd;
}

void map_window(Memory& m, int bank) {
    void* window = m.conventional + PC_WINDOW_A_ADDRESS;
    void* mapped = mmap(window, PC_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | kWindowPopulate,
                        m.video_file, off_t(bank) * PC_WINDOW_SIZE);
    if (mapped != window) fail("pc: video window");
    m.window_bank = bank;
}
#endif

void catch_up_window(Memory& m) {
    if (m.window_bank != m.selected_bank) map_window(m, m.selected_bank);
}

void put_word(uint8_t* memory, uint32_t address, uint16_t value) {
    memory[address] = uint8_t(value);
    memory[address + 1] = uint8_t(value >> 8);
}

// The BIOS data area as the BIOS leaves it after the power-on self test:
// empty keyboard buffer, text mode 3 with 80 columns.
void bda_power_on(uint8_t* memory) {
    put_word(memory, kBdaKeyHead, kKeyBufferStart);
    put_word(memory, kBdaKeyTail, kKeyBufferStart);
    put_word(memory, kBdaKeyBufferStart, kKeyBufferStart);
    put_word(memory, kBdaKeyBufferEnd, kKeyBufferEnd);
    memory[kBdaFlags3] = kFlags3Enhanced;
    memory[kBdaVideoMode] = kTextMode;
    put_word(memory, kBdaColumns, 80);
}

#ifndef __EMSCRIPTEN__
void map_video(Memory& m) {
    void* hint = m.video;
    const int fixed = hint ? MAP_FIXED : 0;
    void* video = mmap(hint, PC_VIDEO_MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | fixed, m.video_file, 0);
    if (video == MAP_FAILED) fail("pc: video memory mapping");
    m.video = static_cast<uint8_t*>(video);
}

Memory& memory();

// A forked child (a death test, say) would otherwise share video memory
// with its parent: give it its own copy, as with all other memory.
void give_child_own_video_memory() {
    Memory& m = memory();
    const int fd = create_video_file();
    for (size_t done = 0; done < PC_VIDEO_MEMORY_SIZE;) {
        const ssize_t n = pwrite(fd, m.video + done, PC_VIDEO_MEMORY_SIZE - done, off_t(done));
        if (n <= 0) fail("pc: video memory copy");
        done += size_t(n);
    }
    close(m.video_file);
    m.video_file = fd;
    map_video(m);
    map_window(m, m.window_bank);
}

void create_video(Memory& m) {
    m.video_file = create_video_file();
    map_video(m);
    pthread_atfork(nullptr, nullptr, give_child_own_video_memory);
}
#endif

Memory& memory() {
    static Memory m = [] {
        Memory init;
        void* conventional =
            mmap(nullptr, PC_CONVENTIONAL_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (conventional == MAP_FAILED) fail("pc: conventional memory");
        init.conventional = static_cast<uint8_t*>(conventional);
        create_video(init);
        map_window(init, 0);
        init.selected_bank = 0;
        bda_power_on(init.conventional);
        return init;
    }();
    return m;
}

// First fit: the lowest free gap between used blocks that holds the request.
bool find_gap(const Memory& m, uint16_t paragraphs, uint16_t* segment, uint16_t* largest) {
    uint16_t start = kFreeFirstSegment;
    *largest = 0;
    for (;;) {
        // The used block that starts lowest at or after start.
        uint32_t next_used = kFreeEndSegment;
        uint32_t next_end = kFreeEndSegment;
        for (const Block& b : m.blocks)
            if (b.used && b.segment >= start && b.segment < next_used) {
                next_used = b.segment;
                next_end = uint32_t(b.segment) + b.paragraphs;
            }
        const uint32_t gap = next_used - start;
        if (gap >= paragraphs) {
            *segment = start;
            return true;
        }
        if (gap > *largest) *largest = uint16_t(gap);
        if (next_used >= kFreeEndSegment) return false;
        start = uint16_t(next_end);
    }
}

}  // namespace

void memory_reset() {
    Memory& m = memory();
    std::memset(m.conventional, 0, PC_WINDOW_A_ADDRESS);
    std::memset(m.conventional + PC_WINDOW_A_ADDRESS + PC_WINDOW_SIZE, 0,
                PC_CONVENTIONAL_SIZE - PC_WINDOW_A_ADDRESS - PC_WINDOW_SIZE);
    memory_clear_video();
    memory_map_window_bank(0);
    bda_power_on(m.conventional);
}

void memory_clear_video() {
    Memory& m = memory();
    std::memset(m.video, 0, PC_VIDEO_MEMORY_SIZE);
    std::memset(m.conventional + PC_WINDOW_A_ADDRESS, 0, PC_WINDOW_SIZE);  // the same bytes unless a copy
}

void memory_map_window_bank(int bank) {
    Memory& m = memory();
    m.selected_bank = bank;
    if (!m.defer_mapping) catch_up_window(m);
}

uint8_t* real_mode_buffer(uint16_t segment, uint32_t offset, uint32_t size) {
    const uint64_t address = uint64_t(segment) * 16 + offset;
    if (address + size > PC_CONVENTIONAL_SIZE) return nullptr;
    return memory().conventional + address;
}

void store_word(uint32_t address, uint16_t value) { put_word(memory().conventional, address, value); }

void store_dword(uint32_t address, uint32_t value) {
    store_word(address, uint16_t(value));
    store_word(address + 2, uint16_t(value >> 16));
}

uint16_t load_word(uint32_t address) {
    const uint8_t* p = pc_linear(address);
    return uint16_t(p[0] | (p[1] << 8));
}

void dpmi_reset() { memory().blocks = {}; }

// DPMI 0x0100: BX paragraphs. Success: AX real-mode segment, DX selector.
// Failure: carry, AX error code, BX the largest block available.
void dpmi_allocate(Call& call) {
    Memory& m = memory();
    PC_REGS& r = call.regs;
    const uint16_t paragraphs = r.w.bx;
    int slot = 0;
    while (slot < kMaxBlocks && m.blocks[slot].used) ++slot;
    uint16_t segment = 0, largest = 0;
    uint16_t error = 0;
    if (paragraphs == 0)
        error = kDpmiInvalidValue;
    else if (slot == kMaxBlocks)
        error = kDpmiDescriptorUnavailable;
    else if (!find_gap(m, paragraphs, &segment, &largest))
        error = kDpmiInsufficientMemory;
    if (error) {
        r.x.cflag = 1;
        set_word(r.x.eax, error);
        if (error == kDpmiInsufficientMemory) set_word(r.x.ebx, largest);
        return;
    }
    m.blocks[slot] = {true, segment, paragraphs};
    r.x.cflag = 0;
    set_word(r.x.eax, segment);
    set_word(r.x.edx, uint16_t(kFirstSelector + 8 * slot));
}

// DPMI 0x0101: DX selector of a block from 0x0100.
void dpmi_free(Call& call) {
    Memory& m = memory();
    PC_REGS& r = call.regs;
    const int offset = int(r.w.dx) - kFirstSelector;
    const int slot = offset / 8;
    if (offset < 0 || offset % 8 != 0 || slot >= kMaxBlocks || !m.blocks[slot].used) {
        r.x.cflag = 1;
        set_word(r.x.eax, kDpmiInvalidSelector);
        return;
    }
    m.blocks[slot] = {};
    r.x.cflag = 0;
}

}  // namespace pc_private

uint8_t* pc_linear(uint32_t address) {
    if (address >= PC_CONVENTIONAL_SIZE) return nullptr;
    pc_private::Memory& m = pc_private::memory();
    if (address - PC_WINDOW_A_ADDRESS < PC_WINDOW_SIZE) pc_private::catch_up_window(m);
    return m.conventional + address;
}

uint8_t* pc_video_memory() {
    pc_private::Memory& m = pc_private::memory();
    pc_private::store_window(m);
    return m.video;
}

uint8_t* pc_selected_bank_memory() {
    pc_private::Memory& m = pc_private::memory();
    pc_private::release_window(m);
    return m.video + size_t(m.selected_bank) * PC_WINDOW_SIZE;
}

void pc_defer_window_mapping(bool defer) { pc_private::memory().defer_mapping = defer; }

void pc_ticks_advance(uint32_t ticks) { pc_private::store_dword(PC_TICKS_ADDRESS, pc_ticks() + ticks); }

uint32_t pc_ticks() {
    const volatile uint8_t* p = pc_linear(PC_TICKS_ADDRESS);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
