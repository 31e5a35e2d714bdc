// Private to lib/graph: the screen state shared by the VESA layer, the
// banked transfers, the pages and the software cursor.
#pragma once

#include <atomic>
#include <cstdint>

struct GRAPH_WINDOW {
    int number;        // 0 = window A, 1 = window B
    uint32_t address;  // linear address (segment * 16)
};

struct GRAPH_REAL_MODE_BUFFER {
    uint16_t segment;
    uint16_t selector;
    uint32_t address;  // linear, segment * 16
};

struct GRAPH_SCREEN {
    int work_page = 0;
    int visible_page = 0;
    int bytes_per_line = 0;
    int lines_per_page = 0;
    int window_size = 0;  // bytes
    int granularity = 0;  // KB
    GRAPH_WINDOW write_window{};
    GRAPH_WINDOW read_window{};
    // Bank last selected on each window; -1 = unknown. Read and written by
    // the cursor at interrupt time, hence atomic.
    std::atomic<int> write_bank{-1};
    std::atomic<int> read_bank{-1};
    std::atomic<int> vesa_busy{0};  // 1 while a video BIOS call is in progress
    int vbe_ready = 0;
    uint32_t mode_list = 0;  // linear address of the 0xFFFF-terminated mode numbers
    GRAPH_REAL_MODE_BUFFER controller_info{};
    GRAPH_REAL_MODE_BUFFER mode_info{};
};

extern GRAPH_SCREEN graph_screen;

constexpr unsigned GRAPH_CONTROLLER_INFO_SIZE = 512;
constexpr unsigned GRAPH_MODE_INFO_SIZE = 266;

// Clears both cursor save-under buffers to colour 0 (cursor.cpp).
void graph_clear_save_unders();
