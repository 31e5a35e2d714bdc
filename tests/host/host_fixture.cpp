// SPDX-License-Identifier: Zlib
#include "tests/host/host_fixture.h"

#include "host/host.h"
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

// The stream is a temporary, destroyed at the end of its statement, so the text is flushed and the
// file closed before a caller hands the path to the host.
std::string write_script(const std::string& name, const std::string& text) {
    std::string path = std::string(MORVIT_BINARY_DIR) + "/tests/host/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The variables must be set before host_start. The script variable is removed afterwards so that a
// later start in this process doesn't replay it; the video setting stays.
void start_with_script_file(const std::string& path) {
    pc_reset();
    setenv("MORVIT_SCRIPT", path.c_str(), 1);
    setenv("MORVIT_VIDEO", "headless", 1);
    char program[] = "morvit";
    char* argv[] = {program, nullptr};
    host_start("morvit", 1, argv);
    unsetenv("MORVIT_SCRIPT");
}

void start_with_script(const std::string& name, const std::string& text) {
    start_with_script_file(write_script(name, text));
}

// Each special character gets a backslash, so "a.b" becomes "^a\.b\n$" and its dot matches nothing
// but a dot.
std::string exactly(const std::string& text) {
    std::string re = "^";
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    return re + "\n$";
}

void set_mode_640x480() { ASSERT_EQ(pc_call(0x10, 0x4F02, 0x101).w.ax, 0x004F); }
void flip(uint16_t first_line) { pc_call(0x10, 0x4F07, 0, 0, first_line); }

Bytes received;
// Pulsing bit 7 of port B acknowledges the byte, and the end-of-interrupt command lets the PIC
// deliver the next one.
void collect_scan_code() {
    received.push_back(pc_inp(PC_PORT_KEYBOARD_DATA));
    uint8_t port_b = pc_inp(PC_PORT_KEYBOARD_PORT_B);
    pc_outp(PC_PORT_KEYBOARD_PORT_B, port_b | 0x80);
    pc_outp(PC_PORT_KEYBOARD_PORT_B, port_b);
    pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
}

void set_dac(int index, uint8_t r, uint8_t g, uint8_t b) {
    pc_outp(PC_PORT_DAC_WRITE_INDEX, static_cast<uint8_t>(index));
    pc_outp(PC_PORT_DAC_DATA, r);
    pc_outp(PC_PORT_DAC_DATA, g);
    pc_outp(PC_PORT_DAC_DATA, b);
}

void fresh_pc() {
    pc_reset();
    pc_set_host_hooks(nullptr);
}

std::string shot_path(const char* name) { return std::string(MORVIT_BINARY_DIR) + "/tests/host/" + name; }
