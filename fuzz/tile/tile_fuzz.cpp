// SPDX-License-Identifier: Zlib
// Tile set loader harness: every input is loaded from memory; a loaded set
// composes tiles and colours for codes taken from the input and for every
// mask variation and zero pattern, then is released.
//
// Inputs with the right magic and another version are passed over: the
// loader answers them by ending the program, as the file format defines.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lib/palette/palette.h"
#include "lib/tile/tile.h"
#include "pc/pc.h"

namespace {

bool ends_program(const uint8_t* data, size_t size) {
    if (size < 4 || std::memcmp(data, "TILE", 4) != 0) return false;
    uint32_t version = 0;
    for (size_t i = 0; i < 4; ++i)
        if (4 + i < size) version |= uint32_t(data[4 + i]) << (8 * i);
    return version != TILE_VERSION;
}

void compose(int code) {
    volatile unsigned char sink = Tile_Compose(code)[575];
    sink = static_cast<unsigned char>(sink + Tile_ComposeColour(code));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        pc_reset();
        for (int c = 0; c < 256; ++c) light_rgb[32 * 256 + c] = uint32_t(c) * 0x04210421u;
        if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;  // the loader's messages are not wanted
        ready = true;
    }
    if (ends_program(data, size)) return 0;
    if (Tile_InitFromMemory("fuzz.til", data, size) == 1) {
        for (int z = 0; z < 16; ++z)
            for (int m = 0; m < TILEMAXMASKVARIATIONS; ++m)
                compose((z & 1 ? 0 : 1) | (z & 2 ? 0 : 2) << 3 | (z & 4 ? 0 : 3) << 6 | (z & 8 ? 0 : 4) << 9 | m << 12 |
                        (z & 7) << 14);
        for (size_t at = 8; at + 3 <= size && at < 8 + 3 * 64; at += 3)
            compose(data[at] | data[at + 1] << 8 | data[at + 2] << 16);
        for (int m = 0; m < TILEMAXMASKVARIATIONS; ++m) {
            volatile unsigned char sink = Tile_GetMaskPixmap(m)[0];
            (void)sink;
        }
        Tile_Done();
    }
    return 0;
}
