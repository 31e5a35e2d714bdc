// SPDX-License-Identifier: Zlib
// keyprobe: shows what a program on this PC receives from the keyboard and
// the mouse. It opens the display in 640x480x256, installs its own
// interrupt 9 handler and a mouse driver callback, and prints each scan-code
// byte ("scan 0x1e") and mouse event as it arrives, until Escape.
#include "host/host.h"
#include "morvit_version.h"
#include "pc/pc.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t kVbe640x480x256 = 0x101;
constexpr uint8_t kEscapeMake = 0x01;

std::atomic<bool> done{false};

// Interrupt 9: one byte from the keyboard controller, acknowledged.
void keyboard_handler() {
    uint8_t byte = pc_inp(PC_PORT_KEYBOARD_DATA);
    std::printf("scan 0x%02x\n", byte);
    if (byte == kEscapeMake) done = true;
    uint8_t port_b = pc_inp(PC_PORT_KEYBOARD_PORT_B);
    pc_outp(PC_PORT_KEYBOARD_PORT_B, port_b | 0x80);
    pc_outp(PC_PORT_KEYBOARD_PORT_B, port_b);
    pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
}

void mouse_callback(const PC_REGS* regs) {
    std::printf("mouse events 0x%02x buttons %u x %u y %u\n", regs->w.ax, regs->w.bx, regs->w.cx, regs->w.dx);
}

void quit() { done = true; }

// A frame so the picture is not empty: a palette ramp in bands.
void draw_test_picture() {
    PC_DISPLAY display = pc_display();
    uint8_t* memory = pc_video_memory();
    for (int y = 0; y < display.height; ++y)
        for (int x = 0; x < display.width; ++x)
            memory[display.start + static_cast<uint32_t>(y) * display.bytes_per_line + x] =
                static_cast<uint8_t>((x / 40 + y / 30 * 16) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("keyprobe %s\n", MORVIT_VERSION);
        return 0;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    host_start("keyprobe", argc, argv);
    host_set_quit_hook(quit);

    if (pc_call(0x10, 0x4F02, kVbe640x480x256).w.ax != 0x004F) {
        std::fprintf(stderr, "keyprobe: cannot set 640x480x256\n");
        return 1;
    }
    draw_test_picture();
    pc_call(0x10, 0x4F07);  // display start 0: the first frame

    PC_IntHandler previous = pc_call(0x21, 0x3509).handler;
    PC_REGS vector = pc_regs(0x2509);
    vector.handler = keyboard_handler;
    pc_call(0x21, vector);

    bool mouse = pc_call(0x33, 0x0000).w.ax == 0xFFFF;
    if (mouse) {
        PC_REGS events = pc_regs(0x000C, 0, 0x7F);  // every movement and button change
        events.callback = mouse_callback;
        pc_call(0x33, events);
    }
    std::fprintf(stderr, "keyprobe: ready, Escape ends%s\n", mouse ? "" : " (no mouse driver)");

    while (!done) pc_idle();

    if (mouse) pc_call(0x33, 0x0000);
    vector.handler = previous;
    pc_call(0x21, vector);
    pc_call(0x10, 0x0003);
    return 0;
}
