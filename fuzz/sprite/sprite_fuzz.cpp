// SPDX-License-Identifier: Zlib
// Sprite loader harness: every input is written to a file, loaded (with
// skips chosen by its length) and each image drawn at several cursor
// positions into a virtual buffer; then freed.
//
// Inputs the loader answers by ending the program (a 0-byte or negative
// allocation, as the file format defines) are passed over.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "lib/sprite/sprite.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"

namespace {

int32_t field(const uint8_t* data, size_t size, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        if (at + i < size) v |= uint32_t(data[at + i]) << (8 * i);
    return int32_t(v);
}

// True when loading ends the program instead of returning (a grid no
// allocation can meet: no cells, a negative side, over 2 GiB; or a 0-byte
// image, taken as read even where a skip would pass over it), or when it would
// allocate a hot-spot table beyond libFuzzer's malloc limit.
bool ends_program(const uint8_t* data, size_t size) {
    if (size < 4 || std::memcmp(data, "RSPR", 4) != 0 || field(data, size, 4) != 0x100) return false;
    constexpr long long kMaxAllocation = 0x7FFFFFFF;
    const long long fsize = field(data, size, 8), rsize = field(data, size, 12);
    if (fsize <= 0 || rsize <= 0 || fsize * rsize > kMaxAllocation / 8) return true;
    const long long cells = fsize * rsize;
    const long long file = static_cast<long long>(size);
    if (2 * cells > file - 24) return false;  // "couldn't load size table"
    long long end = 24 + 2 * cells;
    for (long long k = 0; k < cells; ++k) {
        const unsigned s = data[24 + 2 * k] | unsigned(data[25 + 2 * k]) << 8;
        if (s == 0) return true;
        end += s;
    }
    if (end + 4 > file) return false;
    const long long hsize = field(data, size, size_t(end));
    return hsize > 0 && hsize > (64LL << 20) / (3 * cells);
}

std::string scratch_path() { return "/tmp/morvit-fuzz-sprite-" + std::to_string(::getpid()) + ".spr"; }

void draw_everywhere(SPRITE* s, uint8_t* buffer, int bw, int bh) {
    alignas(256) static uint8_t remap[256];
    for (int c = 0; c < 256; ++c) remap[c] = uint8_t(255 - c);
    const int w = Sprite_Width(s), h = Sprite_Height(s);
    // A crafted size may be any 32-bit value: positions are worked out wide,
    // then limited to what the kit's cursor takes.
    const long long lw = w, lh = h;
    const long long wide[][2] = {
        {0, lh - 1}, {-lw / 2, lh / 2}, {bw - lw / 2, bh + lh / 2}, {bw / 2, bh / 2}, {-lw, -1}};
    int positions[5][2];
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 2; ++k) positions[i][k] = int(std::clamp<long long>(wide[i][k], INT_MIN, INT_MAX));
    for (int f = 0; f < Sprite_Frames(s) && f < 3; ++f)
        for (int r = 0; r < Sprite_Rotations(s) && r < 3; ++r)
            for (const auto& p : positions) {
                kit_move_to(p[0], p[1]);
                Vid_DrawRleFrame(Sprite_FrameData(s, f, r), w, h, remap);
                Vid_DrawRleShadow(Sprite_FrameData(s, f, r), w, h, remap);
            }
    (void)buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    static std::vector<uint8_t> buffer(160 * 120);
    static int handle = -1;
    if (!ready) {
        pc_reset();
        kit_init_protected_mode();
        kit_init_virtual_buffers();
        handle = kit_define_virtual_buffer(buffer.data(), 160, 120);
        kit_open_virtual_buffer(handle);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;  // the loaders' messages are not wanted
        ready = true;
    }
    if (ends_program(data, size)) return 0;
    const std::string path = scratch_path();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    SPRITE* s = Sprite_Load(path.c_str(), int(size % 3), int(size / 3 % 2));
    if (s != nullptr) {
        draw_everywhere(s, buffer.data(), 160, 120);
        Sprite_Free(s);
    }
    std::remove(path.c_str());
    return 0;
}
