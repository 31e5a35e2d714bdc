// The picture on display as the DAC sees it, which the hosts draw and the
// shots write, and its colours as RGBA for a texture or a canvas.
#include "host/host_private.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int kTextModeWidth = 640, kTextModeHeight = 480;  // the black picture of text mode

}  // namespace

void host_private::display_frame(const PC_DISPLAY& display, Frame* frame) {
    bool graphics = display.mode != kTextMode && display.width > 0 && display.height > 0;
    frame->width = graphics ? display.width : kTextModeWidth;
    frame->height = graphics ? display.height : kTextModeHeight;
    frame->indices.assign(static_cast<size_t>(frame->width) * frame->height, 0);
    if (!graphics || !display.memory) return;
    for (int y = 0; y < frame->height; ++y) {
        uint64_t row = display.start + static_cast<uint64_t>(y) * display.bytes_per_line;
        if (row >= PC_VIDEO_MEMORY_SIZE) break;
        size_t count = static_cast<size_t>(std::min<uint64_t>(frame->width, PC_VIDEO_MEMORY_SIZE - row));
        uint8_t* out = &frame->indices[static_cast<size_t>(y) * frame->width];
        const uint8_t* in = display.memory + row;
        for (size_t x = 0; x < count; ++x) out[x] = in[x] & display.pixel_mask;
    }
}

// Little-endian, so R is the lowest byte (x86 and WebAssembly both are).
static_assert(std::endian::native == std::endian::little);

host_private::RgbaPalette host_private::rgba_palette(const uint8_t* dac) {
    RgbaPalette palette;
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = 0xFF000000u | uint32_t{widen(dac[3 * i + 2])} << 16 | uint32_t{widen(dac[3 * i + 1])} << 8 |
                     widen(dac[3 * i]);
    return palette;
}

void host_private::rgba_pixels(const Frame& frame, const RgbaPalette& palette, uint8_t* pixels, ptrdiff_t pitch) {
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* in = &frame.indices[static_cast<size_t>(y) * frame.width];
        auto* out = reinterpret_cast<uint32_t*>(pixels + y * pitch);
        for (int x = 0; x < frame.width; ++x) out[x] = palette[in[x]];
    }
}
