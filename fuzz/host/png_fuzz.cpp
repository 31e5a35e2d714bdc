// SPDX-License-Identifier: Zlib
// host_read_png on arbitrary files: a picture it accepts has as many indices
// as pixels and at most 256 palette entries.
#include <cstdint>
#include <cstdlib>

#include "fuzz/imagefiles/scratch_file.h"
#include "host/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = image_fuzz::input_file(".png");
    if (!image_fuzz::write_input(path, data, size)) return 0;
    HOST_PICTURE picture;
    if (!host_read_png(path, &picture)) return 0;
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    if (picture.indices.size() != pixels || picture.palette_size < 0 || picture.palette_size > 256) std::abort();
    return 0;
}
