// SPDX-License-Identifier: Zlib
// Shared set-up of the kit and fgmisc tests: a fresh PC and kit in a mode,
// the picture on display through a headless shot, scratch files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/host.h"
#include "tests/host/shot_fixture.h"
#include "kit/kit.h"
#include "pc/pc.h"

inline std::filesystem::path scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Inside the build tree, named by the test: the same in a death test's
    // child process, apart between builds.
    std::filesystem::path dir = std::filesystem::path(MORVIT_BINARY_DIR) / "test-scratch" /
                                (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string scratch_file(const char* name) { return (scratch_dir() / name).string(); }

// The picture on display as the host shows it, read back from a shot.
inline HOST_PNG_IMAGE shot() {
    HOST_PNG_IMAGE picture;
    const std::string path = scratch_file("shot.png");
    EXPECT_TRUE(host_write_shot(path.c_str()));
    EXPECT_TRUE(read_png_shot(path.c_str(), &picture));
    return picture;
}

inline int at(const HOST_PNG_IMAGE& p, int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; }

// Number of pixels of a picture that are not colour 0.
inline int count_set(const HOST_PNG_IMAGE& p) {
    int n = 0;
    for (uint8_t v : p.pixels) n += v != 0;
    return n;
}

// The data directory of this build, where the build writes font.fgf, as the
// PC's one data directory: the tests have no host start to set it.
inline void use_build_data_dir() { pc_set_data_directories({MORVIT_BUILD_DATA_DIR}); }

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        use_build_data_dir();
        pc_reset();
        kit_init_protected_mode();
        kit_init_svga(0);
        kit_set_video_mode(KIT_MODE_640X480);
        kit_init_virtual_buffers();
    }
    void TearDown() override {
        kit_init_virtual_buffers();
        kit_unload_font(-1);
        std::error_code ignored;
        std::filesystem::remove_all(scratch_dir(), ignored);
    }
};
