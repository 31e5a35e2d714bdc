// SPDX-License-Identifier: Zlib
// PCX files into memory: the kit decodes the file into a virtual buffer that
// lies over a newly allocated block. Every failure ends the program.
#undef NDEBUG
#include <cassert>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cutil/fgmisc/fgmisc.h"
#include "kit/kit.h"

namespace {

// Prints a loader's message on standard output and ends the program.
[[noreturn]] __attribute__((format(printf, 1, 2))) void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::exit(1);
}

// Reads the file's PCX header and gives the image's size; a header that
// cannot be read ends the program with the loader's message.
void read_size(const char* loader, const char* filename, int* width, int* height) {
    uint8_t header[128];
    const int r = kit_read_pcx_header(filename, header);
    if (r == -1) fail("%s: Error loading pcxfile %s : file not found\n", loader, filename);
    if (r == -2) fail("%s: Error loading pcxfile %s : file not in pcx format\n", loader, filename);
    if (r != 0) fail("%s: Unknown error from fg_pcxhead\n", loader);
    int xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    kit_get_pcx_extent(header, &xmin, &xmax, &ymin, &ymax);
    *width = xmax - xmin + 1;
    *height = ymax - ymin + 1;
}

// Allocates the image and has the kit decode the file into it through a
// virtual buffer (loading the palette too when asked); a failure ends the
// program with the loader's message.
unsigned char* decode(const char* loader, const char* filename, int width, int height, int palette) {
    auto* image = static_cast<unsigned char*>(std::malloc(size_t(width) * size_t(height)));
    if (!image) fail("%s: Error allocating memory for image %s\n", loader, filename);
    const int handle = kit_define_virtual_buffer(image, width, height);
    assert(handle != -1);
    kit_open_virtual_buffer(handle);
    kit_move_to(0, 0);
    const int r = kit_show_pcx(filename, palette ? 2 : 3);
    kit_close_virtual_buffer();
    kit_release_virtual_buffer(handle);
    if (r == 1) fail("%s: file %s not found\n", loader, filename);
    if (r == 2) fail("%s: file %s is not a pcx file\n", loader, filename);
    return image;
}

}  // namespace

unsigned char* fgloadpcxanysize(const char* filename, int* width, int* height, int palette) {
    constexpr const char* kLoader = "fgloadpcxanysize";
    int w = 0, h = 0;
    read_size(kLoader, filename, &w, &h);
    *width = w;
    *height = h;
    return decode(kLoader, filename, w, h, palette);
}

unsigned char* fgloadpcxassertsize(const char* filename, int width, int height, int palette) {
    constexpr const char* kLoader = "fgloadpcxassertsize";
    int w = 0, h = 0;
    read_size(kLoader, filename, &w, &h);
    if (w != width || h != height)
        fail("%s: PCX file %s had dimension %dx%d but expected %dx%d\n", kLoader, filename, w, h, width, height);
    return decode(kLoader, filename, width, height, palette);
}
