// SPDX-License-Identifier: Zlib
// Shots: the picture on display as an 8-bit indexed PNG whose palette is the
// DAC (widened to 8 bits), so a shot keeps the program's own colour indices.
// A save never loses the file it replaces.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/host_private.h"
#include "pc/dos_files.h"

namespace {

using host_private::Frame;

constexpr int kNewFilePermission = 0666;  // as fopen creates files, less the umask

// Writes frame with the DAC dac to path; false with the reason in error, and
// the file at path as it was.
bool write_png_file(const char* path, const Frame& frame, const uint8_t* dac, std::string* error) {
    std::vector<uint8_t> png;
    if (!host_private::encode_shot(frame, dac, &png, error)) return false;
    PC_SAVE save;
    if (!pc_save_begin(path, kNewFilePermission, &save)) {
        *error = std::strerror(errno);
        return false;
    }
    if (std::fwrite(png.data(), 1, png.size(), save.file) != png.size()) {
        *error = std::strerror(errno);
        pc_save_abandon(&save);
        return false;
    }
    if (pc_save_commit(&save) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool host_private::shot_write(const char* path, std::string* error) {
    PC_DISPLAY display = pc_display();
    Frame frame;
    display_frame(display, &frame);
    return write_png_file(path, frame, display.dac, error);
}

bool host_write_png(const char* path, const uint8_t* indices, int width, int height, const uint8_t* dac) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.indices.assign(indices, indices + static_cast<size_t>(width) * height);
    std::string error;
    if (write_png_file(path, frame, dac, &error)) return true;
    std::fprintf(stderr, "host_write_png: %s: %s\n", path, error.c_str());
    return false;
}

bool host_write_shot(const char* path) {
    std::string error;
    return host_private::shot_write(path, &error);
}
