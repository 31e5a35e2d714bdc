// SPDX-License-Identifier: Zlib
// The video BIOS: VBE controller and mode information, mode sets, the bank
// window over linear video memory, scan line length and display start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/pc/pc_fixture.h"

namespace {

std::vector<int> modes_seen;
// Frame ends and key interrupts share one log, so that a test can check their order.
std::vector<std::string> host_log;
void on_mode(int mode) { modes_seen.push_back(mode); }
void on_frame() { host_log.push_back("frame"); }
// Reading the byte and ending the interrupt lets a following byte in; a handler that did neither
// would block the queue.
void on_key_interrupt() {
    host_log.push_back("irq");
    pc_inp(PC_PORT_KEYBOARD_DATA);
    pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
}

// Each test runs on a reset machine with a frame hook and a mode hook but no idle hook. The mode
// hook is set after the reset and the log cleared, so the recorded modes are the test's own.
class Video : public ::testing::Test {
protected:
    void SetUp() override {
        pc_reset();
        modes_seen.clear();
        host_log.clear();
        static const PC_HOST_HOOKS hooks{on_frame, nullptr, on_mode};
        pc_set_host_hooks(&hooks);
    }
    void TearDown() override {
        pc_set_host_hooks(nullptr);
        // The observer's user pointer names a local variable of the test that set it, so it must
        // not stay installed for the next test.
        pc_set_bank_observer(nullptr, nullptr);
    }
};

TEST_F(Video, ControllerInformation) {
    uint8_t info[512];
    // 0x004F is the VBE success answer: AL 4Fh for a supported function, AH 0 for no error. The
    // "VBE2" head in the buffer asks for the 512-byte form.
    ASSERT_EQ(vbe_buffer(0x4F00, 0, info, sizeof info, "VBE2"), 0x004F);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info), 4), "VESA");
    EXPECT_EQ(word_at(info + 4), 0x0200);
    EXPECT_EQ(word_at(info + 0x12), 64);  // 64 KiB blocks: 4 MiB
    EXPECT_STREQ(reinterpret_cast<const char*>(pc_linear(far_to_linear(dword_at(info + 6)))), "morvit emulated SVGA");
    std::vector<uint16_t> list;
    // The mode list is reached through a real-mode far pointer in the block and ends with 0xFFFF.
    for (uint32_t a = far_to_linear(dword_at(info + 0x0E)); word_at(pc_linear(a)) != 0xFFFF; a += 2)
        list.push_back(word_at(pc_linear(a)));
    EXPECT_EQ(list, (std::vector<uint16_t>{0x100, 0x101, 0x103, 0x105}));
    EXPECT_EQ(info[0x100], 0);  // the OEM area is cleared for a VBE 2.0 request
}

// vbe_buffer fills the buffer with 0xCC beforehand, so a byte that still reads 0xCC was not
// written. Byte 0xFF is cleared and byte 0x100 untouched, so the function kept to 256 bytes.
TEST_F(Video, ControllerInformationWithoutVbe2HeadFillsOnly256Bytes) {
    uint8_t info[512];
    ASSERT_EQ(vbe_buffer(0x4F00, 0, info, sizeof info), 0x004F);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info), 4), "VESA");
    EXPECT_EQ(info[0xFF], 0);
    EXPECT_EQ(info[0x100], 0xCC);
}

