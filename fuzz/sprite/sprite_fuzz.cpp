// SPDX-License-Identifier: Zlib
// Sprite loader harness: every input is loaded from memory (with skips
// chosen by its length) and each image drawn at several cursor positions
// into a virtual buffer; then freed. The loader must take the input exactly
// when Sprite_Validate finds it sound: the harness aborts otherwise.
//
// Inputs the validator gives as allocations no loader can make (a 0-byte or
// negative allocation, as the file format defines) are passed over: the
// loader answers them by ending the program, which the fuzzer reports.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kit/kit.h"
#include "lib/sprite/sprite.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"

namespace {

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
    const int frame_skip = int(size % 3), rotation_skip = int(size / 3 % 2);
    SPRITE_FAULT fault;
    const int kind = Sprite_Validate(data, size, frame_skip, rotation_skip, &fault);
    if (kind == SPRITE_UNALLOCATABLE) return 0;
    SPRITE* s = Sprite_LoadFromMemory("fuzz.spr", data, size, frame_skip, rotation_skip);
    if ((s != nullptr) != (kind == SPRITE_SOUND)) std::abort();
    if (s != nullptr) {
        draw_everywhere(s, buffer.data(), 160, 120);
        Sprite_Free(s);
    }
    return 0;
}
