// SPDX-License-Identifier: Zlib
// Unclipped run and mask drawing, page copies, and the two small entry points.
#include <array>
#include <cstring>

#include "lib/vid/vid.h"
#include "lib/vid/vid_private.h"

namespace {

constexpr int kOpShift = 14;
constexpr int kCountMask = 0x3FFF;
constexpr uint16_t kLastRowEnd = 0xC000;
constexpr uint16_t kLightBit = 0x8000;
constexpr uint16_t kLightLevelMask = 0x7FFF;

// Calls op(destination, first, n) for the part of the n pixels from
// (column, row) that lies on the surface; first counts from column. The
// routines without a clip rectangle still never write outside their surface.
template <class Surface, class Op>
bool surface_span(Surface& s, long long column, long long row, long long n, Op&& op) {
    if (row < s.extent.miny || row > s.extent.maxy) return false;
    const long long from = std::max<long long>(column, s.extent.minx);
    const long long to = std::min<long long>(column + n, s.extent.maxx + 1LL);
    if (from >= to) return false;
    const long long skipped = from - column;
    s.span(s.offset(from, row), static_cast<int>(to - from),
           [&](uint8_t* d, int first, int count) { op(d, static_cast<int>(skipped + first), count); });
    return true;
}

bool valid_page(int page) { return page == 0 || page == 1; }

// Rows of a width x height rectangle at (x, y) of the page, clipped to the
// screen: calls op(destination, image row, first image column, n).
template <class Op>
bool page_rows(vid_private::BankedSurface& s, int x, int y, int width, int height, Op&& op) {
    bool drawn = false;
    for (int i = 0; i < height; ++i) {
        drawn |= surface_span(s, x, static_cast<long long>(y) + i, width,
                              [&](uint8_t* d, int first, int n) { op(d, i, first, n); });
    }
    return drawn;
}

const std::array<uint16_t, 11> kCountTable = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

void select_bank_of_active_page(int n) { kit_switch_bank(n + kit_get_page_first_bank(kit_get_active_page())); }

}  // namespace

int Vid_DrawShadowRuns(int x, int y, int parity, const uint16_t* runs, int width) {
    (void)width;  // the runs carry the row layout themselves
    return vid_private::with_current_surface(false, [&](auto& s) {
        long long column = x;
        long long row = y;
        for (;;) {
            const uint16_t code = *runs++;
            const int n = code & kCountMask;
            switch (code >> kOpShift) {
                case 0:
                    break;
                case 1:
                    surface_span(s, column, row, n, [&](uint8_t* d, int first, int count) {
                        for (int k = 0; k < count; ++k) {
                            if (((column + first + k + parity) & 1) == 0) d[k] = 0;
                        }
                    });
                    break;
                case 2:
                    surface_span(s, column, row, n, [](uint8_t* d, int, int count) { std::memset(d, 0, count); });
                    break;
                default:
                    parity += 1;
                    if (*runs >= kLastRowEnd) return 0;
                    column = x;
                    row += 1;
                    continue;
            }
            column += n;
        }
    });
}

int Vid_ApplyLightMask(int x, int y, int width, int height, const uint16_t* mask, int mask_line_bytes,
                       const unsigned char* table) {
    if (!kit_virtual_buffer_open() || kit_get_virtual_buffer_base() == nullptr) return -1;
    vid_private::VirtualSurface s = vid_private::virtual_surface();
    const auto* mask_bytes = reinterpret_cast<const uint8_t*>(mask);
    for (int i = 0; i < height; ++i) {
        const uint8_t* mask_row = mask_bytes + static_cast<long long>(i) * mask_line_bytes;
        surface_span(s, x, static_cast<long long>(y) + i, width, [&](uint8_t* d, int first, int n) {
            for (int k = 0; k < n; ++k) {
                uint16_t m;
                std::memcpy(&m, mask_row + 2LL * (first + k), sizeof m);
                if ((m & kLightBit) == 0)
                    d[k] = 0;
                else if ((m & kLightLevelMask) == 0)
                    d[k] = table[d[k]];
            }
        });
    }
    return 0;
}

int Vid_PutImage(int page, const unsigned char* image, int x, int y, int width, int height) {
    if (!vid_private::banked_mode() || !valid_page(page)) return -1;
    vid_private::BankedSurface s = vid_private::page_surface(page);
    const bool drawn = page_rows(s, x, y, width, height, [&](uint8_t* d, int row, int first, int n) {
        std::memcpy(d, image + static_cast<long long>(row) * width + first, n);
    });
    return drawn ? 0 : -1;
}

int Vid_GetImage(int page, unsigned char* image, int x, int y, int width, int height) {
    if (!vid_private::banked_mode() || !valid_page(page)) return -1;
    vid_private::BankedSurface s = vid_private::page_surface(page);
    const bool copied = page_rows(s, x, y, width, height, [&](uint8_t* d, int row, int first, int n) {
        std::memcpy(image + static_cast<long long>(row) * width + first, d, n);
    });
    return copied ? 0 : -1;
}

// One pass over the rows: downwards when the first rectangle lies at or
// above the second, else upwards; each step copies a row of the first image,
// then the same row of the second.
int Vid_CopyPair(int page, const unsigned char* first, int x1, int y1, const unsigned char* second, int x2, int y2,
                 int second_line_length, int first_width, int height) {
    if (!vid_private::banked_mode() || !valid_page(page)) return -1;
    vid_private::BankedSurface s = vid_private::page_surface(page);
    bool drawn = false;
    const bool downwards = y1 <= y2;
    for (int step = 0; step < height; ++step) {
        const int i = downwards ? step : height - 1 - step;
        drawn |= surface_span(s, x1, static_cast<long long>(y1) + i, first_width, [&](uint8_t* d, int from, int n) {
            std::memcpy(d, first + static_cast<long long>(i) * first_width + from, n);
        });
        drawn |= surface_span(s, x2, static_cast<long long>(y2) + i, first_width, [&](uint8_t* d, int from, int n) {
            std::memcpy(d, second + static_cast<long long>(i) * second_line_length + from, n);
        });
    }
    return drawn ? 0 : -1;
}

const uint16_t* Vid_GetCountTable() { return kCountTable.data(); }

VID_BANK_SELECT Vid_GetBankSelect() { return select_bank_of_active_page; }
