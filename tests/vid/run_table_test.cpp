// SPDX-License-Identifier: Zlib
// The run tables of loaded sprite frames against the coded rows: every demo
// frame drawn from its table (the loaded block) and from the codes (a copy
// of the block, which has no table), clipped at every edge, on a banked page
// across bank boundaries, in a virtual buffer and on a bitmap, must give the
// same pixels and, on the page, the same bank switches.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "lib/blit/blit.h"
#include "lib/graph/graph.h"
#include "lib/sprite/sprite.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kBackground = 0xEE;
constexpr KIT_CLIP kClip{100, 500, 60, 420};  // holds the page's bank boundaries at rows 102, 204, 307 and 409

alignas(256) std::array<uint8_t, 256> remap_table;

struct BankLog {
    std::vector<int> banks;
};

// Cursor positions that put the image across each edge of kClip, across
// them all at once (an image larger than the clip), and wholly inside.
struct Placement {
    const char* label;
    int cx, cy;
};
std::vector<Placement> placements(int w, int h) {
    const int mid_x = 300 - w / 2, mid_y = 240 + h / 2;
    return {{"inside", mid_x, mid_y},
            {"left", kClip.minx - w / 2, mid_y},
            {"right", kClip.maxx - w / 2, mid_y},
            {"top", mid_x, kClip.miny + h / 2},
            {"bottom", mid_x, kClip.maxy + h / 2},
            {"top left", kClip.minx - w / 3, kClip.miny + h / 3},
            {"bottom right", kClip.maxx - w / 3, kClip.maxy + h / 3},
            {"across a bank boundary", 256 - w / 2, 102 + h / 2}};
}

class RunTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc_reset();
        kit_init_protected_mode();
        kit_init_svga(0);
        kit_init_virtual_buffers();
        kit_set_video_mode(KIT_MODE_640X480);
        for (int c = 0; c < 256; ++c) remap_table[c] = uint8_t(c * 7 + 3);
        sprite = Sprite_Load(MORVIT_BUILD_DATA_DIR "/demo.spr", 0, 0);
        ASSERT_NE(sprite, nullptr);
        w = Sprite_Width(sprite);
        h = Sprite_Height(sprite);
    }
    void TearDown() override {
        pc_set_bank_observer(nullptr, nullptr);
        if (sprite != nullptr) Sprite_Free(sprite);
    }

    // Calls check(label, loaded block, copy of its bytes) for every frame.
    template <class Check>
    void for_each_frame(Check&& check) {
        std::ifstream file(MORVIT_BUILD_DATA_DIR "/demo.spr", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 24u + 2u * Sprite_Frames(sprite) * Sprite_Rotations(sprite));
        for (int f = 0; f < Sprite_Frames(sprite); ++f)
            for (int r = 0; r < Sprite_Rotations(sprite); ++r) {
                const uint8_t* block = Sprite_FrameData(sprite, f, r);
                ASSERT_NE(Blit_FindRunTable(block, w, h), nullptr)
                    << "frame " << f << " rotation " << r << " has no run table";
                const size_t size = pc_get_le16(bytes.data() + 24 + 2 * (f * Sprite_Rotations(sprite) + r));
                const std::vector<uint8_t> copy(block, block + size);  // the size table's block size
                ASSERT_EQ(Blit_FindRunTable(copy.data(), w, h), nullptr);
                check("frame " + std::to_string(f) + " rotation " + std::to_string(r), block, copy.data());
            }
    }

    static std::vector<uint8_t> page1() {
        const uint8_t* start = pc_video_memory() + (size_t(kit_get_page_first_bank(1)) << 16);
        return {start, start + 640 * 480};
    }

    // Page 1 (from bank 5) after draw(), and the banks switched to.
    template <class Draw>
    std::vector<uint8_t> on_page(Draw&& draw, BankLog* log) {
        std::memset(pc_video_memory() + (size_t(kit_get_page_first_bank(1)) << 16), kBackground, 640 * 480);
        kit_set_active_page(1);
        kit_switch_bank(5);
        pc_set_bank_observer([](int, int bank, void* user) { static_cast<BankLog*>(user)->banks.push_back(bank); },
                             log);
        draw();
        pc_set_bank_observer(nullptr, nullptr);
        return page1();
    }

    // A 600 x 480 virtual buffer after draw().
    template <class Draw>
    static std::vector<uint8_t> in_buffer(Draw&& draw) {
        std::vector<uint8_t> buffer(600 * 480, kBackground);
        const int handle = kit_define_virtual_buffer(buffer.data(), 600, 480);
        kit_open_virtual_buffer(handle);
        draw();
        kit_close_virtual_buffer();
        kit_release_virtual_buffer(handle);
        return buffer;
    }

    SPRITE* sprite = nullptr;
    int w = 0, h = 0;
};

