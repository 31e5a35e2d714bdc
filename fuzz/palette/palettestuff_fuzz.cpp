// SPDX-License-Identifier: Zlib
// Palettestuff loader harness: every input is loaded from memory; a loaded
// palette is then applied to the DAC.
#include <cstdint>
#include <cstdio>

#include "kit/kit.h"
#include "lib/palette/palette.h"
#include "pc/pc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        pc_reset();
        kit_init_protected_mode();
        if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;  // the loaders' messages are not wanted
        ready = true;
    }
    if (PaletteStuff_LoadFromMemory("fuzz.pal", data, size) == 1) PaletteStuff_Apply();
    return 0;
}
