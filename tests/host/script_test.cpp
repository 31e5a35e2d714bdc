// SPDX-License-Identifier: Zlib
// The input script: its errors, its bounds, its frame-by-frame replay and
// its end, and the keys and mouse it sends reaching the PC.
#include "host/host.h"
#include "host/host_private.h"
#include "pc/pc.h"
#include "tests/host/host_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct BadScript {
    const char* text;
    const char* message;
};

TEST(HostScriptDeathTest, BadLineEndsWithStatus2AndItsReason) {
    const BadScript cases[] = {
        {"frames 1\n\n# comment\njump 3\n", "morvit: script line 4: unknown command \"jump\""},
        {"key nosuchkey\n", "morvit: script line 1: unknown key \"nosuchkey\""},
        {"key a\r\nup\r\n", "morvit: script line 2: \"up\" takes 1 argument"},
        {"frames\n", "morvit: script line 1: \"frames\" takes 1 argument"},
        {"frames 1 2\n", "morvit: script line 1: \"frames\" takes 1 argument"},
        {"frames ten\n", "morvit: script line 1: bad number \"ten\""},
        {"frames -1\n", "morvit: script line 1: number out of range \"-1\""},
        {"repeat a\n", "morvit: script line 1: \"repeat\" takes 2 arguments"},
        {"bytes\n", "morvit: script line 1: \"bytes\" takes at least 1 argument"},
        {"bytes 0xe0 0x100\n", "morvit: script line 1: number out of range \"0x100\""},
        {"bytes 0x\n", "morvit: script line 1: bad number \"0x\""},
        {"mouse 10\n", "morvit: script line 1: \"mouse\" takes 2 arguments"},
        {"mouse 10 1e3\n", "morvit: script line 1: bad number \"1e3\""},
        {"press left\nrelease thumb\n", "morvit: script line 2: unknown button \"thumb\""},
        {"ticks 99999999999\n", "morvit: script line 1: number out of range \"99999999999\""},
        {"shot\n", "morvit: script line 1: \"shot\" takes 1 argument"},
        {"ticks 1\nticks 18446744073709551616\n",
         "morvit: script line 2: number out of range \"18446744073709551616\""},
    };
    for (const BadScript& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EXIT(start_with_script("bad.script", c.text), testing::ExitedWithCode(2), exactly(c.message));
        std::string error;  // the text in memory gets the same reason
        EXPECT_FALSE(host_private::script_read_text(c.text, &error));
        EXPECT_EQ("morvit: " + error, c.message);
    }
}

TEST(HostScriptDeathTest, MissingScriptEndsWithStatus2) {
    pc_reset();
    setenv("MORVIT_SCRIPT", "/nonexistent/morvit.script", 1);
    char* argv[] = {nullptr};
    EXPECT_EXIT(host_start("morvit", 0, argv), testing::ExitedWithCode(2),
                exactly("morvit: cannot read input script /nonexistent/morvit.script: No such file or directory"));
    unsetenv("MORVIT_SCRIPT");
}

// 16 MiB exactly: 16384 comment lines of 1 KiB.
std::string largest_script() {
    std::string text;
    for (int line = 0; line < 16384; ++line) text += std::string(1023, '#') + "\n";
    return text;
}

// A script is read within bounds, and only from a regular file: a FIFO or a
// device is refused at once instead of waiting for a writer or growing.
TEST(HostScriptDeathTest, OversizedOrIrregularScriptsAreRefused) {
    const std::string longest(64 << 10, '#');
    const std::string fifo = std::string(MORVIT_BINARY_DIR) + "/tests/host/fifo.script";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path, message;
    } cases[] = {
        {write_script("long.script", "key a\n" + longest + "#\nkey b\n"), "morvit: script line 2: line over 64 KiB"},
        {write_script("large.script", largest_script() + "\n"), "morvit: script line 16385: script over 16 MiB"},
        {"/dev/zero", "morvit: cannot read input script /dev/zero: not a regular file"},
        {fifo, "morvit: cannot read input script " + fifo + ": not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EXIT(start_with_script_file(c.path), testing::ExitedWithCode(2), exactly(c.message));
    }
    std::remove(fifo.c_str());
}

// At the bounds a script is still read.
TEST(HostScript, ScriptsAtTheirBoundsAreRead) {
    start_with_script("longest.script", "key a\n" + std::string(64 << 10, '#') + "\nkey b");
    start_with_script("largest.script", largest_script());
}