using Drawer = int (*)(const unsigned char*, int, int, const unsigned char*);

TEST_F(RunTableTest, TableAndCodesDrawTheSamePixelsAndSwitchesOnPagesAndBuffers) {
    kit_set_clip_rect(kClip.minx, kClip.maxx, kClip.miny, kClip.maxy);
    for_each_frame([&](const std::string& frame, const uint8_t* block, const uint8_t* copy) {
        for (const Placement& at : placements(w, h)) {
            for (Drawer drawer : {Drawer{Vid_DrawRleFrame}, Drawer{Vid_DrawRleShadow}}) {
                SCOPED_TRACE(frame + ", " + at.label + (drawer == Vid_DrawRleFrame ? ", frame" : ", shadow"));
                auto draw = [&](const uint8_t* data) {
                    return [&, data] {
                        kit_move_to(at.cx, at.cy);
                        EXPECT_EQ(drawer(data, w, h, remap_table.data()), 0);
                    };
                };
                BankLog table_log, code_log;
                const std::vector<uint8_t> from_table = on_page(draw(block), &table_log);
                ASSERT_EQ(from_table, on_page(draw(copy), &code_log));
                ASSERT_EQ(table_log.banks, code_log.banks);
                ASSERT_EQ(in_buffer(draw(block)), in_buffer(draw(copy)));
            }
        }
    });
}

TEST_F(RunTableTest, TableAndCodesDrawTheSamePixmapOnABitmap) {
    std::vector<uint8_t> pixels(600 * 480);
    BITMAP bitmap{pixels.data(), 1, 600, 480};
    const RECT clip{kClip.minx, kClip.miny, kClip.maxx - kClip.minx + 1, kClip.maxy - kClip.miny + 1};
    auto drawn = [&](const uint8_t* data, int x, int y, bool shade) {
        std::memset(pixels.data(), kBackground, pixels.size());
        if (shade)
            Bitmap_ShadeRlePixmap(&bitmap, &clip, nullptr, x, y, data, w, h, remap_table.data());
        else
            Bitmap_DrawRlePixmap(&bitmap, &clip, nullptr, x, y, data, w, h, remap_table.data());
        return pixels;
    };
    for_each_frame([&](const std::string& frame, const uint8_t* block, const uint8_t* copy) {
        for (const Placement& at : placements(w, h)) {
            for (bool shade : {false, true}) {
                SCOPED_TRACE(frame + ", " + at.label + (shade ? ", shade" : ", remap"));
                const int x = at.cx, y = at.cy - h + 1;  // top-left
                ASSERT_EQ(drawn(block, x, y, shade), drawn(copy, x, y, shade));
            }
        }
    });
}

TEST_F(RunTableTest, TablesLeaveTheRegistryWithTheirSprite) {
    const uint8_t* block = Sprite_FrameData(sprite, 0, 0);
    SPRITE* shared = Sprite_Load(MORVIT_BUILD_DATA_DIR "/demo.spr", 0, 0);
    ASSERT_EQ(shared, sprite);
    Sprite_Free(shared);  // one holder left: the table stays
    EXPECT_NE(Blit_FindRunTable(block, w, h), nullptr);
    EXPECT_EQ(Blit_FindRunTable(block, w + 1, h), nullptr);  // wider than the table: the codes draw it
    Sprite_Free(sprite);
    sprite = nullptr;
    EXPECT_EQ(Blit_FindRunTable(block, w, h), nullptr);
}

#ifndef NDEBUG
TEST_F(RunTableTest, DrawingAFrameWhoseBytesChangedAssertsInDebugBuilds) {
    unsigned char* block = Sprite_FrameData(sprite, 0, 0);
    kit_move_to(300, 300);
    EXPECT_EQ(Vid_DrawRleFrame(block, w, h, remap_table.data()), 0);  // decodes the table
    block[2 * h + 1] ^= 1;                                            // a byte of the first row's groups
    EXPECT_DEATH(Vid_DrawRleFrame(block, w, h, remap_table.data()), "frame_unchanged");
}
#endif

}  // namespace