TEST_F(Video, ModeInformation) {
    struct Case {
        uint16_t mode, width, height;
    };
    for (const Case c : {Case{0x100, 640, 400}, Case{0x101, 640, 480}, Case{0x103, 800, 600}, Case{0x105, 1024, 768}}) {
        uint8_t info[256];
        ASSERT_EQ(vbe_buffer(0x4F01, c.mode, info, sizeof info), 0x004F) << c.mode;
        EXPECT_EQ(word_at(info + 0x00) & 0x1B, 0x1B);  // supported colour graphics
        EXPECT_EQ(info[2], 7) << "window A readable and writable";
        EXPECT_EQ(info[3], 0) << "no window B";
        // Bank granularity and window size, both in KiB. As they are equal, bank n starts at n *
        // 0x10000 and banks do not overlap.
        EXPECT_EQ(word_at(info + 4), 64);
        EXPECT_EQ(word_at(info + 6), 64);
        EXPECT_EQ(word_at(info + 8), 0xA000);
        EXPECT_EQ(word_at(info + 0x0A), 0);
        EXPECT_EQ(word_at(info + 0x10), c.width);
        EXPECT_EQ(word_at(info + 0x12), c.width);
        EXPECT_EQ(word_at(info + 0x14), c.height);
        EXPECT_EQ(info[0x19], 8);
        EXPECT_EQ(info[0x1B], 4) << "packed pixel";
        // The field holds the number of whole images that fit in 4 MiB, less one. For 640 x 400
        // that is 4194304 / 256000 = 16, stored as 15; for 1024 x 768 it is 5, stored as 4.
        EXPECT_EQ(info[0x1D] + 1, int((4u << 20) / (c.width * c.height)));
    }
    uint8_t info[256];
    // A mode that is not in the controller's list fails with AH 1.
    EXPECT_EQ(vbe_buffer(0x4F01, 0x102, info, sizeof info), 0x014F);
}

TEST_F(Video, BufferOutsideConventionalMemoryFails) {
    // Mode 0x101 is a valid one, so only the buffer address can make the call fail: 0xFFFF0 +
    // 0xFF00 = 0x10FEF0.
    PC_REGS in = pc_regs(0x4F01, 0, 0x101);
    PC_SREGS s{};
    s.es = 0xFFFF;
    in.x.edi = 0xFF00;  // 0x10FEF0: past 1 MiB
    PC_REGS out;
    pc_int386x(0x10, &in, &out, &s);
    EXPECT_EQ(out.w.ax, 0x014F);
}

TEST_F(Video, SetModeClearsMemoryUnlessAskedAndTellsTheHost) {
    pc_video_memory()[1000] = 9;
    pc_video_memory()[(4u << 20) - 1] = 9;
    // Bit 15 of the mode number asks for memory to be kept, so the byte set above survives. The
    // same mode without the bit then clears it, up to the last byte of the 4 MiB.
    EXPECT_EQ(pc_call(0x10, 0x4F02, 0x8101).w.ax, 0x004F);
    EXPECT_EQ(pc_video_memory()[1000], 9);
    EXPECT_EQ(pc_call(0x10, 0x4F02, 0x0101).w.ax, 0x004F);
    EXPECT_EQ(pc_video_memory()[1000], 0);
    EXPECT_EQ(pc_video_memory()[(4u << 20) - 1], 0);
    EXPECT_EQ(pc_call(0x10, 0x4F03).w.bx, 0x101);
    const PC_DISPLAY d = pc_display();
    EXPECT_EQ(d.mode, 0x101);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    EXPECT_EQ(d.bytes_per_line, 640u);
    EXPECT_EQ(d.start, 0u);
    EXPECT_EQ(d.memory, pc_video_memory());

    EXPECT_EQ(pc_call(0x10, 0x4F02, 0x0107).w.ax, 0x014F) << "no such mode";
    // Bit 14 asks for a linear frame buffer, which is refused even for a mode that exists.
    EXPECT_EQ(pc_call(0x10, 0x4F02, 0x4101).w.ax, 0x014F) << "no linear frame buffer";
    pc_call(0x10, 0x0003);
    EXPECT_EQ(pc_display().mode, 3);
    // In text mode the display has no pixel size; the host can tell by the width of 0.
    EXPECT_EQ(pc_display().width, 0);
    EXPECT_EQ(pc_call(0x10, 0x4F03).w.bx, 3);
    EXPECT_EQ(pc_call(0x10, 0x0F00).h.al, 3);
    // The host hears of the mode without its keep-memory bit, and hears nothing of the two refused
    // sets.
    EXPECT_EQ(modes_seen, (std::vector<int>{0x101, 0x101, 3}));
}

