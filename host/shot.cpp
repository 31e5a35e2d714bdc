// SPDX-License-Identifier: Zlib
// Shots: the picture on display as an 8-bit indexed PNG whose palette is the
// DAC (widened to 8 bits), so a shot keeps the program's own colour indices.
// Also the reader that tests use to compare shots by index.
#include "host/host.h"
#include "host/host_private.h"
#include "pc/dos_files.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

using host_private::Frame;
using host_private::widen;

constexpr int kNewFilePermission = 0666;  // as fopen creates files, less the umask

struct PngError {
    char text[256] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// libpng reports failures by longjmp: nothing with a destructor lives here.
bool write_png(FILE* file, const Frame& frame, const png_color* palette, PngError* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, on_png_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) png_write_row(png, &frame.indices[static_cast<size_t>(y) * frame.width]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Reads the header, checks it is 8-bit indexed, then the rows and palette.
bool read_png(FILE* file, HOST_PICTURE* picture, PngError* error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, on_png_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || width > 16384 || height > 16384)
        png_error(png, "not an 8-bit indexed PNG");
    png_colorp colors = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colors, &count);
    picture->palette.fill(0);
    picture->palette_size = count;
    for (int i = 0; i < count; ++i) {
        picture->palette[3 * i] = colors[i].red;
        picture->palette[3 * i + 1] = colors[i].green;
        picture->palette[3 * i + 2] = colors[i].blue;
    }
    picture->width = static_cast<int>(width);
    picture->height = static_cast<int>(height);
    picture->indices.resize(static_cast<size_t>(width) * height);
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, &picture->indices[y * width], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Writes frame with palette to path; false with the reason in error, and the
// file at path as it was.
bool write_png_file(const char* path, const Frame& frame, const png_color* palette, std::string* error) {
    PC_SAVE save;
    if (!pc_save_begin(path, kNewFilePermission, &save)) {
        *error = std::strerror(errno);
        return false;
    }
    PngError png_error;
    if (!write_png(save.file, frame, palette, &png_error)) {
        pc_save_abandon(&save);
        *error = png_error.text[0] ? png_error.text : "cannot encode PNG";
        return false;
    }
    if (pc_save_commit(&save) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

// 256 RGB triples of 6-bit DAC values, widened as the screen shows them.
void widen_palette(const uint8_t* dac, png_color* palette) {
    for (int i = 0; i < 256; ++i) palette[i] = {widen(dac[3 * i]), widen(dac[3 * i + 1]), widen(dac[3 * i + 2])};
}

}  // namespace

bool host_private::shot_write(const char* path, std::string* error) {
    PC_DISPLAY display = pc_display();
    Frame frame;
    display_frame(display, &frame);
    png_color palette[256];
    widen_palette(display.dac, palette);
    return write_png_file(path, frame, palette, error);
}

bool host_write_png(const char* path, const uint8_t* indices, int width, int height, const uint8_t* dac) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.indices.assign(indices, indices + static_cast<size_t>(width) * height);
    png_color palette[256];
    widen_palette(dac, palette);
    std::string error;
    if (write_png_file(path, frame, palette, &error)) return true;
    std::fprintf(stderr, "host_write_png: %s: %s\n", path, error.c_str());
    return false;
}

bool host_write_shot(const char* path) {
    std::string error;
    return host_private::shot_write(path, &error);
}

bool host_read_png(const char* path, HOST_PICTURE* picture) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "host_read_png: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    PngError error;
    bool read = read_png(file, picture, &error);
    std::fclose(file);
    if (!read) std::fprintf(stderr, "host_read_png: %s: %s\n", path, error.text[0] ? error.text : "cannot decode PNG");
    return read;
}
