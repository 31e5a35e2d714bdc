// SPDX-License-Identifier: Zlib
// Private to lib/vid: the two drawing surfaces (the active or a given page
// of a banked mode, bank by bank, and the open virtual buffer),
// the placement of an image at the graphics cursor, and span writing.
#pragma once

#include <algorithm>
#include <cstdint>

#include "kit/kit.h"
#include "pc/pc.h"

namespace vid_private {

constexpr uint32_t kBankSize = 0x10000;  // the kit's banks are 64 KiB

// The open virtual buffer: pixel (column, row) at base + row * pitch + column.
struct VirtualSurface {
    uint8_t* base;
    long long pitch;
    KIT_CLIP extent;  // the whole buffer

    long long offset(long long column, long long row) const { return row * pitch + column; }
    // op(destination, first, n) handles pixels first .. first + n - 1 of the span.
    template <class Op>
    void span(long long offset, int count, Op&& op) {
        op(base + offset, 0, count);
    }
    bool one_bank(long long, long long) const { return true; }
    uint8_t* memory_at(long long offset) { return base + offset; }
};

// A page of a banked 256-colour mode: pixel (column, row) at page_base +
// row * pitch + column of video memory, reached bank by bank. The bank
// is switched only when a write lands in another bank than the current one.
struct BankedSurface {
    PC_BANK_WINDOW window;  // the bank selected now
    long long page_base;
    long long pitch;
    KIT_CLIP extent;  // the screen

    long long offset(long long column, long long row) const { return page_base + row * pitch + column; }
    template <class Op>
    void span(long long offset, int count, Op&& op) {
        pc_walk_banked_span(window, kBankSize, static_cast<uint64_t>(offset), count, kit_switch_bank, op);
    }
    // Whether count bytes from offset lie in one bank: such a row is drawn
    // through one pointer from memory_at, which selects the bank (when it
    // is not the selected one) as the walk would at the row's first write.
    bool one_bank(long long offset, long long count) const {
        return offset / kBankSize == (offset + count - 1) / kBankSize;
    }
    uint8_t* memory_at(long long offset) {
        uint8_t* memory = nullptr;
        span(offset, 1, [&](uint8_t* d, int, int) { memory = d; });
        return memory;
    }
};

inline bool banked_mode() { return kit_is_banked_mode(kit_get_video_mode()); }

inline BankedSurface page_surface(int page) {
    const KIT_CLIP screen{0, kit_get_mode_width() - 1, 0, kit_get_mode_height() - 1};
    return {pc_bank_window(kit_get_bank()), kit_get_page_first_bank(page) * static_cast<long long>(kBankSize),
            kit_get_bytes_per_line(), screen};
}

inline VirtualSurface virtual_surface() {
    const KIT_CLIP buffer{0, kit_get_virtual_buffer_width() - 1, 0, kit_get_virtual_buffer_height() - 1};
    return {kit_get_virtual_buffer_base(), kit_get_virtual_buffer_width(), buffer};
}

// Runs draw(surface) on the current surface and returns its result: the open
// virtual buffer (when the routine has that variant), else the active page
// of a banked mode; -1 when there is no variant for the current state.
template <class Draw>
int with_current_surface(bool has_virtual_variant, Draw&& draw) {
    if (kit_virtual_buffer_open()) {
        if (!has_virtual_variant || kit_get_virtual_buffer_base() == nullptr) return -1;
        VirtualSurface surface = virtual_surface();
        return draw(surface);
    }
    if (!banked_mode()) return -1;
    BankedSurface surface = page_surface(kit_get_active_page());
    return draw(surface);
}

// Where an image of width x height with its lower-left pixel at the graphics
// cursor lands inside the clip rectangle.
struct Placement {
    int skip_rows;     // image rows above the clip rectangle
    int first_row;     // screen row of the first drawn row
    int rows;          // drawn rows
    int skip_columns;  // image columns left of the clip rectangle
    int first_column;  // screen column of the first drawn column
    int columns;       // drawn columns
};

// False when no pixel of the image lies inside clip.
inline bool place_at_cursor(int width, int height, KIT_CLIP clip, Placement* p) {
    int cx = 0;
    int cy = 0;
    kit_get_cursor(&cx, &cy);
    const long long top = static_cast<long long>(cy) - height + 1;
    const long long skip_rows = std::max<long long>(0, clip.miny - top);
    const long long first_row = std::max<long long>(top, clip.miny);
    const long long rows = std::min<long long>(top + height, clip.maxy + 1LL) - first_row;
    if (height - skip_rows <= 0 || rows <= 0) return false;
    const long long skip_columns = std::max<long long>(0, static_cast<long long>(clip.minx) - cx);
    const long long first_column = std::max<long long>(cx, clip.minx);
    const long long columns = std::min<long long>(static_cast<long long>(cx) + width, clip.maxx + 1LL) - first_column;
    if (width - skip_columns <= 0 || columns <= 0) return false;
    *p = {static_cast<int>(skip_rows),    static_cast<int>(first_row),    static_cast<int>(rows),
          static_cast<int>(skip_columns), static_cast<int>(first_column), static_cast<int>(columns)};
    return true;
}

}  // namespace vid_private
