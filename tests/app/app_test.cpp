// SPDX-License-Identifier: Zlib
// The built morvit run headless with input scripts, its shots checked against
// the kit's own drawing: the status lines of the first view, the key table,
// the frame and rotation arguments, hot spots and marks, and colour banks
// must be the text the kit prints for that state, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/host/shot_fixture.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "tests/app/app_fixture.h"
#include "tests/support/program_run_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 40, kHeight = 30;   // the grid sprite's image size
constexpr int kLeft = (640 - kWidth) / 2;  // its centred top-left corner
// With kLeft this puts the start-up image at (300, 225).
constexpr int kTop = (480 - kHeight) / 2;
// Bank n adds 8 * kBankOrder[n] to the colours of remapped runs. The start-up bank 0 therefore
// adds 32, and bank 7 adds nothing.
constexpr int kBankOrder[8] = {4, 1, 2, 3, 5, 6, 7, 0};

// The 3 x 2 grid gets 100, 101, 110, 111, 120 and 121. Every cell differs, and none can be
// mistaken for the strip, whose shifted colours run from 32 to 41 + 56 = 97.
uint8_t cell_colour(int f, int r) { return static_cast<uint8_t>(100 + 10 * f + r); }

// Image of cell (f, r): rows 0..9 a remapped strip of colours 32..41, rows
// 10..29 the cell colour as a plain run, with a plain pixel of colour 35 at
// (0, 10) and a transparent corner at columns 36.. of rows 25...
FixtureImage grid_image(int f, int r) {
    FixtureImage image{kWidth, kHeight, std::vector<uint16_t>(kWidth * kHeight)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The strip repeats its ten colours every ten columns, so column 30 has the same
            // colour as column 0.
            uint16_t v = y < 10 ? static_cast<uint16_t>(kFixtureRemapped | (32 + x % 10)) : cell_colour(f, r);
            if (y >= 25 && x >= 36) v = 0;
            image.pixels[y * kWidth + x] = v;
        }
    // 35 lies within the strip's colour range but sits in a plain run, so a bank shift wrongly
    // applied to plain runs would show here.
    image.pixels[10 * kWidth] = 35;
    return image;
}

// Hot spot 0 of frame f: (5 + f, 6), infront 0; hot spot 1 of rotation r: (20, 15 + r), infront 7.
FixtureHotspot grid_hotspot(int h, int f, int r) {
    // One spot varies only with the frame and the other only with the rotation, so mixing up the
    // two indices changes the expected coordinates.
    return h == 0 ? FixtureHotspot{static_cast<uint8_t>(5 + f), 6, 0}
                  : FixtureHotspot{20, static_cast<uint8_t>(15 + r), 7};
}

FixtureSprite grid_sprite(int frames, int rotations, bool hotspots) {
    FixtureSprite s{frames, rotations, kWidth, kHeight, {}, hotspots ? 2 : 0, {}};
    for (int f = 0; f < frames; ++f)
        for (int r = 0; r < rotations; ++r) s.images.push_back(grid_image(f, r));
    // The loops nest in the order FixtureSprite asks for, with the rotation changing fastest;
    // another order would attach spots to the wrong cells.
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

using RunResult = test_support::ProgramRun;

class Viewer : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        // The last argument 0 keeps a value already set in the environment. The child process
        // started by run inherits the result.
        setenv("MORVIT_DATA_DIR", MORVIT_BUILD_DATA_DIR, 0);  // font.fgf
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // += joins without a separator, giving names such as app-ColourBanks. The path is made
        // absolute because run changes directory before starting the program, while the arguments
        // are built from dir.
        dir = fs::absolute(fs::path("app-") += std::string(info->name()));
        // Leftovers from an earlier run must go, or an old shot could pass for one the program
        // failed to write.
        fs::remove_all(dir);
        fs::create_directories(dir);
        fixture_write_palette(path("test.pal"));
        fixture_write_sprite(path("grid.spr"), grid_sprite(3, 2, true));
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Runs morvit in dir with the arguments and, when given, the script.
    RunResult run(const std::vector<std::string>& args, const std::string& script = "") const {
        if (!script.empty()) std::ofstream(path("script.txt")) << script;
        return test_support::run_program(
            std::string(MORVIT_BINARY_DIR) + "/app/morvit", args,
            {"MORVIT_VIDEO=headless", script.empty() ? "MORVIT_SCRIPT=" : "MORVIT_SCRIPT=script.txt"}, dir.string());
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
        // A step may hold several script lines. The two frames after it let the loop act on the
        // input before the shot; shots[i + 1] thus shows the state after steps[i].
        for (size_t i = 0; i < steps.size(); ++i)
            script += steps[i] + "\nframes 2\nshot s" + std::to_string(i + 1) + ".png\n";
        // Without this key the script would run out and the exit status would be 3 instead of 0.
        script += "key esc\n";
        RunResult r = run(args, script);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<Shot> shots;
        // There is one more shot than there are steps, because s0 is taken before the first.
        for (size_t i = 0; i <= steps.size(); ++i) {
            const std::string number = std::to_string(i);
            shots.push_back(shot("s" + number + ".png"));
        }
        return shots;
    }
};