TEST_F(Video, WindowShowsTheSelectedBank) {
    struct Selection {
        int window, bank;
    };
    std::vector<Selection> selections;
    // The observer is a plain function with a user pointer, through which the lambda reaches the
    // vector.
    pc_set_bank_observer(
        [](int w, int b, void* u) {
            static_cast<std::vector<Selection>*>(u)->push_back({w, b});
        },
        &selections);
    pc_call(0x10, 0x4F02, 0x101);
    // Fetched once, before any bank is chosen: the same pointer must show each bank selected
    // later.
    uint8_t* window = pc_linear(PC_WINDOW_A_ADDRESS);
    uint8_t* video = pc_video_memory();
    for (int bank : {0, 1, 5, 63}) {
        ASSERT_EQ(pc_call(0x10, 0x4F05, 0, 0, uint32_t(bank)).w.ax, 0x004F);
        window[0x1234] = uint8_t(bank + 1);
        // Checked in both directions: a write through the window shows up in video memory and the
        // other way round. For bank 5 the byte lies at 5 * 0x10000 + 0x1234.
        EXPECT_EQ(video[bank * 0x10000 + 0x1234], bank + 1);
        video[bank * 0x10000 + 0xFFFF] = uint8_t(bank + 100);
        EXPECT_EQ(window[0xFFFF], bank + 100);
        // BH 1 asks for the current bank, returned in DX.
        EXPECT_EQ(pc_call(0x10, 0x4F05, 0x0100).w.dx, bank);
    }
    // Four for the four banks of the loop: the mode set was made with the observer installed and
    // reported no selection.
    ASSERT_EQ(selections.size(), 4u);
    EXPECT_EQ(selections[2].window, 0);
    EXPECT_EQ(selections[2].bank, 5);

    // 4 MiB is 64 banks of 64 KiB, so 63 is the last one.
    EXPECT_EQ(pc_call(0x10, 0x4F05, 0, 0, 64).w.ax, 0x014F) << "past video memory";
    EXPECT_EQ(pc_call(0x10, 0x4F05, 1, 0, 2).w.ax, 0x014F) << "no window B";
    EXPECT_EQ(pc_call(0x10, 0x4F05, 0x0100).w.dx, 63);
    EXPECT_EQ(selections.size(), 4u) << "failed selections are not reported";
    // Memory around the window stays ordinary memory.
    pc_linear(PC_WINDOW_A_ADDRESS - 1)[0] = 7;
    pc_linear(PC_WINDOW_A_ADDRESS + PC_WINDOW_SIZE)[0] = 8;
    // With bank 63 shown, a window reaching one byte too low would have put the 7 here, at the end
    // of bank 62.
    EXPECT_EQ(video[63 * 0x10000 - 1], 0);
    EXPECT_EQ(pc_linear(PC_WINDOW_A_ADDRESS - 1)[0], 7);
}

