// SPDX-License-Identifier: Zlib
// The viewer run in this process, to see what it leaves behind: the text
// mode, the keyboard vector and the mouse driver's handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/viewer.h"
#include "host/host.h"
#include "host/host_private.h"
#include "lib/mouse/mouse.h"
#include "pc/pc.h"
#include "tests/app/app_fixture.h"

namespace fs = std::filesystem;

namespace {

PC_IntHandler vector9() { return pc_call(0x21, 0x3509).handler; }

// Frame-end hook: after a few frames, ends the run the chosen way.
int frames_seen = 0;
bool close_window = false;
void on_frame() {
    if (++frames_seen != 3) return;
    if (close_window) {
        host_private::quit();
    } else {
        const uint8_t esc[] = {0x01, 0x81};
        pc_keyboard_send(esc, sizeof esc);
    }
}
void on_mode(int) {}
const PC_HOST_HOOKS kHooks{on_frame, on_frame, on_mode};

class ViewerMain : public ::testing::TestWithParam<bool> {};

TEST_P(ViewerMain, EndsInTextModeWithEverythingRestored) {
    pc_set_data_directories({MORVIT_BUILD_DATA_DIR});  // font.fgf: no host start sets it here
    const fs::path dir = fs::absolute(std::string("inprocess-") + (GetParam() ? "close" : "escape"));
    fs::create_directories(dir);
    const std::string pal = (dir / "t.pal").string(), spr = (dir / "t.spr").string();
    fixture_write_palette(pal);
    FixtureImage image{4, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    fixture_write_sprite(spr, FixtureSprite{1, 1, 4, 2, {image}, 0, {}});

    pc_reset();
    const PC_IntHandler bios_keyboard = vector9();
    frames_seen = 0;
    close_window = GetParam();
    pc_set_host_hooks(&kHooks);
    host_set_quit_hook(Viewer_Quit);
    std::string a0 = "morvit", a1 = pal, a2 = spr;
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    EXPECT_EQ(Viewer_Main(3, argv), 0);
    pc_set_host_hooks(nullptr);

    EXPECT_EQ(frames_seen, 3);  // the loop ended at once
    EXPECT_EQ(pc_display().mode, 3);
    EXPECT_EQ(vector9(), bios_keyboard);
    const int x = Mouse_GetX();
    pc_mouse_motion(25, 25);
    pc_interrupt_point();
    EXPECT_EQ(Mouse_GetX(), x);  // the driver's handler is gone
}

INSTANTIATE_TEST_SUITE_P(EscapeOrWindowClose, ViewerMain, ::testing::Values(false, true));

}  // namespace
