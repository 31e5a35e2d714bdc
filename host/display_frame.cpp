// The picture on display as the DAC sees it, which the window draws and the
// shots write.
#include "host/host_private.h"

#include <algorithm>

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
