// SPDX-License-Identifier: Zlib
// Register helpers shared by the PC's tests.
#pragma once

#include <cstdint>
#include <cstring>

#include "pc/pc.h"

inline uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t dword_at(const uint8_t* p) { return uint32_t(word_at(p)) | uint32_t(word_at(p + 2)) << 16; }

// A real-mode far pointer (segment in the high word) as a linear address.
inline uint32_t far_to_linear(uint32_t far) { return (far >> 16) * 16 + (far & 0xFFFF); }

// DPMI 0x0100 for bytes; returns the segment (0 on failure) and the selector.
inline uint16_t dos_alloc(uint32_t bytes, uint16_t* selector) {
    PC_REGS out = pc_call(0x31, 0x0100, (bytes + 15) / 16);
    *selector = out.w.dx;
    return out.x.cflag ? 0 : out.w.ax;
}

inline bool dos_free(uint16_t selector) { return pc_call(0x31, 0x0101, 0, 0, selector).x.cflag == 0; }

// DPMI 0x0300: real-mode interrupt intno with the given real-mode registers.
inline bool real_mode_int(int intno, PC_RMREGS* rm) {
    PC_REGS in = pc_regs(0x0300, uint32_t(intno));
    in.ptr = rm;
    PC_REGS out;
    pc_int386(0x31, &in, &out);
    return out.x.cflag == 0;
}

// Runs a VBE buffer function (4F00, 4F01) into a conventional-memory buffer
// that starts with the given head; returns AX and copies the buffer out.
inline uint16_t vbe_buffer(uint16_t function, uint16_t cx, uint8_t* out, uint32_t size, const char* head = "") {
    uint16_t selector = 0;
    const uint16_t segment = dos_alloc(size, &selector);
    if (segment == 0) return 0;
    uint8_t* buffer = pc_linear(uint32_t(segment) * 16);
    std::memset(buffer, 0xCC, size);
    std::memcpy(buffer, head, std::strlen(head));
    PC_RMREGS rm{};
    rm.eax = function;
    rm.ecx = cx;
    rm.es = segment;
    rm.edi = 0;
    real_mode_int(0x10, &rm);
    std::memcpy(out, buffer, size);
    dos_free(selector);
    return uint16_t(rm.eax);
}
