// SPDX-License-Identifier: Zlib
// Font loader's memory entry on arbitrary files: loads, selects and unloads.
#include <cstdint>

#include "kit/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int id = kit_load_font_memory(data, size);
    if (id != 0) {
        kit_select_font(id);
        kit_unload_font(id);
    }
    return 0;
}