TEST(HostScriptDeathTest, GroupsRunAtFrameEndsAndIdlePassesThenTheScriptEnds) {
    start_with_script("frames.script",
                      "ticks 1      # at the first frame end\n"
                      "frames 2\n"
                      "ticks 10     # two frames later\n"
                      "frames 0\n"
                      "ticks 100    # in the same group\n"
                      "frames 1\n"
                      "ticks 1000\n");
    set_mode_640x480();
    EXPECT_EQ(pc_ticks(), 0u);  // setting the mode is no frame
    flip(480);
    EXPECT_EQ(pc_ticks(), 0u);  // nor a page set before the program takes input
    pc_interrupt_point();
    flip();
    EXPECT_EQ(pc_ticks(), 1u);
    pc_idle();  // an idle pass counts as a frame
    EXPECT_EQ(pc_ticks(), 1u);
    flip(480);
    EXPECT_EQ(pc_ticks(), 111u);
    flip();
    EXPECT_EQ(pc_ticks(), 1111u);
    // The script has run out: the program gets 100 more frames or idle passes
    // to act on the last commands, then the next one ends it.
    for (int i = 0; i < 99; ++i) flip();
    pc_idle();
    EXPECT_EQ(pc_ticks(), 1111u);
    EXPECT_EXIT(flip(), testing::ExitedWithCode(3), exactly("morvit: input script ended"));
    EXPECT_EXIT(pc_idle(), testing::ExitedWithCode(3), exactly("morvit: input script ended"));
}

TEST(HostScriptDeathTest, WithoutAScriptHeadlessEndsOnceItsGraceFramesPass) {
    pc_reset();
    setenv("MORVIT_VIDEO", "headless", 1);
    char* argv[] = {nullptr};
    host_start("keyprobe", 0, argv);
    set_mode_640x480();
    pc_interrupt_point();
    flip();
    EXPECT_EXIT(
        {
            for (;;) flip();
        },
        testing::ExitedWithCode(3), exactly("keyprobe: input script ended"));
}

TEST(HostScript, KeysAndMouseReachThePc) {
    start_with_script("input.script",
                      "key a\n"
                      "down up\n"
                      "repeat up 2\n"
                      "up up\n"
                      "KEY Pause\n"
                      "bytes 0x2a 170 0xE0\n"
                      "mouse 100 50\n"
                      "press left\n"
                      "frames 1\n"
                      "release left\n"
                      "press right\n");
    received.clear();
    PC_REGS vector = pc_regs(0x2509);
    vector.handler = collect_scan_code;
    pc_call(0x21, vector);
    ASSERT_EQ(pc_call(0x33, 0x0000).w.ax, 0xFFFF);
    set_mode_640x480();

    pc_idle();
    pc_interrupt_point();
    const Bytes expected = {0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0x48, 0xE0, 0x48, 0xE0, 0xC8,
                            0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x2A, 0xAA, 0xE0};
    EXPECT_EQ(received, expected);
    PC_REGS state = pc_call(0x33, 0x0003);
    EXPECT_EQ(state.w.cx, 100);
    EXPECT_EQ(state.w.dx, 50);
    EXPECT_EQ(state.w.bx, 1);

    flip();
    EXPECT_EQ(pc_call(0x33, 0x0003).w.bx, 2);
}

// More than the keyboard controller's FIFO holds in one group: the rest goes
// on at the following frames, before the next group, and the key comes up.
TEST(HostScript, KeysBeyondTheControllersFifoArriveAtTheFollowingFrames) {
    start_with_script("flood.script",
                      "repeat a 5000\n"
                      "up a\n"
                      "bytes 0x2a 0xaa\n"
                      "frames 1\n"
                      "key b\n");
    received.clear();
    PC_REGS vector = pc_regs(0x2509);
    vector.handler = collect_scan_code;
    pc_call(0x21, vector);
    set_mode_640x480();
    pc_interrupt_point();
    for (int frame = 0; frame < 4; ++frame) {
        flip();
        pc_interrupt_point();
    }
    const Bytes after = {0x9E, 0x2A, 0xAA, 0x30, 0xB0};  // up a, the raw bytes, then key b
    ASSERT_EQ(received.size(), 5000 + after.size());
    EXPECT_EQ(Bytes(received.begin(), received.begin() + 5000), Bytes(5000, 0x1E));
    EXPECT_EQ(Bytes(received.begin() + 5000, received.end()), after);
}

}  // namespace