// The walker writes through the linear view and its selections leave the
// window's mapping behind: the window must still show the selected bank to
// whoever asks pc_linear for it, and a program's own selection must still
// move a window pointer it holds.
TEST_F(Video, WalkerSelectionsKeepTheWindowCoherent) {
    int selections = 0;
    pc_set_bank_observer([](int, int, void* u) { ++*static_cast<int*>(u); }, &selections);
    pc_call(0x10, 0x4F02, 0x101);
    const auto select = [](int bank) { pc_call(0x10, 0x4F05, 0, 0, uint32_t(bank)); };
    const auto write = [](uint8_t value) {
        // first is the position within the whole span of the piece's first byte, so the values run
        // on across a bank boundary.
        return [value](uint8_t* d, int first, int n) {
            for (int k = 0; k < n; ++k) d[k] = uint8_t(value + first + k);
        };
    };
    PC_BANK_WINDOW walk{nullptr, -1};
    // Four bytes starting two before bank 3: 10 and 11 go to the end of bank 2, 12 and 13 to the
    // start of bank 3. That takes two selections.
    pc_walk_banked_span(walk, PC_WINDOW_SIZE, 3 * 0x10000 - 2, 4, select, write(10));
    EXPECT_EQ(selections, 2);
    EXPECT_EQ(pc_call(0x10, 0x4F05, 0x0100).w.dx, 3);
    uint8_t* video = pc_video_memory();
    EXPECT_EQ(video[3 * 0x10000 - 2], 10);
    EXPECT_EQ(video[3 * 0x10000 + 1], 13);
    EXPECT_EQ(pc_linear(PC_WINDOW_A_ADDRESS)[1], 13) << "the window shows the walker's last bank";

    pc_linear(PC_WINDOW_A_ADDRESS)[2] = 77;
    EXPECT_EQ(video[3 * 0x10000 + 2], 77) << "a write through the window lands in the selected bank";
    pc_walk_banked_span(walk, PC_WINDOW_SIZE, 5 * 0x10000 + 7, 1, select, write(20));
    EXPECT_EQ(pc_linear(PC_WINDOW_A_ADDRESS)[7], 20);
    pc_linear(PC_WINDOW_A_ADDRESS)[8] = 21;
    uint8_t read = 0;
    // The walker is still on bank 5 from the write before, so this span makes no selection.
    pc_walk_banked_span(walk, PC_WINDOW_SIZE, 5 * 0x10000 + 8, 1, select, [&](uint8_t* d, int, int) { read = d[0]; });
    EXPECT_EQ(read, 21) << "the walker reads what the window wrote";

    // Taken while bank 5 is selected and kept while the walker moves on to bank 9.
    uint8_t* window = pc_linear(PC_WINDOW_A_ADDRESS);
    pc_walk_banked_span(walk, PC_WINDOW_SIZE, 9 * 0x10000, 1, select, write(30));
    select(5);
    window[9] = 40;
    EXPECT_EQ(video[5 * 0x10000 + 9], 40) << "a program's own selection moves a held window pointer";
    select(9);
    window[1] = 41;
    EXPECT_EQ(video[9 * 0x10000 + 1], 41);
    EXPECT_EQ(window[0], 30);
    // Two for the first span, one each for banks 5 and 9, and two made by the program itself.
    EXPECT_EQ(selections, 6);
}

// Two effects of the reset are told apart: the byte written in bank 3 is gone from video memory,
// and the window shows a byte put at the start of video memory.
TEST_F(Video, ResetClearsVideoMemoryAndReturnsTheWindowToBankZero) {
    pc_call(0x10, 0x4F02, 0x101);
    pc_call(0x10, 0x4F05, 0, 0, 3);
    pc_linear(PC_WINDOW_A_ADDRESS)[0] = 5;
    pc_reset();
    EXPECT_EQ(pc_video_memory()[3 * 0x10000], 0);
    pc_video_memory()[7] = 1;
    EXPECT_EQ(pc_linear(PC_WINDOW_A_ADDRESS)[7], 1);
}

// Both processes have the window on bank 2. The child must see the byte written before the fork,
// and its two views must agree, while nothing it writes may reach the parent.
TEST_F(Video, ForkedChildHasItsOwnVideoMemory) {
    pc_call(0x10, 0x4F05, 0, 0, 2);
    pc_video_memory()[2 * 0x10000 + 5] = 1;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Kept as flags, because a failed expectation in the child would not reach the parent's
        // result; the exit status carries them.
        const bool window_ok = pc_linear(PC_WINDOW_A_ADDRESS)[5] == 1;
        pc_linear(PC_WINDOW_A_ADDRESS)[5] = 2;
        const bool coherent = pc_video_memory()[2 * 0x10000 + 5] == 2;
        pc_video_memory()[0] = 3;
        // _exit leaves at once, without running the rest of the test program or its exit handlers
        // a second time.
        _exit(window_ok && coherent ? 0 : 1);
    }
    int status = 0;
    // The parent looks at its own memory only after the child has ended, when all the child's
    // writes have been made.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's views agree";
    EXPECT_EQ(pc_linear(PC_WINDOW_A_ADDRESS)[5], 1);
    EXPECT_EQ(pc_video_memory()[0], 0);
}

