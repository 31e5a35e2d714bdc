// SPDX-License-Identifier: Zlib
// fgloadpcxanysizememory and fgloadpcxassertsizememory on arbitrary files.
// Both end the program on a file they refuse, which would end the fuzzer too
// (and a forked child's coverage would not reach it); so the harness first
// reads the input through the same kit calls the loaders make, the header and
// then the decoding into a buffer of the header's size, and passes on only the
// files those accept, asking assertsize for the header's own size. An exit
// that is left is a loader refusing a file the kit accepted: the fuzzer
// reports it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cutil/fgmisc/fgmisc.h"
#include "kit/kit.h"
#include "pc/pc.h"

namespace {

constexpr long long kMaxPixels = 16LL << 20;  // stays inside the fuzzer's memory limit

void start_kit() {
    pc_reset();
    kit_init_protected_mode();
    kit_init_svga(0);
    kit_set_video_mode(KIT_MODE_640X480);
}

// The header's size, as the loaders read it; false for a file they refuse.
bool header_size(const uint8_t* data, size_t size, int* width, int* height) {
    uint8_t header[128];
    if (kit_read_pcx_header_memory(data, size, header) != 0) return false;
    int xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    kit_get_pcx_extent(header, &xmin, &xmax, &ymin, &ymax);
    *width = xmax - xmin + 1;
    *height = ymax - ymin + 1;
    return *width > 0 && *height > 0 && static_cast<long long>(*width) * *height <= kMaxPixels;
}

// Decodes the file as the loaders do; true when the kit accepts it.
bool decodes(const uint8_t* data, size_t size, int width, int height, int palette) {
    std::vector<uint8_t> image(static_cast<size_t>(width) * static_cast<size_t>(height));
    const int handle = kit_define_virtual_buffer(image.data(), width, height);
    kit_open_virtual_buffer(handle);
    kit_move_to(0, 0);
    const int result = kit_show_pcx_memory(data, size, palette ? 2 : 3);
    kit_close_virtual_buffer();
    kit_release_virtual_buffer(handle);
    return result == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (start_kit(), true);
    (void)ready;
    constexpr const char* kName = "fuzz.pcx";  // stands for the input in the messages
    int width, height;
    const int palette = static_cast<int>(size & 1);
    if (!header_size(data, size, &width, &height) || !decodes(data, size, width, height, palette)) return 0;
    int loaded_width = 0, loaded_height = 0;
    std::free(fgloadpcxanysizememory(data, size, kName, &loaded_width, &loaded_height, palette));
    if (loaded_width != width || loaded_height != height) std::abort();
    std::free(fgloadpcxassertsizememory(data, size, kName, width, height, palette));
    return 0;
}
