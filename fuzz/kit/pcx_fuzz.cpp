// SPDX-License-Identifier: Zlib
// The memory entries of the PCX header check and decoder on arbitrary files:
// into a virtual buffer of the header's size (as the loaders do) and onto a
// banked screen page.
#include <cstdint>
#include <vector>

#include "kit/kit.h"
#include "pc/pc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        pc_reset();
        kit_init_protected_mode();
        kit_init_svga(0);
        kit_set_video_mode(KIT_MODE_640X480);
        return true;
    }();
    (void)ready;
    uint8_t header[128];
    if (kit_read_pcx_header_memory(data, size, header) != 0) {
        kit_show_pcx_memory(data, size, 3);  // must refuse it without drawing out of bounds
        return 0;
    }
    int xmin, xmax, ymin, ymax;
    kit_get_pcx_extent(header, &xmin, &xmax, &ymin, &ymax);
    const int width = xmax - xmin + 1, height = ymax - ymin + 1;
    if (size_t(width) * size_t(height) > (64u << 20)) return 0;  // the fuzzer's memory limit
    std::vector<uint8_t> image(size_t(width) * size_t(height));
    const int handle = kit_define_virtual_buffer(image.data(), width, height);
    kit_open_virtual_buffer(handle);
    kit_move_to(0, 0);
    kit_show_pcx_memory(data, size, 2);
    kit_close_virtual_buffer();
    kit_release_virtual_buffer(handle);

    kit_set_clip_rect(0, 639, 0, 479);
    kit_move_to(int(size % 700) - 30, int(size % 500) - 10);
    kit_show_pcx_memory(data, size, 3);
    kit_show_pcx_memory(data, size, 1);
    return 0;
}