// The three status lines as the kit draws them, rows 0..47 of the screen.
std::vector<uint8_t> status_reference(const std::string& line1, const std::string& line2, const std::string& line3) {
    // Draws in the test process rather than in the program under test, starting from a reset
    // display on every call so that nothing remains from the previous reference.
    pc_reset();
    kit_init_protected_mode();
    kit_init_svga(0);
    kit_set_video_mode(KIT_MODE_640X480);
    kit_set_visual_page(0);
    kit_set_active_page(0);
    // The comparison covers whole rows, background included, so the screen is first filled with
    // colour 0.
    kit_set_color(0);
    kit_fill_rect(0, 639, 0, 479);
    kit_set_color(7);
    kit_set_text_justify(-1, 1);
    // Vertical positions of the lines; all of them fit in the 48 rows copied below.
    const std::pair<int, const std::string*> lines[] = {{0, &line1}, {12, &line2}, {30, &line3}};
    for (const auto& [y, text] : lines) {
        kit_move_to(0, y);
        kit_print_text(text->c_str(), static_cast<int>(text->size()));
    }
    const PC_DISPLAY d = pc_display();
    std::vector<uint8_t> rows;
    for (int y = 0; y < 48; ++y) {
        // Display rows lie bytes_per_line apart, which need not be 640, so each row is located
        // separately and only its visible 640 bytes are taken.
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
    // These defaults describe a sprite without hot spots: the image centre (20, 15) with infront
    // 1. Passing hotspots = 0 selects them, since no index is below 0.
    int xhot = kWidth / 2, yhot = kHeight / 2, infront = 1;
    if (s.hotspot < hotspots) {
        const FixtureHotspot h = grid_hotspot(s.hotspot, s.frame, s.rotation);
        xhot = h.x, yhot = h.y, infront = h.infront;
    }
    char l1[80], l2[80];
    std::snprintf(l1, sizeof l1, "(frame,rotation)=(%d,%d), hotspot=%d", s.frame, s.rotation, s.hotspot);
    std::snprintf(l2, sizeof l2, "(xhot,yhot)=(%d,%d), infront=%d", xhot, yhot, infront);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two vectors of 30720 bytes; the
    // expected text is reported instead.
    EXPECT_TRUE(status_rows(shot) == status_reference(l1, l2, "(xsize,ysize)=(40,30)"))
        << "status lines differ from: " << l1 << " / " << l2;
}

// The probe (20, 20) lies below the strip and left of the transparent corner, so it shows the cell
// colour in every grid image. x0 and y0 give the image's top-left corner on the screen.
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
    // Probes image row 19 in the last column, above the transparent corner that begins at row 25.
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
    // Each row gives the state after its key, continuing from the row before. Up and down step the
    // frame back and forward with wrap-around, and with two rotations left and right both swap 0
    // and 1. Comma and full stop also step back and forward but pass over frame 0: comma goes from
    // 1 to 2, and full stop from 2 to 1.
    const Step steps[] = {
        {"up", {2, 0, 0}},       {"kp-up", {1, 0, 0}},  {"down", {2, 0, 0}},    {"kp-down", {0, 0, 0}},
        {"kp-down", {1, 0, 0}},  {"left", {1, 1, 0}},   {"kp-left", {1, 0, 0}}, {"right", {1, 1, 0}},
        {"kp-right", {1, 0, 0}}, {"right", {1, 1, 0}},  {"comma", {2, 1, 0}},   {"comma", {1, 1, 0}},
        {"period", {2, 1, 0}},   {"period", {1, 1, 0}}, {"up", {0, 1, 0}},      {"comma", {2, 1, 0}},
        {"up", {1, 1, 0}},       {"up", {0, 1, 0}},     {"period", {1, 1, 0}},
    };
    // The plain and keypad names of the arrows are both sent, as both must act alike.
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
    // A negative number counts by its absolute value before the remainder is taken: -5 gives 5 % 3
    // = 2, where a wrap-around would give 1. The lowest int gives 2147483648 % 3 = 2, a magnitude
    // that does not fit in an int. Text without a leading number counts as 0, while leading blanks
    // and trailing letters are tolerated.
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
        // Stops here on failure, because a.png could still be the picture of the previous case.
        ASSERT_EQ(r.status, 0) << r.err;
        Shot s = shot("a.png");
        expect_cell(s, c.want_frame, c.want_rotation);
        expect_status(s, {c.want_frame, c.want_rotation, 0});
    }
}

