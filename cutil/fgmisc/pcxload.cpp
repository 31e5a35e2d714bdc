// SPDX-License-Identifier: Zlib
// PCX files into memory: the kit decodes the file (named, or its bytes in
// memory) into a virtual buffer that lies over a newly allocated block. Every
// failure ends the program.
#undef NDEBUG
#include <cassert>
#include <cerrno>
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

// Where a loader reads: the named file, or the file's bytes in memory (name
// then stands for it in the messages).
struct Source {
    const char* name;
    bool in_memory;
    const uint8_t* bytes;
    size_t size;
};

Source file_source(const char* filename) { return {filename, false, nullptr, 0}; }

int read_header(const Source& source, uint8_t* header) {
    return source.in_memory ? kit_read_pcx_header_memory(source.bytes, source.size, header)
                            : kit_read_pcx_header(source.name, header);
}

int show(const Source& source, int flags) {
    return source.in_memory ? kit_show_pcx_memory(source.bytes, source.size, flags) : kit_show_pcx(source.name, flags);
}

// Reads the file's PCX header and gives the image's size; a header that
// cannot be read ends the program with the loader's message.
void read_size(const char* loader, const Source& source, int* width, int* height) {
    const char* filename = source.name;
    uint8_t header[128];
    errno = 0;  // EFBIG after the call: the kit refused a file over its size bound
    const int r = read_header(source, header);
    if (r == -1) fail("%s: Error loading pcxfile %s : file not found\n", loader, filename);
    if (r == -2 && errno == EFBIG) fail("%s: Error loading pcxfile %s : file too large\n", loader, filename);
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
unsigned char* decode(const char* loader, const Source& source, int width, int height, int palette) {
    const char* filename = source.name;
    auto* image = static_cast<unsigned char*>(std::malloc(size_t(width) * size_t(height)));
    if (!image) fail("%s: Error allocating memory for image %s\n", loader, filename);
    const int handle = kit_define_virtual_buffer(image, width, height);
    assert(handle != -1);
    kit_open_virtual_buffer(handle);
    kit_move_to(0, 0);
    const int r = show(source, palette ? 2 : 3);
    kit_close_virtual_buffer();
    kit_release_virtual_buffer(handle);
    if (r == 1) fail("%s: file %s not found\n", loader, filename);
    if (r == 2) fail("%s: file %s is not a pcx file\n", loader, filename);
    return image;
}

unsigned char* load_any_size(const Source& source, int* width, int* height, int palette) {
    constexpr const char* kLoader = "fgloadpcxanysize";
    int w = 0, h = 0;
    read_size(kLoader, source, &w, &h);
    *width = w;
    *height = h;
    return decode(kLoader, source, w, h, palette);
}

unsigned char* load_assert_size(const Source& source, int width, int height, int palette) {
    constexpr const char* kLoader = "fgloadpcxassertsize";
    int w = 0, h = 0;
    read_size(kLoader, source, &w, &h);
    if (w != width || h != height)
        fail("%s: PCX file %s had dimension %dx%d but expected %dx%d\n", kLoader, source.name, w, h, width, height);
    return decode(kLoader, source, width, height, palette);
}

}  // namespace

unsigned char* fgloadpcxanysize(const char* filename, int* width, int* height, int palette) {
    return load_any_size(file_source(filename), width, height, palette);
}

unsigned char* fgloadpcxassertsize(const char* filename, int width, int height, int palette) {
    return load_assert_size(file_source(filename), width, height, palette);
}

unsigned char* fgloadpcxanysizememory(const unsigned char* bytes, size_t size, const char* name, int* width,
                                      int* height, int palette) {
    return load_any_size({name, true, bytes, size}, width, height, palette);
}

unsigned char* fgloadpcxassertsizememory(const unsigned char* bytes, size_t size, const char* name, int width,
                                         int height, int palette) {
    return load_assert_size({name, true, bytes, size}, width, height, palette);
}
