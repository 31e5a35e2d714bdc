// SPDX-License-Identifier: Zlib
// The built morvit run headless with input scripts: the key table, the
// arguments, hot spots and marks, colour banks, mouse following, large
// frames, the failure messages and the exit statuses. Shots are compared as
// colour indices; the status lines against text drawn by the kit itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/host/shot_fixture.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "tests/app/app_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 40, kHeight = 30;   // the grid sprite's image size
constexpr int kLeft = (640 - kWidth) / 2;  // its centred top-left corner
constexpr int kTop = (480 - kHeight) / 2;
constexpr int kBankOrder[8] = {4, 1, 2, 3, 5, 6, 7, 0};

uint8_t cell_colour(int f, int r) { return static_cast<uint8_t>(100 + 10 * f + r); }

// Image of cell (f, r): rows 0..9 a remapped strip of colours 32..41, rows
// 10..29 the cell colour as a plain run, with a plain pixel of colour 35 at
// (0, 10) and a transparent corner at columns 36.. of rows 25...
FixtureImage grid_image(int f, int r) {
    FixtureImage image{kWidth, kHeight, std::vector<uint16_t>(kWidth * kHeight)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint16_t v = y < 10 ? static_cast<uint16_t>(kFixtureRemapped | (32 + x % 10)) : cell_colour(f, r);
            if (y >= 25 && x >= 36) v = 0;
            image.pixels[y * kWidth + x] = v;
        }
    image.pixels[10 * kWidth] = 35;
    return image;
}

// Hot spot 0 of frame f: (5 + f, 6), infront 0; hot spot 1 of rotation r: (20, 15 + r), infront 7.
FixtureHotspot grid_hotspot(int h, int f, int r) {
    return h == 0 ? FixtureHotspot{static_cast<uint8_t>(5 + f), 6, 0}
                  : FixtureHotspot{20, static_cast<uint8_t>(15 + r), 7};
}

FixtureSprite grid_sprite(int frames, int rotations, bool hotspots) {
    FixtureSprite s{frames, rotations, kWidth, kHeight, {}, hotspots ? 2 : 0, {}};
    for (int f = 0; f < frames; ++f)
        for (int r = 0; r < rotations; ++r) s.images.push_back(grid_image(f, r));
    if (hotspots)
        for (int h = 0; h < 2; ++h)
            for (int f = 0; f < frames; ++f)
                for (int r = 0; r < rotations; ++r) s.hotspots.push_back(grid_hotspot(h, f, r));
    return s;
}

