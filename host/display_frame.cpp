// The picture on display as the DAC sees it, which the window draws and the
// shots write.
#include "host/host_private.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTextModeWidth = 640, kTextModeHeight = 480;  // the black picture of text mode

bool shows_graphics(const PC_DISPLAY& display) {
    return display.mode != host_private::kTextMode && display.width > 0 && display.height > 0 && display.memory;
}

// Calls row(y, bytes, count) for each row of the picture: count bytes of
// it lie in video memory at bytes, none in text mode, fewer than width where
// the row runs past the end of video memory. The rest of the row reads as 0.
template <typename Row>
void for_each_shown_row(const PC_DISPLAY& display, int width, int height, Row&& row) {
    const bool graphics = shows_graphics(display);
    for (int y = 0; y < height; ++y) {
        const uint64_t start = display.start + static_cast<uint64_t>(y) * display.bytes_per_line;
        const bool inside = graphics && start < PC_VIDEO_MEMORY_SIZE;
        const uint8_t* bytes = inside ? display.memory + start : nullptr;
        row(y, bytes, inside ? static_cast<size_t>(std::min<uint64_t>(width, PC_VIDEO_MEMORY_SIZE - start)) : 0);
    }
}

// Eight pixels at a time: the eight table reads come before the stores.
void convert_row(const uint8_t* in, size_t count, const uint32_t* colours, uint32_t* out) {
    size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        uint32_t block[8];
        for (size_t k = 0; k < 8; ++k) block[k] = colours[in[x + k]];
        std::memcpy(out + x, block, sizeof block);
    }
    for (; x < count; ++x) out[x] = colours[in[x]];
}

}  // namespace

void host_private::frame_size(const PC_DISPLAY& display, int* width, int* height) {
    const bool graphics = display.mode != kTextMode && display.width > 0 && display.height > 0;
    *width = graphics ? display.width : kTextModeWidth;
    *height = graphics ? display.height : kTextModeHeight;
}

void host_private::display_frame(const PC_DISPLAY& display, Frame* frame) {
    frame_size(display, &frame->width, &frame->height);
    frame->indices.assign(static_cast<size_t>(frame->width) * frame->height, 0);
    for_each_shown_row(display, frame->width, frame->height, [&](int y, const uint8_t* in, size_t count) {
        uint8_t* out = &frame->indices[static_cast<size_t>(y) * frame->width];
        for (size_t x = 0; x < count; ++x) out[x] = in[x] & display.pixel_mask;
    });
}

bool host_private::update_colour_table(const PC_DISPLAY& display, ColourTable* table) {
    if (table->built && table->pixel_mask == display.pixel_mask &&
        std::memcmp(table->dac.data(), display.dac, table->dac.size()) == 0)
        return false;
    std::memcpy(table->dac.data(), display.dac, table->dac.size());
    table->pixel_mask = display.pixel_mask;
    table->built = true;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* rgb = &display.dac[3 * (i & display.pixel_mask)];
        table->colours[i] = 0xFF000000u | uint32_t{widen(rgb[0])} << 16 | uint32_t{widen(rgb[1])} << 8 | widen(rgb[2]);
    }
    return true;
}

void host_private::convert_frame(const PC_DISPLAY& display, const ColourTable& table, uint8_t* out, int pitch) {
    int width, height;
    frame_size(display, &width, &height);
    for_each_shown_row(display, width, height, [&](int y, const uint8_t* in, size_t count) {
        auto* row = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(y) * pitch);
        convert_row(in, count, table.colours.data(), row);
        std::fill(row + count, row + width, table.colours[0]);
    });
}

bool host_private::remember_shown_bytes(const PC_DISPLAY& display, ShownBytes* shown) {
    int width, height;
    frame_size(display, &width, &height);
    bool changed = width != shown->width || height != shown->height;
    if (changed) {
        shown->width = width;
        shown->height = height;
        shown->bytes.assign(static_cast<size_t>(width) * height, 0);
    }
    for_each_shown_row(display, width, height, [&](int y, const uint8_t* in, size_t count) {
        uint8_t* saved = &shown->bytes[static_cast<size_t>(y) * width];
        if (count && std::memcmp(saved, in, count) != 0) {
            std::memcpy(saved, in, count);
            changed = true;
        }
        uint8_t* rest = saved + count;
        uint8_t* end = saved + width;
        if (std::any_of(rest, end, [](uint8_t b) { return b != 0; })) {
            std::fill(rest, end, 0);
            changed = true;
        }
    });
    return changed;
}
