// SPDX-License-Identifier: Zlib
// The input script on arbitrary text: read and checked as MORVIT_SCRIPT is,
// then replayed for 400 frames into a keyboard handler and the mouse driver,
// with the keys that do not fit held back and sent later. Scripts that write
// shots are only read, so the fuzzer writes no files of its choosing.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_private.h"
#include "pc/pc.h"

namespace {

constexpr int kReplayFrames = 400;

// Interrupt 9 as a program writes it: read the byte, acknowledge it, end the interrupt.
void take_scan_code() {
    pc_inp(PC_PORT_KEYBOARD_DATA);
    const uint8_t port_b = pc_inp(PC_PORT_KEYBOARD_PORT_B);
    pc_outp(PC_PORT_KEYBOARD_PORT_B, port_b | 0x80);
    pc_outp(PC_PORT_KEYBOARD_PORT_B, port_b);
    pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
}

void start_pc() {
    pc_reset();
    pc_set_host_hooks(nullptr);
    PC_REGS vector = pc_regs(0x2509);
    vector.handler = take_scan_code;
    pc_call(0x21, vector);
    pc_call(0x33, 0x0000);         // mouse reset
    pc_call(0x10, 0x4F02, 0x101);  // 640 x 480 x 256
    pc_interrupt_point();          // the program takes input: the script may start
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (start_pc(), true);
    (void)ready;
    std::string error;
    host_private::keyboard_clear();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!host_private::script_read_text(text, &error) || host_private::script_writes_shots()) return 0;
    for (int frame = 0; frame < kReplayFrames; ++frame) {
        host_private::keyboard_flush();
        host_private::script_service(false);
        pc_interrupt_point();
    }
    return 0;
}