// A shot read back: colour indices as displayed.
struct Shot : HOST_PNG_IMAGE {
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct RunResult {
    int status = -1;
    std::string out, err;
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string shell_quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class Viewer : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        setenv("MORVIT_DATA_DIR", MORVIT_BUILD_DATA_DIR, 0);  // font.fgf
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::absolute(fs::path("app-") += std::string(info->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fixture_write_palette(path("test.pal"));
        fixture_write_sprite(path("grid.spr"), grid_sprite(3, 2, true));
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Runs morvit in dir with the arguments and, when given, the script.
    RunResult run(const std::vector<std::string>& args, const std::string& script = "") const {
        std::string command = "cd " + shell_quote(dir.string()) + " && MORVIT_VIDEO=headless ";
        if (!script.empty()) {
            std::ofstream(path("script.txt")) << script;
            command += "MORVIT_SCRIPT=script.txt ";
        } else {
            command += "MORVIT_SCRIPT= ";
        }
        command += shell_quote(std::string(MORVIT_BINARY_DIR) + "/app/morvit");
        for (const std::string& a : args) {
            command += ' ';
            command += shell_quote(a);
        }
        command += " >out.txt 2>err.txt";
        RunResult r;
        const int raw = std::system(command.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = read_text(dir / "out.txt");
        r.err = read_text(dir / "err.txt");
        return r;
    }

    Shot shot(const std::string& name) const {
        Shot image;
        EXPECT_TRUE(read_png_shot(path(name).c_str(), &image));
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 480);
        if (image.pixels.size() != 640u * 480u) {
            image.width = 640;
            image.height = 480;
            image.pixels.assign(640 * 480, 0);
        }
        return image;
    }

    // Runs a script of steps, each "keys / commands, then a shot", ending with
    // Escape. The script starts at the first view the loop shows: shot s0.
    std::vector<Shot> run_steps(const std::vector<std::string>& args, const std::vector<std::string>& steps) const {
        std::string script = "shot s0.png\n";
        for (size_t i = 0; i < steps.size(); ++i)
            script += steps[i] + "\nframes 2\nshot s" + std::to_string(i + 1) + ".png\n";
        script += "key esc\n";
        RunResult r = run(args, script);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<Shot> shots;
        for (size_t i = 0; i <= steps.size(); ++i) {
            const std::string number = std::to_string(i);
            shots.push_back(shot("s" + number + ".png"));
        }
        return shots;
    }
};

// The three status lines as the kit draws them, rows 0..47 of the screen.
std::vector<uint8_t> status_reference(const std::string& line1, const std::string& line2, const std::string& line3) {
    pc_reset();
    kit_init_protected_mode();
    kit_init_svga(0);
    kit_set_video_mode(KIT_MODE_640X480);
    kit_set_visual_page(0);
    kit_set_active_page(0);
    kit_set_color(0);
    kit_fill_rect(0, 639, 0, 479);
    kit_set_color(7);
    kit_set_text_justify(-1, 1);
    const std::pair<int, const std::string*> lines[] = {{0, &line1}, {12, &line2}, {30, &line3}};
    for (const auto& [y, text] : lines) {
        kit_move_to(0, y);
        kit_print_text(text->c_str(), static_cast<int>(text->size()));
    }
    const PC_DISPLAY d = pc_display();
    std::vector<uint8_t> rows;
    for (int y = 0; y < 48; ++y) {
        const uint8_t* row = d.memory + d.start + static_cast<size_t>(y) * d.bytes_per_line;
        rows.insert(rows.end(), row, row + 640);
    }
    return rows;
}

std::vector<uint8_t> status_rows(const Shot& shot) {
    return std::vector<uint8_t>(shot.pixels.begin(), shot.pixels.begin() + 48 * 640);
}

struct State {
    int frame, rotation, hotspot;
};

// Status lines of the grid sprite (3 x 2 with hot spots) in a state.
void expect_status(const Shot& shot, const State& s, int hotspots = 2) {
    int xhot = kWidth / 2, yhot = kHeight / 2, infront = 1;
    if (s.hotspot < hotspots) {
        const FixtureHotspot h = grid_hotspot(s.hotspot, s.frame, s.rotation);
        xhot = h.x, yhot = h.y, infront = h.infront;
    }
    char l1[80], l2[80];
    std::snprintf(l1, sizeof l1, "(frame,rotation)=(%d,%d), hotspot=%d", s.frame, s.rotation, s.hotspot);
    std::snprintf(l2, sizeof l2, "(xhot,yhot)=(%d,%d), infront=%d", xhot, yhot, infront);
    EXPECT_TRUE(status_rows(shot) == status_reference(l1, l2, "(xsize,ysize)=(40,30)"))
        << "status lines differ from: " << l1 << " / " << l2;
}

void expect_cell(const Shot& shot, int f, int r, int x0 = kLeft, int y0 = kTop) {
    EXPECT_EQ(shot.at(x0 + 20, y0 + 20), cell_colour(f, r)) << "frame " << f << " rotation " << r;
}

TEST_F(Viewer, StartsCentredOnFrameZero) {
    auto shots = run_steps({path("test.pal"), path("grid.spr")}, {});
    const Shot& s = shots[0];
    expect_status(s, {0, 0, 0});
    expect_cell(s, 0, 0);
    // Exactly the image's rectangle is drawn: bank 0 moves the strip up by 32.
    EXPECT_EQ(s.at(kLeft, kTop), 32 + 32);
    EXPECT_EQ(s.at(kLeft + kWidth - 1, kTop + kHeight - 1 - 10), cell_colour(0, 0));
    EXPECT_EQ(s.at(kLeft - 1, kTop), 0);
    EXPECT_EQ(s.at(kLeft, kTop - 1), 0);
    EXPECT_EQ(s.at(kLeft + kWidth, kTop + 5), 0);
    EXPECT_EQ(s.at(kLeft + 5, kTop + kHeight), 0);
    EXPECT_EQ(s.at(kLeft + kWidth - 1, kTop + kHeight - 1), 0);  // transparent corner
}

TEST_F(Viewer, KeyTableStepsFramesAndRotations) {
    struct Step {
        const char* key;
        State want;
    };
    const Step steps[] = {
        {"up", {2, 0, 0}},       {"kp-up", {1, 0, 0}},  {"down", {2, 0, 0}},    {"kp-down", {0, 0, 0}},
        {"kp-down", {1, 0, 0}},  {"left", {1, 1, 0}},   {"kp-left", {1, 0, 0}}, {"right", {1, 1, 0}},
        {"kp-right", {1, 0, 0}}, {"right", {1, 1, 0}},  {"comma", {2, 1, 0}},   {"comma", {1, 1, 0}},
        {"period", {2, 1, 0}},   {"period", {1, 1, 0}}, {"up", {0, 1, 0}},      {"comma", {2, 1, 0}},
        {"up", {1, 1, 0}},       {"up", {0, 1, 0}},     {"period", {1, 1, 0}},
    };
    std::vector<std::string> keys;
    for (const Step& s : steps) keys.push_back(std::string("key ") + s.key);
    auto shots = run_steps({path("test.pal"), path("grid.spr")}, keys);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(std::string("after key ") + steps[i].key + " (step " + std::to_string(i + 1) + ")");
        expect_cell(shots[i + 1], steps[i].want.frame, steps[i].want.rotation);
        expect_status(shots[i + 1], steps[i].want);
    }
}

TEST_F(Viewer, FrameAndRotationArgumentsAreNormalised) {
    struct Case {
        const char *frame, *rotation;
        int want_frame, want_rotation;
    };
    const Case cases[] = {
        {"-5", "7", 2, 1},
        {"7", "-3", 1, 1},
        {"-3", "abc", 0, 0},
        {"abc", "1", 0, 1},
        {" 2", "1x", 2, 1},
        {"+1", "-0", 1, 0},
        {"-2147483648", "99999999999", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + " " + c.rotation);
        RunResult r = run({path("test.pal"), path("grid.spr"), c.frame, c.rotation}, "shot a.png\nkey esc\n");
        ASSERT_EQ(r.status, 0) << r.err;
        Shot s = shot("a.png");
        expect_cell(s, c.want_frame, c.want_rotation);
        expect_status(s, {c.want_frame, c.want_rotation, 0});
    }
}

TEST_F(Viewer, CommaAndFullStopWithOneAndTwoFrames) {
    fixture_write_sprite(path("one.spr"), grid_sprite(1, 1, false));
    auto shots = run_steps({path("test.pal"), path("one.spr")}, {"key comma", "key period"});
    for (const auto& s : shots) expect_cell(s, 0, 0);

    fixture_write_sprite(path("two.spr"), grid_sprite(2, 1, false));
    shots = run_steps({path("test.pal"), path("two.spr")},
                      {"key comma", "key comma", "key period", "key up", "key period", "key period"});
    const int want[] = {0, 1, 1, 1, 0, 1, 1};
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE("shot " + std::to_string(i));
        expect_cell(shots[i], want[i], 0);
    }
}

TEST_F(Viewer, HotSpotsAndMarks) {
    auto shots = run_steps({path("test.pal"), path("grid.spr")},
                           {"key h", "key h", "key b", "key h", "key down\nframes 2\nkey right", "key b"});
    expect_status(shots[1], {0, 0, 1});
    expect_status(shots[2], {0, 0, 0});
    // Marks on, hot spot 0 (infront 0): colour 25 cross at (5, 6).
    const auto expect_marks = [](const Shot& s, int hx, int hy, int colour) {
        for (int d = -4; d <= 4; ++d) {
            EXPECT_EQ(s.at(kLeft + hx + d, kTop + hy), colour) << "cross row " << d;
            EXPECT_EQ(s.at(kLeft + hx, kTop + hy + d), colour) << "cross column " << d;
        }
        EXPECT_NE(s.at(kLeft + hx - 5, kTop + hy), colour);
        EXPECT_NE(s.at(kLeft + hx, kTop + hy + 5), colour);
        for (int x = kLeft - 1; x <= kLeft + kWidth; ++x) {
            EXPECT_EQ(s.at(x, kTop - 1), 7) << "top edge " << x;
            EXPECT_EQ(s.at(x, kTop + kHeight), 7) << "bottom edge " << x;
        }
        for (int y = kTop - 1; y <= kTop + kHeight; ++y) {
            EXPECT_EQ(s.at(kLeft - 1, y), 7) << "left edge " << y;
            EXPECT_EQ(s.at(kLeft + kWidth, y), 7) << "right edge " << y;
        }
        EXPECT_EQ(s.at(kLeft - 2, kTop - 2), 0);
        EXPECT_EQ(s.at(kLeft + kWidth + 1, kTop + kHeight + 1), 0);
    };
    expect_marks(shots[3], 5, 6, 25);
    // Hot spot 1 (infront 7): colour 28 at (20, 15).
    expect_status(shots[4], {0, 0, 1});
    expect_marks(shots[4], 20, 15, 28);
    // Frame 1, rotation 1: the hot spot follows the cell.
    expect_status(shots[5], {1, 1, 1});
    expect_marks(shots[5], 20, 16, 28);
    // Marks off again: the box is gone.
    EXPECT_EQ(shots[6].at(kLeft - 1, kTop - 1), 0);
    EXPECT_EQ(shots[6].at(kLeft + 20, kTop + 16), cell_colour(1, 1));
}

TEST_F(Viewer, SpriteWithoutHotSpotsShowsTheCentre) {
    fixture_write_sprite(path("nohot.spr"), grid_sprite(3, 2, false));
    auto shots = run_steps({path("test.pal"), path("nohot.spr")}, {"key h", "key b"});
    expect_status(shots[0], {0, 0, 0}, 0);
    expect_status(shots[1], {0, 0, 0}, 0);
    EXPECT_EQ(shots[2].at(kLeft + kWidth / 2 + 4, kTop + kHeight / 2), 28);  // centre, infront 1
    EXPECT_EQ(shots[2].at(kLeft + kWidth / 2, kTop + kHeight / 2 - 4), 28);
}

TEST_F(Viewer, ColourBanks) {
    std::vector<std::string> steps;
    for (int i = 0; i < 8; ++i) steps.push_back(i % 2 ? "key pgup" : "key kp-pgup");
    steps.push_back("key pgdn");
    steps.push_back("key kp-pgdn");
    steps.push_back("key kp-pgdn");
    const int banks[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 7, 6, 5};
    auto shots = run_steps({path("test.pal"), path("grid.spr")}, steps);
    for (size_t i = 0; i < shots.size(); ++i) {
        const int bank = banks[i];
        SCOPED_TRACE("bank " + std::to_string(bank));
        for (int x = 0; x < 10; ++x) EXPECT_EQ(shots[i].at(kLeft + x, kTop + 3), 32 + x + 8 * kBankOrder[bank]);
        EXPECT_EQ(shots[i].at(kLeft, kTop + 10), 35);  // plain runs keep colours 32..41
        expect_cell(shots[i], 0, 0);
        expect_status(shots[i], {0, 0, 0});
    }
}

TEST_F(Viewer, ImageFollowsTheMouse) {
    auto shots = run_steps({path("test.pal"), path("grid.spr")}, {"mouse 400 300", "mouse 0 0", "mouse 5000 5000",
                                                                  "mouse 45 35", "mouse 45 15", "mouse 10 300"});
    expect_cell(shots[1], 0, 0, 400 - kWidth, 300 - kHeight);
    EXPECT_EQ(shots[1].at(kLeft + 20, kTop + 20), 0);
    // (0, 0) equals the position before the start-up placement: no redraw.
    EXPECT_TRUE(shots[2].pixels == shots[1].pixels);
    // Clamped to (640 + 40, 480 + 30): the image lies just off the screen.
    for (int y = 48; y < 480; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(shots[3].at(x, y), 0) << x << "," << y;
    expect_cell(shots[4], 0, 0, 5, 5);
    // Cut by the top edge at (5, -15): image row 15 lands on screen row 0.
    EXPECT_EQ(shots[5].at(5, 0), cell_colour(0, 0));
    EXPECT_EQ(shots[5].at(40, 9), cell_colour(0, 0));
    // Cut by the left edge at (-30, 270): image column 30 lands on column 0.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(shots[6].at(x, 270), 32 + x + 32);
    EXPECT_EQ(shots[6].at(10, 270), 0);
}

TEST_F(Viewer, KeysOutsideTheTableChangeNothing) {
    const std::vector<std::string> keys = {"key a",        "key f1",   "key enter", "key space",  "key kp-enter",
                                           "key home",     "key kp-5", "key pause", "key lshift", "key tab",
                                           "key kp-minus", "key del",  "key 1"};
    auto shots = run_steps({path("test.pal"), path("grid.spr")}, keys);
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_TRUE(shots[i].pixels == shots[0].pixels) << keys[i - 1];
}

TEST_F(Viewer, FrameLargerThanTheScreenIsClipped) {
    // 700 x 500: left column at image column 30, right at 669, top row 10 and
    // bottom row 489 solid; centred at (-30, -10) they land on the screen edges.
    FixtureImage big{700, 500, std::vector<uint16_t>(700 * 500)};
    for (int y = 0; y < 500; ++y) {
        big.pixels[y * 700 + 30] = 150;
        big.pixels[y * 700 + 669] = 151;
    }
    for (int x = 0; x < 700; ++x) {
        big.pixels[10 * 700 + x] = 152;
        big.pixels[489 * 700 + x] = 153;
    }
    FixtureSprite s{1, 1, 700, 500, {big}, 0, {}};
    fixture_write_sprite(path("big.spr"), s);
    auto shots = run_steps({path("test.pal"), path("big.spr")}, {});
    const Shot& shot = shots[0];
    for (int y = 1; y < 479; ++y) {
        ASSERT_EQ(shot.at(0, y), 150) << y;
        ASSERT_EQ(shot.at(639, y), 151) << y;
    }
    for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(shot.at(x, 0), 152) << x;
        ASSERT_EQ(shot.at(x, 479), 153) << x;
    }
    EXPECT_EQ(shot.at(320, 240), 0);
}

// Sizes near the int limits, which a sprite file may declare (rows that end
// at once fit any width): positions, mouse range and marks stay in range.
TEST_F(Viewer, ExtremeDeclaredSizesRunCleanly) {
    const auto le32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const int32_t sizes[] = {INT32_MAX, INT32_MIN};
    for (int32_t size : sizes) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> file = {'R', 'S', 'P', 'R'};
        for (uint32_t v : {0x100u, 1u, 1u, static_cast<uint32_t>(size), 1u}) le32(file, v);
        file.insert(file.end(), {4, 0, 2, 0, 0, 0x80});  // one block of 4 bytes: an empty row
        le32(file, 1);
        file.insert(file.end(), {0, 0, 1});  // hot spot (0, 0), infront
        fixture_write_bytes(path("huge.spr"), file);
        RunResult r = run({path("test.pal"), path("huge.spr")},
                          "key b\nframes 2\nmouse 0 3\nframes 2\nmouse 32767 32767\nframes 2\nshot a.png\nkey esc\n");
        EXPECT_EQ(r.status, 0) << r.err;
        const Shot s = shot("a.png");
        for (int y = 48; y < 480; y += 7)
            for (int x = 0; x < 640; x += 7) ASSERT_EQ(s.at(x, y), 0) << x << "," << y;
    }
}

