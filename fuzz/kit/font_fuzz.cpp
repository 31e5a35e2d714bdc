// SPDX-License-Identifier: Zlib
// Font loader on arbitrary files: loads, selects and unloads.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "kit/kit.h"

// Runs each input through a scratch file named by process id, so parallel fuzzers keep apart. An
// id of 0 means refused; an accepted font is unloaded again, so fonts don't pile up between
// inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/morvit-font-fuzz-" + std::to_string(getpid()) + ".fgf";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    const int id = kit_load_font(path.c_str());
    if (id != 0) {
        kit_select_font(id);
        kit_unload_font(id);
    }
    return 0;
}
