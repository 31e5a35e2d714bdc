// SPDX-License-Identifier: Zlib
// Every loader given a pipe or a directory: refused at once with its
// open-failure message and the reason "not a regular file". A pipe with no
// writer would block an open for reading for ever; the alarm turns such a
// hang into a failure.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cutil/pixmap24/pixmap24.h"
#include "lib/palette/palette.h"
#include "lib/sprite/sprite.h"
#include "lib/tile/tile.h"
#include "tests/support/scratch_dir_fixture.h"

namespace {

// Hands each loader in a table a pipe and a directory, and checks that it fails and prints exactly
// its own message. The fixture makes a fresh directory and arms an alarm of this many seconds,
// then disarms it and deletes the directory afterwards. The limit covers the whole test body, not
// each loader, and when it runs out the default action of SIGALRM ends the test process.
constexpr unsigned kHangSeconds = 20;

// Gives loaders with different signatures and success values one common shape. The lambdas in the
// table capture nothing, so they convert to these plain function pointers.
struct Loader {
    const char* name;
    bool (*load)(const char* path);  // true when the load succeeds
    std::string (*message)(const std::string& path);
    // Selects the stream to capture; output on the other one is not compared.
    bool to_stderr;
};

const Loader kLoaders[] = {
    {"PaletteStuff_Load", [](const char* path) { return PaletteStuff_Load(path) != 0; },
     [](const std::string& path) { return "Error opening palettestuff file " + path + " : not a regular file\n"; },
     false},
    {"Sprite_Load", [](const char* path) { return Sprite_Load(path, 0, 0) != nullptr; },
     [](const std::string& path) { return "Error opening sprite file " + path + " : not a regular file\n"; }, false},
    {"Tile_Init", [](const char* path) { return Tile_Init(path) != 0; },
     [](const std::string& path) { return "Error opening tile info file " + path + " : not a regular file\n"; }, false},
    {"Pixmap_LoadBmp",
     [](const char* path) {
         PIXMAP pixmap;
         Pixmap_Init(&pixmap);
         return Pixmap_LoadBmp(&pixmap, path, 1) != 0;
     },
     [](const std::string& path) {
         return "Pixmap_LoadBmp: Error loading bmpfile " + path + " : not a regular file\n";
     },
     true},
};

class NotRegularFileTest : public ::testing::Test {
protected:
    void SetUp() override { alarm(kHangSeconds); }
    void TearDown() override { alarm(0); }
    test_support::ScratchDir scratch_{"odd"};
    const std::string dir_ = scratch_.path().string();
};

TEST_F(NotRegularFileTest, PipesAndDirectoriesAreRefusedWithoutWaiting) {
    const std::string pipe = dir_ + "/pipe", directory = dir_ + "/directory";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    for (const std::string& path : {pipe, directory}) {
        for (const Loader& loader : kLoaders) {
            SCOPED_TRACE(std::string(loader.name) + " " + path);
            if (loader.to_stderr)
                testing::internal::CaptureStderr();
            else
                testing::internal::CaptureStdout();
            EXPECT_FALSE(loader.load(path.c_str()));
            // Fetching the text also ends the capture. That has to happen on each pass, because
            // googletest allows only one capture per stream at a time.
            const std::string printed =
                loader.to_stderr ? testing::internal::GetCapturedStderr() : testing::internal::GetCapturedStdout();
            EXPECT_EQ(printed, loader.message(path));
        }
    }
}

}  // namespace
