// SPDX-License-Identifier: Zlib
// Running the tools, writing input files with writers of the tests' own,
// and reading outputs back: through ImageMagick, and sprites through the
// library's loader and the viewer's drawer.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run_fixture.h"
#include "tests/support/scratch_dir_fixture.h"

namespace tools_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline const std::string kDataDir = MORVIT_BUILD_DATA_DIR;
inline const std::string kDemoSprite = kDataDir + "/demo.spr";
inline const std::string kDemoPalette = kDataDir + "/demo.pal";
inline const std::string kDemoTiles = kDataDir + "/demo.til";
inline const std::string kTilesPalette = kDataDir + "/tiles.pal";

using ToolRun = test_support::ProgramRun;
using test_support::shell_output;

// Runs tools/programs/TOOL/TOOL with args; its standard output and error apart.
ToolRun run_tool(const std::string& tool, const std::vector<std::string>& args);

// A command line the tool must refuse: its exit status and a part of its message.
struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string message;
};

Bytes read_bytes(const fs::path& path);
void write_bytes(const fs::path& path, const Bytes& bytes);
void write_text(const fs::path& path, const std::string& text);

// A fresh scratch folder for each test.
class ToolsTest : public ::testing::Test {
protected:
    test_support::ScratchDir scratch{"tools-test"};
    const fs::path dir = scratch.path();
    // No file in dir other than those named.
    void expect_only(const std::vector<std::string>& names) const;
    // Runs tool on each refusal: its status, its message, and no file left
    // in dir but the inputs named.
    void expect_refusals(const std::string& tool, const std::vector<Refusal>& refusals,
                         const std::vector<std::string>& inputs) const;
};

// --- the tests' own writers ------------------------------------------------

// A sprite file: header, size table, the blocks as given, and hsize with
// its entries when hotspots is not empty.
Bytes sprite_file(int frames, int rotations, int width, int height, const std::vector<Bytes>& blocks, int hsize = 0,
                  const Bytes& hotspots = {});

// The colour of index c in the test palette: 256 distinct DAC colours.
std::array<uint8_t, 3> test_dac(int c);
// A palettestuff file with the test palette (its other tables filled simply).
Bytes test_palette_file();

// 8-bit widening as the screen shows a DAC value.
inline uint8_t widen(int v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// --- reading back ----------------------------------------------------------

// RGBA bytes of one image (frame k of a GIF) through ImageMagick.
Bytes magick_rgba(const fs::path& path, int frame = 0);
// "WIDTHxHEIGHT" of each image of the file through ImageMagick.
std::vector<std::string> magick_sizes(const fs::path& path);

// A cell drawn through Vid_DrawRleFrame into a virtual buffer: the colour of
// each pixel, or -1 where the drawer left it untouched.
std::vector<int> draw_cell(const std::string& sprite, int frame, int rotation, const uint8_t* remap);
struct SpriteShape {
    int frames, rotations, width, height, hotspots;
};
SpriteShape sprite_shape(const std::string& sprite);

// The test palette's index of an RGBA pixel, or -1 when it is transparent.
int test_index(const uint8_t* rgba);

}  // namespace tools_test