TEST_F(Viewer, HotSpotsAndMarks) {
    // h moves to the next hot spot and wraps after the second; b switches the marks on and off.
    // The fifth step changes both frame and rotation, with frames between the keys so that they
    // are handled separately.
    auto shots = run_steps({path("test.pal"), path("grid.spr")},
                           {"key h", "key h", "key b", "key h", "key down\nframes 2\nkey right", "key b"});
    expect_status(shots[1], {0, 0, 1});
    expect_status(shots[2], {0, 0, 0});
    // Marks on, hot spot 0 (infront 0): colour 25 cross at (5, 6).
    const auto expect_marks = [](const Shot& s, int hx, int hy, int colour) {
        // Each arm reaches four pixels from the hot spot, so the cross is nine pixels wide and
        // high.
        for (int d = -4; d <= 4; ++d) {
            EXPECT_EQ(s.at(kLeft + hx + d, kTop + hy), colour) << "cross row " << d;
            EXPECT_EQ(s.at(kLeft + hx, kTop + hy + d), colour) << "cross column " << d;
        }
        // The pixel just beyond an arm must still be the image's own.
        EXPECT_NE(s.at(kLeft + hx - 5, kTop + hy), colour);
        EXPECT_NE(s.at(kLeft + hx, kTop + hy + 5), colour);
        // The box runs one pixel outside the image, from 299 to 340 across and from 224 to 255
        // down, so it covers no image pixel.
        for (int x = kLeft - 1; x <= kLeft + kWidth; ++x) {
            EXPECT_EQ(s.at(x, kTop - 1), 7) << "top edge " << x;
            EXPECT_EQ(s.at(x, kTop + kHeight), 7) << "bottom edge " << x;
        }
        for (int y = kTop - 1; y <= kTop + kHeight; ++y) {
            EXPECT_EQ(s.at(kLeft - 1, y), 7) << "left edge " << y;
            EXPECT_EQ(s.at(kLeft + kWidth, y), 7) << "right edge " << y;
        }
        // One pixel further out the background is untouched, so the box is a single pixel thick at
        // these corners.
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
    // This was the centre of the cross; the image pixel must be back.
    EXPECT_EQ(shots[6].at(kLeft + 20, kTop + 16), cell_colour(1, 1));
}

// Here h has nothing to move to and the index stays 0. The cross appears at the image centre in
// the colour used for a nonzero infront.
TEST_F(Viewer, SpriteWithoutHotSpotsShowsTheCentre) {
    fixture_write_sprite(path("nohot.spr"), grid_sprite(3, 2, false));
    auto shots = run_steps({path("test.pal"), path("nohot.spr")}, {"key h", "key b"});
    expect_status(shots[0], {0, 0, 0}, 0);
    expect_status(shots[1], {0, 0, 0}, 0);
    // Checks the ends of the right and upper arms, at (24, 15) and (20, 11) in the image.
    EXPECT_EQ(shots[2].at(kLeft + kWidth / 2 + 4, kTop + kHeight / 2), 28);  // centre, infront 1
    EXPECT_EQ(shots[2].at(kLeft + kWidth / 2, kTop + kHeight / 2 - 4), 28);
}

TEST_F(Viewer, ColourBanks) {
    std::vector<std::string> steps;
    // Eight steps up go through all banks and back to 0, alternating the keypad key with the plain
    // one.
    for (int i = 0; i < 8; ++i) steps.push_back(i % 2 ? "key pgup" : "key kp-pgup");
    steps.push_back("key pgdn");
    steps.push_back("key kp-pgdn");
    steps.push_back("key kp-pgdn");
    // One entry per shot, beginning with the start-up bank. The three steps down at the end
    // include the wrap from 0 to 7.
    const int banks[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 7, 6, 5};
    auto shots = run_steps({path("test.pal"), path("grid.spr")}, steps);
    for (size_t i = 0; i < shots.size(); ++i) {
        const int bank = banks[i];
        SCOPED_TRACE("bank " + std::to_string(bank));
        // In bank 5, for example, the first strip colour is 32 + 8 * 6 = 80.
        for (int x = 0; x < 10; ++x) EXPECT_EQ(shots[i].at(kLeft + x, kTop + 3), 32 + x + 8 * kBankOrder[bank]);
        EXPECT_EQ(shots[i].at(kLeft, kTop + 10), 35);  // plain runs keep colours 32..41
        expect_cell(shots[i], 0, 0);
        expect_status(shots[i], {0, 0, 0});
    }
}

}  // namespace
