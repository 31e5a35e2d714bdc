// SPDX-License-Identifier: Zlib
// The headless host: the scan-code table, the input script (its errors, its
// frame-by-frame replay and its end), shots read back by index, and the
// shots' PNG writer read back by the codec.
#include "host/host.h"
#include "host/host_private.h"
#include "pc/pc.h"
#include "tests/host/shot_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Stands for a negative count from the table. It can't be an empty vector, because an empty answer
// is valid: releasing Pause gives no bytes. At seven bytes it is also longer than the six of
// Pause, the longest sequence expected here.
const Bytes kUnknown = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The bytes of one lookup, or `unknown` when the table has no such key.
template <typename Key>
Bytes lookup(int (*table)(Key, bool, uint8_t*), Key key, bool pressed) {
    // The table fills the buffer and returns how many bytes it wrote. Zero gives an empty vector;
    // a count below zero means the key is unknown, and the buffer is then not read.
    uint8_t out[HOST_KEY_MAX_BYTES];
    int count = table(key, pressed, out);
    return count < 0 ? kUnknown : Bytes(out, out + count);
}
// These three wrappers fix the key's type for lookup, which deduces it from both the table's
// signature and the key: a string for names and browser codes, an int for scancodes.
Bytes key_bytes(const char* name, bool pressed) { return lookup(host_key_bytes, name, pressed); }
Bytes scancode_bytes(int scancode, bool pressed) { return lookup(host_key_bytes_scancode, scancode, pressed); }
Bytes dom_bytes(const char* code, bool pressed) { return lookup(host_key_bytes_dom_code, code, pressed); }

// Pause sends its make sequence (E1 1D 45) and its break sequence (E1 9D C5) together when
// pressed, which is why its release has nothing left to send.
const Bytes kPauseMake = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};

// One physical key as the three tables know it, with the bytes expected from each of them. The
// release bytes are called brk because break is a C++ keyword.
struct KeyCase {
    const char* name;
    const char* dom_code;  // KeyboardEvent.code
    int scancode;          // SDL / USB HID usage
    Bytes make, brk;
};

