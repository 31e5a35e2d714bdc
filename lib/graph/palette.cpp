// SPDX-License-Identifier: Zlib
// The VGA DAC palette with its shadow copy, and palette arithmetic.
// Entries are R, G, B bytes of 6-bit DAC values; entry i lies at 3 * i.
#include "lib/graph/graph.h"
#include "pc/pc.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Loads colours into the VGA DAC and keeps a shadow copy of them, so that reading the palette back
// needs no port access. Setting and getting both cut the requested range to the entries that
// exist. The scale, clamp and copy routines work on the caller's arrays alone, touch neither the
// DAC nor the shadow, and do not check the range.
constexpr int kEntries = 256;

std::array<unsigned char, GRAPH_PALETTE_SIZE> shadow_palette{};

// The part of entries first .. first + count - 1 that exists in a 256-entry palette.
struct EntryRange {
    int first, end;
};

// The sum is taken in 64 bits so that a large first cannot overflow. For example, 250 and 10 give
// 250 .. 256, and a negative count gives an empty range.
EntryRange existing_entries(int first, int count) {
    const long long end = static_cast<long long>(first) + std::max(count, 0);
    return {std::clamp(first, 0, kEntries), static_cast<int>(std::clamp<long long>(end, 0, kEntries))};
}

}  // namespace

// palette is indexed by absolute entry number, so entry first is read at 3 * first, not at its
// start.
int Graph_SetPalette(const unsigned char* palette, int first, int count) {
    pc_outp(PC_PORT_DAC_PIXEL_MASK, 0xFF);
    const EntryRange range = existing_entries(first, count);
    for (int i = range.first; i < range.end; ++i) {
        pc_outp(PC_PORT_DAC_WRITE_INDEX, static_cast<uint8_t>(i));
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned char value = palette[3 * i + channel];
            pc_outp(PC_PORT_DAC_DATA, value);
            shadow_palette[3 * i + channel] = value;
        }
    }
    return first + count;
}

int Graph_GetPalette(unsigned char* buffer, int first, int count) {
    const EntryRange range = existing_entries(first, count);
    // buffer begins with entry first, unlike in Graph_SetPalette. With first -2 and count 5,
    // entries 0 .. 2 land at byte 6 and the bytes before stay untouched.
    if (range.end > range.first)
        std::memcpy(buffer + 3 * (range.first - first), shadow_palette.data() + 3 * range.first,
                    static_cast<size_t>(3 * (range.end - range.first)));
    return first + count;
}

// Scales are in 256ths: 256 keeps a channel, and 128 turns 63 into 31.
int Graph_ScalePalette(unsigned char* dest, const unsigned char* src, int first, int count, int red_scale,
                       int green_scale, int blue_scale) {
    const int scales[3] = {red_scale, green_scale, blue_scale};
    for (int i = first; i < first + count; ++i)
        for (int channel = 0; channel < 3; ++channel)
            dest[3 * i + channel] = static_cast<unsigned char>((scales[channel] * src[3 * i + channel]) >> 8);
    return count;
}

int Graph_ClampPalette(unsigned char* palette, int first, int count, int red_max, int green_max, int blue_max) {
    const int maxima[3] = {red_max, green_max, blue_max};
    for (int i = first; i < first + count; ++i)
        for (int channel = 0; channel < 3; ++channel)
            palette[3 * i + channel] =
                static_cast<unsigned char>(std::min<int>(palette[3 * i + channel], maxima[channel]));
    return count;
}

int Graph_CopyPalette(unsigned char* dest, const unsigned char* src, int dest_first, int src_first, int count) {
    // memmove allows both ranges to overlap within one palette.
    if (count > 0) std::memmove(dest + 3 * dest_first, src + 3 * src_first, static_cast<size_t>(3 * count));
    return count;
}
