// SPDX-License-Identifier: Zlib
// What the host's tests share: scripts written to the build folder and the
// headless host started on them, the PC's display set and flipped, and the
// scan codes its interrupt 9 reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Writes text to name in the tests' build folder; returns its path.
std::string write_script(const std::string& name, const std::string& text);
// Starts the headless host on the script at path, from a clean PC.
void start_with_script_file(const std::string& path);
void start_with_script(const std::string& name, const std::string& text);
// A regular expression matching exactly text (and a newline).
std::string exactly(const std::string& text);

void set_mode_640x480();
void flip(uint16_t first_line = 0);

// Bytes that interrupt 9 read from port 0x60, with collect_scan_code as its
// handler.
extern Bytes received;
void collect_scan_code();

void set_dac(int index, uint8_t r, uint8_t g, uint8_t b);
// A PC without host hooks: flips are plain display start changes.
void fresh_pc();
// A file name in the tests' build folder.
std::string shot_path(const char* name);
