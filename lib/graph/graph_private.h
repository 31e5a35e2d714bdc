// SPDX-License-Identifier: Zlib
// Private to lib/graph: the screen state shared by the VESA layer, the
// banked transfers, the pages and the software cursor, and the clip window.
#pragma once

#include <atomic>
#include <cstdint>

struct RECT;

namespace graph_private {

// Columns left .. right - 1 and rows top .. bottom - 1.
struct ClipWindow {
    int left, top, right, bottom;
};
// bounds cut to the clip rectangle when one is given: the one clip
// intersection of lib/graph (bitmap.cpp), worked in 64 bits and clamped so
// that a rectangle far off the page cannot overflow.
ClipWindow clip_window(const ClipWindow& bounds, const RECT* clip);

struct VbeWindow {
    int number;        // 0 = window A, 1 = window B
    uint32_t address;  // linear address (segment * 16)
};

struct RealModeBuffer {
    uint16_t segment;
    uint16_t selector;
    uint32_t address;  // linear, segment * 16
};

struct Screen {
    int work_page = 0;
    int visible_page = 0;
    int bytes_per_line = 0;
    int lines_per_page = 0;
    int window_size = 0;  // bytes
    int granularity = 0;  // KB
    VbeWindow write_window{};
    VbeWindow read_window{};
    // Bank last selected on each window; -1 = unknown. Read and written by
    // the cursor at interrupt time, hence atomic.
    std::atomic<int> write_bank{-1};
    std::atomic<int> read_bank{-1};
    std::atomic<int> vesa_busy{0};  // 1 while a video BIOS call is in progress
    int vbe_ready = 0;
    uint32_t mode_list = 0;  // linear address of the 0xFFFF-terminated mode numbers
    RealModeBuffer controller_info{};
    RealModeBuffer mode_info{};
};

extern Screen screen;  // defined in vesa.cpp

constexpr unsigned kControllerInfoSize = 512;
constexpr unsigned kModeInfoSize = 266;

// Clears both cursor save-under buffers to colour 0 (cursor.cpp).
void clear_save_unders();

}  // namespace graph_private