// In these rows the release code is the press code with bit 7 set, as 0x1E becomes 0x9E for "a". A
// 0xE0 prefix stays as it is, so "up" goes from E0 48 to E0 C8. Pause is the exception.
TEST(HostScanCodes, NamesScancodesAndBrowserCodesGiveTheSetOneBytes) {
    const KeyCase cases[] = {
        {"esc", "Escape", 41, {0x01}, {0x81}},
        {"a", "KeyA", 4, {0x1E}, {0x9E}},
        {"z", "KeyZ", 29, {0x2C}, {0xAC}},
        {"0", "Digit0", 39, {0x0B}, {0x8B}},
        {"enter", "Enter", 40, {0x1C}, {0x9C}},
        {"lshift", "ShiftLeft", 225, {0x2A}, {0xAA}},
        {"lctrl", "ControlLeft", 224, {0x1D}, {0x9D}},
        {"f10", "F10", 67, {0x44}, {0xC4}},
        {"f11", "F11", 68, {0x57}, {0xD7}},
        {"f12", "F12", 69, {0x58}, {0xD8}},
        // Grey keys: prefixed by 0xE0 in both directions.
        {"up", "ArrowUp", 82, {0xE0, 0x48}, {0xE0, 0xC8}},
        {"left", "ArrowLeft", 80, {0xE0, 0x4B}, {0xE0, 0xCB}},
        {"right", "ArrowRight", 79, {0xE0, 0x4D}, {0xE0, 0xCD}},
        {"down", "ArrowDown", 81, {0xE0, 0x50}, {0xE0, 0xD0}},
        {"pgup", "PageUp", 75, {0xE0, 0x49}, {0xE0, 0xC9}},
        {"pgdn", "PageDown", 78, {0xE0, 0x51}, {0xE0, 0xD1}},
        {"del", "Delete", 76, {0xE0, 0x53}, {0xE0, 0xD3}},
        {"rctrl", "ControlRight", 228, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {"ralt", "AltRight", 230, {0xE0, 0x38}, {0xE0, 0xB8}},
        {"kp-enter", "NumpadEnter", 88, {0xE0, 0x1C}, {0xE0, 0x9C}},
        // Keypad: the same codes as the grey keys, without the prefix.
        {"kp-up", "Numpad8", 96, {0x48}, {0xC8}},
        {"kp-left", "Numpad4", 92, {0x4B}, {0xCB}},
        {"kp-right", "Numpad6", 94, {0x4D}, {0xCD}},
        {"kp-down", "Numpad2", 90, {0x50}, {0xD0}},
        {"kp-pgup", "Numpad9", 97, {0x49}, {0xC9}},
        {"kp-del", "NumpadDecimal", 99, {0x53}, {0xD3}},
        {"kp-minus", "NumpadSubtract", 86, {0x4A}, {0xCA}},
        {"kp-star", "NumpadMultiply", 85, {0x37}, {0xB7}},
        // Pause: six bytes when pressed, nothing on release.
        {"pause", "Pause", 72, kPauseMake, {}},
    };
    for (const KeyCase& c : cases) {
        // Names the key in a failure message, since the six checks below read the same for each
        // row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key_bytes(c.name, true), c.make);
        EXPECT_EQ(key_bytes(c.name, false), c.brk);
        EXPECT_EQ(scancode_bytes(c.scancode, true), c.make);
        EXPECT_EQ(scancode_bytes(c.scancode, false), c.brk);
        EXPECT_EQ(dom_bytes(c.dom_code, true), c.make);
        EXPECT_EQ(dom_bytes(c.dom_code, false), c.brk);
    }
}

// Null and empty keys have to come back as unknown rather than be dereferenced or matched. The
// scancodes try both ends of the range, -1 and 100000, as well as 0 and 70, which lies between the
// codes of F12 (69) and Pause (72).
TEST(HostScanCodes, UnknownKeysAreRejected) {
    EXPECT_EQ(key_bytes("nosuchkey", true), kUnknown);
    EXPECT_EQ(key_bytes("", true), kUnknown);
    EXPECT_EQ(key_bytes(nullptr, true), kUnknown);
    EXPECT_EQ(scancode_bytes(0, true), kUnknown);
    EXPECT_EQ(scancode_bytes(70, true), kUnknown);  // PrintScreen belongs to the host
    EXPECT_EQ(scancode_bytes(-1, true), kUnknown);
    EXPECT_EQ(scancode_bytes(100000, true), kUnknown);
    EXPECT_EQ(dom_bytes("PrintScreen", true), kUnknown);  // the host's too
    EXPECT_EQ(dom_bytes("arrowup", true), kUnknown);      // browser codes are exact
    EXPECT_EQ(dom_bytes(nullptr, true), kUnknown);
}

// ---------------------------------------------------------------------------
// Scripts.

std::string write_script(const std::string& name, const std::string& text) {
    std::string path = std::string(MORVIT_BINARY_DIR) + "/tests/host/" + name;
    // The unnamed stream closes at the end of this statement, so the whole text is on disk before
    // the host opens the path. Binary mode keeps the "\r\n" line ends of some scripts unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Starts the headless host on the script at path, from a clean PC.
void start_with_script_file(const std::string& path) {
    // The PC is reset before the host starts, so ticks, display mode and queued keys of an earlier
    // test don't carry over into this one.
    pc_reset();
    setenv("MORVIT_SCRIPT", path.c_str(), 1);
    setenv("MORVIT_VIDEO", "headless", 1);
    char program[] = "morvit";
    char* argv[] = {program, nullptr};
    host_start("morvit", 1, argv);
    // The environment belongs to the whole test process. Left set, this variable would give the
    // script to the later test that starts the host without one.
    unsetenv("MORVIT_SCRIPT");
}

void start_with_script(const std::string& name, const std::string& text) {
    start_with_script_file(write_script(name, text));
}

// A regular expression matching exactly text (and a newline).
std::string exactly(const std::string& text) {
    // A death test searches for its pattern anywhere in the output, so the anchors are what make
    // surplus text before or after the message a failure.
    std::string re = "^";
    for (char c : text) {
        // Characters with a meaning in regular expressions are escaped: the dot in
        // "/nonexistent/morvit.script" becomes "\." and no longer matches any character.
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    return re + "\n$";
}

// A script and the complete line the host must print on refusing it, without the final newline,
// which exactly() adds.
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
        // EXPECT_EXIT runs the statement in a child process, so the host's exit ends the child
        // alone and the loop goes on to the next script.
        EXPECT_EXIT(start_with_script("bad.script", c.text), testing::ExitedWithCode(2), exactly(c.message));
    }
}

TEST(HostScriptDeathTest, MissingScriptEndsWithStatus2) {
    pc_reset();
    // Set in the parent and inherited by the child that EXPECT_EXIT creates. A change made inside
    // the child would not reach the parent, so the parent has to clear the variable itself below.
    setenv("MORVIT_SCRIPT", "/nonexistent/morvit.script", 1);
    char* argv[] = {nullptr};
    EXPECT_EXIT(host_start("morvit", 0, argv), testing::ExitedWithCode(2),
                exactly("morvit: cannot read input script /nonexistent/morvit.script: No such file or directory"));
    unsetenv("MORVIT_SCRIPT");
}

// 16 MiB exactly: 16384 comment lines of 1 KiB.
std::string largest_script() {
    std::string text;
    // Each line is 1023 characters and a newline, 1024 bytes in all; 16384 of them make 16777216
    // bytes. The lines stay far below the 64 KiB line limit, so the script's size alone is tested.
    for (int line = 0; line < 16384; ++line) text += std::string(1023, '#') + "\n";
    return text;
}

// A script is read within bounds, and only from a regular file: a FIFO or a
// device is refused at once instead of waiting for a writer or growing.
TEST(HostScriptDeathTest, OversizedOrIrregularScriptsAreRefused) {
    // Exactly 65536 characters, the longest line accepted. The first case adds one more "#" to go
    // over the limit.
    const std::string longest(64 << 10, '#');
    const std::string fifo = std::string(MORVIT_BINARY_DIR) + "/tests/host/fifo.script";
    // A FIFO left by an interrupted run would make mkfifo fail, because it doesn't replace an
    // existing file.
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
    // The test passes if both starts return: a refused script would end this process with status
    // 2. The 65536 characters don't include the newline, and the last line, "key b", has none at
    // all.
    start_with_script("longest.script", "key a\n" + std::string(64 << 10, '#') + "\nkey b");
    start_with_script("largest.script", largest_script());
}

// Function 0x4F02 of interrupt 0x10 sets a VESA mode, here 0x101 with 640x480 pixels in 256
// colours; 0x004F in ax reports success. A failed ASSERT leaves this helper but not the test that
// called it.
void set_mode_640x480() { ASSERT_EQ(pc_call(0x10, 0x4F02, 0x101).w.ax, 0x004F); }
void flip(uint16_t first_line = 0) { pc_call(0x10, 0x4F07, 0, 0, first_line); }

TEST(HostScriptDeathTest, GroupsRunAtFrameEndsAndIdlePassesThenTheScriptEnds) {
    // A "frames" line with a count above zero ends a group and says how many frames later the next
    // one runs. With "frames 0" the commands after it stay in the same group.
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
    // From this call on the program counts as taking input. The flip after it is the first frame
    // end, where "ticks 1" runs.
    pc_interrupt_point();
    flip();
    EXPECT_EQ(pc_ticks(), 1u);
    // This is the first of the two frames the script waits for, so the clock stands still. The
    // next flip is the second and runs both joined groups: 1 + 10 + 100 = 111.
    pc_idle();  // an idle pass counts as a frame
    EXPECT_EQ(pc_ticks(), 1u);
    flip(480);
    EXPECT_EQ(pc_ticks(), 111u);
    flip();
    EXPECT_EQ(pc_ticks(), 1111u);
    // The script has run out: the program gets 100 more frames or idle passes
    // to act on the last commands, then the next one ends it.
    for (int i = 0; i < 99; ++i) flip();
    // With the 99 flips before it, this idle pass uses up the 100 frames of grace, and the clock
    // shows that no further command ran.
    pc_idle();
    EXPECT_EQ(pc_ticks(), 1111u);
    // The flip happens in a child process, so the parent's count stays at 100 and the idle pass
    // below can be tried from the same state.
    EXPECT_EXIT(flip(), testing::ExitedWithCode(3), exactly("morvit: input script ended"));
    EXPECT_EXIT(pc_idle(), testing::ExitedWithCode(3), exactly("morvit: input script ended"));
}

TEST(HostScriptDeathTest, WithoutAScriptHeadlessEndsOnceItsGraceFramesPass) {
    pc_reset();
    setenv("MORVIT_VIDEO", "headless", 1);
    char* argv[] = {nullptr};
    // The name passed here, not one from argv, has to appear at the front of the final message.
    host_start("keyprobe", 0, argv);
    set_mode_640x480();
    // Without this call the flips would not count as frames, as the test above shows, and the
    // endless loop below would never reach its exit.
    pc_interrupt_point();
    flip();
    EXPECT_EXIT(
        {
            for (;;) flip();
        },
        testing::ExitedWithCode(3), exactly("keyprobe: input script ended"));
}

// Bytes that interrupt 9 read from port 0x60.
Bytes received;
void collect_scan_code() {
    received.push_back(pc_inp(0x60));
    // Setting bit 7 of port 0x61 and then restoring the old value acknowledges the byte to the
    // keyboard. Writing 0x20 to port 0x20 then tells the interrupt controller that the handler is
    // done; until that arrives it holds back further keyboard interrupts.
    uint8_t port_b = pc_inp(0x61);
    pc_outp(0x61, port_b | 0x80);
    pc_outp(0x61, port_b);
    pc_outp(0x20, 0x20);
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
    // The vector is shared by the tests in this file, so bytes from an earlier one have to go
    // first.
    received.clear();
    // DOS function 0x25 installs an interrupt handler, and the low byte, 0x09, selects the
    // keyboard's. The handler is passed as a function pointer in the register block.
    PC_REGS vector = pc_regs(0x2509);
    vector.handler = collect_scan_code;
    pc_call(0x21, vector);
    // Function 0 resets the mouse and answers 0xFFFF when a driver is present. It comes before the
    // first group runs, since a reset afterwards would undo the script's position and buttons.
    ASSERT_EQ(pc_call(0x33, 0x0000).w.ax, 0xFFFF);
    set_mode_640x480();

    pc_idle();
    pc_interrupt_point();
    // In script order: 1E 9E for "key a", E0 48 once for "down up" and twice for "repeat up 2", E0
    // C8 for "up up", the six bytes of Pause, then the raw bytes, where 170 is 0xAA. "KEY Pause"
    // also shows that the case of commands and key names doesn't matter.
    const Bytes expected = {0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0x48, 0xE0, 0x48, 0xE0, 0xC8,
                            0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x2A, 0xAA, 0xE0};
    EXPECT_EQ(received, expected);
    PC_REGS state = pc_call(0x33, 0x0003);
    EXPECT_EQ(state.w.cx, 100);
    EXPECT_EQ(state.w.dx, 50);
    // Bit 0 is the left button and bit 1 the right. The release and the second press wait behind
    // "frames 1", so bx is 1 here and becomes 2 after the flip.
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
    // A flip ends a frame, letting the host queue more of the bytes left over, and the interrupt
    // point lets the handler read them. Four rounds have to be enough for all 5005 bytes.
    for (int frame = 0; frame < 4; ++frame) {
        flip();
        pc_interrupt_point();
    }
    const Bytes after = {0x9E, 0x2A, 0xAA, 0x30, 0xB0};  // up a, the raw bytes, then key b
    // The slices below assume at least 5000 bytes, so a short result must stop the test here. That
    // 30 B0 comes last shows that the second group waited for the leftovers of the first.
    ASSERT_EQ(received.size(), 5000 + after.size());
    EXPECT_EQ(Bytes(received.begin(), received.begin() + 5000), Bytes(5000, 0x1E));
    EXPECT_EQ(Bytes(received.begin() + 5000, received.end()), after);
}

// ---------------------------------------------------------------------------
// Shots.

void set_dac(int index, uint8_t r, uint8_t g, uint8_t b) {
    // One index write is followed by three data writes, which the DAC takes as red, green and blue
    // in that order. Each holds six bits, 0 to 63.
    pc_outp(0x3C8, static_cast<uint8_t>(index));
    pc_outp(0x3C9, r);
    pc_outp(0x3C9, g);
    pc_outp(0x3C9, b);
}

// A PC without host hooks: flips are plain display start changes.
void fresh_pc() {
    pc_reset();
    pc_set_host_hooks(nullptr);
}

std::string shot_path(const char* name) { return std::string(MORVIT_BINARY_DIR) + "/tests/host/" + name; }

TEST(HostShot, IndicesFromTheDisplayStartWithTheDacWidened) {
    fresh_pc();
    set_mode_640x480();
    set_dac(0, 0, 0, 0);
    set_dac(5, 63, 32, 1);
    set_dac(255, 21, 42, 16);
    flip(480);  // the second page is on display
    // Read after the flip, so that start points at the second page. The lambda below uses this
    // copy and would address the wrong page if the display were flipped again.
    PC_DISPLAY display = pc_display();
    ASSERT_EQ(display.width, 640);
    ASSERT_EQ(display.height, 480);
    uint8_t* memory = pc_video_memory();
    auto pixel = [&](int x, int y) -> uint8_t& { return memory[display.start + y * display.bytes_per_line + x]; };
    // The four pixels check the first and last byte of the top row, one in the middle and the very
    // last, so a wrong row length or start would move at least one of them.
    pixel(0, 0) = 5;
    pixel(639, 0) = 255;
    pixel(17, 300) = 7;
    pixel(639, 479) = 5;
    memory[0] = 9;  // the hidden first page stays out of the shot

    std::string path = shot_path("shot.png");
    ASSERT_TRUE(host_write_shot(path.c_str()));
    HOST_PNG_IMAGE picture;
    ASSERT_TRUE(read_png_shot(path.c_str(), &picture));
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    ASSERT_EQ(picture.palette.size(), 256u);
    // The shot stores its rows without gaps, 640 bytes each, whatever bytes_per_line is: pixel
    // (17, 300) is at 300 * 640 + 17 = 192017.
    std::vector<uint8_t> expected(640 * 480, 0);
    expected[0] = 5;
    expected[639] = 255;
    expected[300 * 640 + 17] = 7;
    expected[479 * 640 + 639] = 5;
    EXPECT_EQ(picture.pixels, expected);
    // Palette bytes come in threes, so index 5 starts at 15 and index 255 at 765. The results
    // equal the six bits shifted left by two with their top two bits repeated below: 32 gives 128
    // + 2 = 130, and 16 gives 64 + 1 = 65.
    EXPECT_EQ(palette_byte(picture, 15), 255);   // 63 -> 255
    EXPECT_EQ(palette_byte(picture, 16), 130);   // 32 -> 130
    EXPECT_EQ(palette_byte(picture, 17), 4);     // 1 -> 4
    EXPECT_EQ(palette_byte(picture, 765), 85);   // 21 -> 85
    EXPECT_EQ(palette_byte(picture, 766), 170);  // 42 -> 170
    EXPECT_EQ(palette_byte(picture, 767), 65);   // 16 -> 65

    // The DAC's pixel mask applies to what is displayed, so to the shot.
    pc_outp(0x3C6, 0x0F);
    ASSERT_TRUE(host_write_shot(path.c_str()));
    ASSERT_TRUE(read_png_shot(path.c_str(), &picture));
    // 255 & 0x0F is 15, while 7 fits within the mask and stays as it was.
    EXPECT_EQ(picture.pixels[639], 15);
    EXPECT_EQ(picture.pixels[300 * 640 + 17], 7);
}

// The window's conversion against the shot's picture through the widened
// DAC: random memory, DAC and pixel mask, the last rows past the end of
// video memory, a padded output pitch, and text mode.
TEST(HostPresent, ConvertedFrameIsTheShotsPictureThroughTheDac) {
    std::mt19937 random(14);
    std::vector<uint8_t> memory(PC_VIDEO_MEMORY_SIZE), dac(3 * 256);
    for (uint8_t& b : memory) b = uint8_t(random());
    for (uint8_t& b : dac) b = uint8_t(random());
    // With rows 800 bytes apart, row 470 would start 3 bytes past the end of video memory, so rows
    // 470 to 479 can't be read from it. The odd offset of 3 also keeps the rows from starting on
    // an aligned address.
    PC_DISPLAY display{0x101, 640, 480, 800, PC_VIDEO_MEMORY_SIZE - 800 * 470 + 3, memory.data(), dac.data(), 0x7F};
    host_private::ColourTable table;
    for (int mode : {0x101, 3}) {
        display.mode = mode;
        EXPECT_EQ(host_private::update_colour_table(display, &table), mode == 0x101) << "built once";
        host_private::Frame frame;
        host_private::display_frame(display, &frame);
        // For 640 pixels this is 2572 bytes, 12 more than the pixels need. A conversion that took
        // its rows to be packed would drift by 12 bytes a row and fail from the second row on.
        const int pitch = 4 * frame.width + 12;
        std::vector<uint8_t> out(size_t(pitch) * frame.height);
        host_private::convert_frame(display, table, out.data(), pitch);
        int wrong = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const uint8_t* rgb = &dac[3 * frame.indices[size_t(y) * frame.width + x]];
                // Red belongs in the lowest byte, then green, then blue, with 0xFF on top. On a
                // little-endian processor the bytes in memory are R, G, B, FF.
                const uint32_t expected = 0xFF000000u | uint32_t{host_png_widen(rgb[2])} << 16 |
                                          uint32_t{host_png_widen(rgb[1])} << 8 | host_png_widen(rgb[0]);
                uint32_t got;
                // The output is a byte buffer, so the pixel is copied out instead of being read
                // through a uint32_t pointer, which the aliasing rules don't allow.
                std::memcpy(&got, &out[size_t(y) * pitch + 4 * x], 4);
                wrong += got != expected;
            }
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
    dac[3 * 200] ^= 1;
    EXPECT_TRUE(host_private::update_colour_table(display, &table)) << "a DAC change";
    // The DAC is unchanged since the last call. The wider mask alone makes indices 128 to 255
    // reachable, so the table has to be built again.
    display.pixel_mask = 0xFF;
    EXPECT_TRUE(host_private::update_colour_table(display, &table)) << "a mask change";
}

TEST(HostPresent, ShownBytesTellAChangedPicture) {
    std::vector<uint8_t> memory(PC_VIDEO_MEMORY_SIZE, 0);
    const uint8_t dac[3 * 256] = {};
    PC_DISPLAY display{0x101, 640, 480, 640, 0, memory.data(), dac, 0xFF};
    host_private::ShownBytes shown;
    // Nothing is remembered yet, so even an all-black picture has to count as new. Each call that
    // returns true also stores the picture, which is why a second call without a change returns
    // false.
    EXPECT_TRUE(host_private::remember_shown_bytes(display, &shown)) << "the first picture";
    EXPECT_FALSE(host_private::remember_shown_bytes(display, &shown));
    memory[640 * 479 + 639] = 1;
    EXPECT_TRUE(host_private::remember_shown_bytes(display, &shown));
    EXPECT_FALSE(host_private::remember_shown_bytes(display, &shown));
    // This is byte 307200, the first one after 480 rows of 640. A write to memory that isn't
    // displayed must not cause a new picture.
    memory[640 * 480] = 2;
    EXPECT_FALSE(host_private::remember_shown_bytes(display, &shown)) << "off the display";
    // Only 479 rows fit from here to the end of memory; row 479 would start exactly at the end.
    // The value 3 goes into the first pixel, so the call has to see both the new start and
    // memory's last rows.
    display.start = PC_VIDEO_MEMORY_SIZE - 640 * 479;
    memory[PC_VIDEO_MEMORY_SIZE - 640 * 479] = 3;
    EXPECT_TRUE(host_private::remember_shown_bytes(display, &shown));
    // Clearing the pixel makes the remembered picture black throughout, which the text mode check
    // at the end of the test relies on.
    memory[PC_VIDEO_MEMORY_SIZE - 640 * 479] = 0;
    EXPECT_TRUE(host_private::remember_shown_bytes(display, &shown));
    EXPECT_FALSE(host_private::remember_shown_bytes(display, &shown)) << "the last row reads as 0";
    display.mode = 3;
    EXPECT_FALSE(host_private::remember_shown_bytes(display, &shown)) << "text mode: the same black size";
}

TEST(HostShot, TextModeGivesABlackPicture) {
    // No mode is set after the reset, so the PC is still in text mode. The shot then has a fixed
    // 640x480 size and index 0 everywhere.
    fresh_pc();
    std::string path = shot_path("text.png");
    ASSERT_TRUE(host_write_shot(path.c_str()));
    HOST_PNG_IMAGE picture;
    ASSERT_TRUE(read_png_shot(path.c_str(), &picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_EQ(picture.pixels, std::vector<uint8_t>(640 * 480, 0));
}

TEST(HostShot, ScriptShotIsTakenAtTheFrameEnd) {
    std::string path = shot_path("script-shot.png");
    // A picture left by an earlier run could otherwise be read back and hide a shot that was never
    // taken.
    std::remove(path.c_str());
    start_with_script("shot.script", "shot " + path + "\n");
    set_mode_640x480();
    pc_interrupt_point();
    // Written after the script was loaded but before the frame ends. Finding 42 in the file shows
    // that the shot was taken at the flip and not at the start.
    pc_video_memory()[pc_display().start + 3] = 42;
    flip();
    HOST_PNG_IMAGE picture;
    ASSERT_TRUE(read_png_shot(path.c_str(), &picture));
    EXPECT_EQ(picture.pixels[3], 42);
}

TEST(HostShot, FailuresAreReported) {
    fresh_pc();
    EXPECT_FALSE(host_write_shot("/nonexistent/dir/shot.png"));
    HOST_PNG_IMAGE picture;
    EXPECT_FALSE(read_png_shot("/nonexistent/dir/shot.png", &picture));
    // The file exists and can be opened, so this checks that the reader refuses the contents,
    // unlike the missing path above.
    std::string not_png = write_script("not.png", "plain text, no picture");
    EXPECT_FALSE(read_png_shot(not_png.c_str(), &picture));
}

// The writer without libpng: runs of every length a match can have (and
// longer), single pixels and runs across rows all come back as they were.
TEST(HostShot, PngWithoutLibpngReadsBackByIndex) {
    host_private::Frame frame;
    frame.width = 640;
    frame.height = 80;
    for (int run = 1; static_cast<int>(frame.indices.size()) < frame.width * frame.height; ++run)
        frame.indices.insert(frame.indices.end(), static_cast<size_t>(run % 300), static_cast<uint8_t>(run * 37));
    // The lengths 1 to 299 add up to 44850 pixels and the second round brings the total to 51291,
    // so the last 91 are cut to leave 640 * 80 = 51200. Run 300 has length 0 and adds nothing.
    // Since 37 is odd, neighbouring runs differ in value and don't merge. Deflate matches end at
    // 258 bytes, so the longest runs need more than one.
    frame.indices.resize(static_cast<size_t>(frame.width) * frame.height);
    uint8_t dac[768];
    // The remainder keeps the values within the DAC's six bits, 0 to 63.
    for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i % 64);

    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(host_private::encode_shot(frame, dac, &png, &error)) << error;
    std::string path = shot_path("no-libpng.png");
    // The data contains zero bytes, so it is written by length and not as a string. The temporary
    // stream closes with the statement, before the reader opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    HOST_PNG_IMAGE picture;
    ASSERT_TRUE(read_png_shot(path.c_str(), &picture));
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 80);
    EXPECT_EQ(picture.pixels, frame.indices);
    ASSERT_EQ(picture.palette.size(), 256u);
    // The picture holds widened values while dac holds the raw ones, so both sides are compared
    // after widening. The ASSERT stops at the first wrong byte instead of printing up to 768
    // failures.
    for (int i = 0; i < 768; ++i) ASSERT_EQ(palette_byte(picture, i), host_png_widen(dac[i])) << i;
    // The limit is 17066 bytes. Stored without compression, the pixels alone would take 51200, so
    // a writer that merely wraps them would fail here.
    EXPECT_LT(png.size(), frame.indices.size() / 3);  // the runs are compressed
}

}  // namespace