TEST_F(Viewer, FailuresPrintTheirMessageAndExitOne) {
    const std::string usage = "Usage: morvit palettefile.pal spritefile.spr [frame rotation]\n";
    const std::string pal = path("test.pal"), spr = path("grid.spr");
    const std::vector<std::vector<std::string>> bad_counts = {{}, {pal}, {pal, spr, "1"}, {pal, spr, "1", "2", "3"}};
    for (const auto& args : bad_counts) {
        RunResult r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, usage);
    }
    const std::string missing = path("missing.pal");
    const std::string enoent = std::strerror(ENOENT);
    RunResult r = run({missing, spr});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error opening palettestuff file " + missing + " : " + enoent + "\nError loading palette file " +
                         missing + "\n");

    fixture_write_bytes(path("bad.pal"), std::vector<uint8_t>(116488, 'x'));
    r = run({path("bad.pal"), spr});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error reading palettestuff file " + path("bad.pal") +
                         " : not a palettestuff file\nError loading palette file " + path("bad.pal") + "\n");

    const std::string missing_spr = path("missing.spr");
    r = run({pal, missing_spr, "0", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error opening sprite file " + missing_spr + " : " + enoent + "\nError loading sprite file " +
                         missing_spr + "\n");

    fixture_write_bytes(path("bad.spr"), {'R', 'S', 'P', 'X', 0, 1, 0, 0});
    r = run({pal, path("bad.spr")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error reading sprite file " + path("bad.spr") +
                         " : not a rle sprite file\nError loading sprite file " + path("bad.spr") + "\n");
}

// A failed start never reaches the display, so a script never starts and
// cannot run out.
TEST_F(Viewer, FailuresNeverStartTheScript) {
    RunResult r = run({path("missing.pal"), path("grid.spr")}, "frames 1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("input script ended"), std::string::npos);
}

TEST_F(Viewer, EscapeEndsWithStatusZero) {
    RunResult r = run({path("test.pal"), path("grid.spr")}, "frames 3\nkey esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Without Escape the headless script runs out and the host ends the run.
    r = run({path("test.pal"), path("grid.spr")}, "frames 3\n");
    EXPECT_EQ(r.status, 3);
}

}  // namespace
