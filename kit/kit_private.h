// SPDX-License-Identifier: Zlib
// State shared by the kit's source files. Not part of the kit's interface.
#pragma once

#include <array>
#include <cstdint>

#include "kit/kit.h"
#include "pc/pc.h"

namespace kit_private {

constexpr uint32_t kBankSize = 0x10000;  // video memory is banked in 64 KiB units

struct Mode {
    int number;    // kit mode number
    uint16_t vbe;  // VBE mode number (3 for text)
    int width, height;
};

struct VirtualBuffer {
    uint8_t* memory = nullptr;
    int width = 0, height = 0;
    bool defined = false;
};

struct State {
    const Mode* mode = nullptr;  // never null once the kit is initialised
    int bytes_per_line = 0;
    int granularity_kb = 64;  // VBE window granularity
    int write_window = 0;     // 0 = A, 1 = B
    int read_window = 0;
    uint32_t window_address = 0xA0000;
    int bank = -1;  // last bank the kit selected
    int active_page = 0, visual_page = 0;

    int color = 0;
    int cursor_x = 0, cursor_y = 0;
    int justify_h = -1, justify_v = -1;
    KIT_CLIP clip{0, -1, 0, -1};
    KIT_CLIP screen_clip{0, -1, 0, -1};  // kept while a virtual buffer is open

    std::array<VirtualBuffer, KIT_MAX_VIRTUAL_BUFFERS> buffers{};
    int open_buffer = -1;
};

State& state();

// The surface drawing goes to: the open virtual buffer, the active page of a
// banked mode, or nothing (text mode). All writes are bounded to it.
struct Surface {
    uint8_t* memory;       // virtual buffer memory, null for a video page
    int width, height;     // 0 x 0 when there is nothing to draw on
    uint32_t stride;       // bytes from one row to the next
    uint32_t page_offset;  // video memory offset of the page's pixel (0, 0)
    PC_BANK_WINDOW bank;   // the bank selected during this operation
};

Surface current_surface();
KIT_CLIP surface_extent(const Surface& s);
// Writes one pixel / fills or copies a horizontal span; callers have clipped
// to the surface already.
void surface_put(Surface& s, int x, int y, uint8_t color);
void surface_fill(Surface& s, int x, int y, int count, uint8_t color);
void surface_copy(Surface& s, int x, int y, const uint8_t* pixels, int count);

void reset_drawing_state();  // cursor (0,0), colour 0, clip to the screen

void free_all_fonts();

}  // namespace kit_private
