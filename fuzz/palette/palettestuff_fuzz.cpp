// SPDX-License-Identifier: Zlib
// Palettestuff loader harness: every input is written to a file and loaded;
// a loaded palette is then applied to the DAC.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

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
    const std::string path = "/tmp/morvit-fuzz-pal-" + std::to_string(::getpid()) + ".pal";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (PaletteStuff_Load(path.c_str()) == 1) PaletteStuff_Apply();
    std::remove(path.c_str());
    return 0;
}