TEST_F(Video, ScanLineLength) {
    EXPECT_EQ(pc_call(0x10, 0x4F06, 1).w.ax, 0x034F) << "invalid in text mode";
    pc_call(0x10, 0x4F02, 0x101);
    PC_REGS r = pc_call(0x10, 0x4F06, 1);
    EXPECT_EQ(r.w.ax, 0x004F);
    EXPECT_EQ(r.w.bx, 640);
    EXPECT_EQ(r.w.cx, 640);
    // 4194304 / 640 = 6553 whole lines.
    EXPECT_EQ(r.w.dx, (4 << 20) / 640);
    r = pc_call(0x10, 0x4F06, 0, 1024);
    EXPECT_EQ(r.w.bx, 1024);
    EXPECT_EQ(r.w.dx, 4096);
    EXPECT_EQ(pc_display().bytes_per_line, 1024u);
    EXPECT_EQ(pc_call(0x10, 0x4F06, 0, 600).w.ax, 0x024F) << "shorter than the mode's width";
    // 20000 * 480 = 9600000 bytes, more than the 4194304 there are.
    EXPECT_EQ(pc_call(0x10, 0x4F06, 0, 20000).w.ax, 0x024F) << "480 lines do not fit";
    // The two refused lengths left the earlier 1024 in force.
    EXPECT_EQ(pc_call(0x10, 0x4F06, 1).w.bx, 1024);
}

TEST_F(Video, DisplayStartEndsAFrameThenDeliversInterrupts) {
    pc_call(0x10, 0x4F02, 0x101);
    PC_REGS in = pc_regs(0x2509);
    in.handler = on_key_interrupt;
    pc_int386(0x21, &in, &in);
    const uint8_t byte = 0x1E;
    // The byte waits in the queue: nothing delivers it before the display start call.
    pc_keyboard_send(&byte, 1);

    EXPECT_EQ(pc_call(0x10, 0x4F07, 0, 0, 512).w.ax, 0x004F);
    EXPECT_EQ(host_log, (std::vector<std::string>{"frame", "irq"}));
    EXPECT_EQ(pc_display().start, 512u * 640);
    PC_REGS r = pc_call(0x10, 0x4F07, 1);
    EXPECT_EQ(r.w.cx, 0);
    EXPECT_EQ(r.w.dx, 512);
    // BL 0x80 sets the start too, and ends a frame like BL 0: this is the third entry in the log.
    pc_call(0x10, 0x4F07, 0x80, 17, 3);
    EXPECT_EQ(pc_display().start, 3u * 640 + 17);
    EXPECT_EQ(pc_call(0x10, 0x4F07, 0, 640, 0).w.ax, 0x014F) << "first pixel beyond the line";
    // 6554 * 640 = 4194560, just past the 4194304 bytes of video memory.
    EXPECT_EQ(pc_call(0x10, 0x4F07, 0, 0, 6554).w.ax, 0x014F) << "beyond video memory";
    EXPECT_EQ(host_log.size(), 3u) << "failed calls end no frame";
    pc_call(0x10, 0x0003);
    EXPECT_EQ(pc_call(0x10, 0x4F07, 0, 0, 0).w.ax, 0x034F);
}

TEST_F(Video, ModeSetLoadsTheDefaultPalette) {
    pc_outp(PC_PORT_DAC_WRITE_INDEX, 1);
    // Three writes turn entry 1 white, so a blue of 42 afterwards can come only from the mode set.
    for (int i = 0; i < 3; ++i) pc_outp(PC_PORT_DAC_DATA, 63);
    pc_call(0x10, 0x4F02, 0x101);
    EXPECT_EQ(pc_display().dac[3 + 2], 42);  // entry 1 is blue again
}

}  // namespace
