// SPDX-License-Identifier: Zlib
// The 8-bit and 24-bit image records over the BMP reader and writer, with
// their messages on standard error, and pasting 24-bit images.
// The paste's allocation check uses the standard assertion in every build.
#undef NDEBUG
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cutil/pixmap24/pixmap24.h"
#include "pc/dos_files.h"

namespace {

// The messages of one record kind: its prefix, and the depth it requires.
struct RecordKind {
    const char* prefix;  // "Pixmap_LoadBmp" or "Pixmap24_LoadBmp"
    int bits_per_pixel;
    const char* wrong_depth;  // "expected an 8bit BMP file" ...
};

constexpr RecordKind kPixmap{"Pixmap_LoadBmp", 8, "expected an 8bit BMP file"};
constexpr RecordKind kPixmap24{"Pixmap24_LoadBmp", 24, "expected a 24bit BMP file"};

// One line on standard error for a failed BMP_Load or BMP_Save; verb is
// "loading" or "saving", call "BMP_Load" or "BMP_Save".
void report(const RecordKind& kind, const char* verb, const char* call, const char* filename, int result, int error) {
    switch (result) {
        case BMP_ERR_IO:
            std::fprintf(stderr, "%s: Error %s bmpfile %s : %s\n", kind.prefix, verb, filename, pc_dos_strerror(error));
            break;
        case BMP_ERR_FORMAT:
            std::fprintf(stderr, "%s: Error %s bmpfile %s : file not in BMP format\n", kind.prefix, verb, filename);
            break;
        case BMP_ERR_UNSUPPORTED:
            std::fprintf(stderr, "%s: Error %s bmpfile %s : file not in supported BMP format\n", kind.prefix, verb,
                         filename);
            break;
        default:
            std::fprintf(stderr, "%s: Unknown error from %s\n", kind.prefix, call);
            break;
    }
}

// The null defaults carry weight: when no palette is asked for, the reader never touches that
// field, so it is this null that reaches the record or std::free.
struct Loaded {
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0;
};

// Where a load reads from: the named file, or the file's bytes in memory
// (name then stands for it in the messages).
struct Source {
    const char* name;
    bool in_memory;
    // Borrowed for the duration of the call; the reader copies pixels and palette into blocks of
    // its own, so the caller may release the bytes once the load returns.
    const unsigned char* bytes;
    size_t size;
};

Source file_source(const char* filename) { return {filename, false, nullptr, 0}; }

int bmp_load(const Source& source, bool want_palette, Loaded& out, int* bits_per_pixel) {
    // A null pointer here makes the reader skip the palette altogether, so a file cut off inside
    // its palette is then not refused on that account.
    unsigned char** palette = want_palette ? &out.palette : nullptr;
    if (source.in_memory)
        return BMP_LoadFromMemory(source.bytes, source.size, &out.pixels, palette, &out.width, &out.height,
                                  bits_per_pixel);
    return BMP_Load(source.name, &out.pixels, palette, &out.width, &out.height, bits_per_pixel);
}

// A BMP load of the kind's depth; reports every failure.
bool load(const RecordKind& kind, const Source& source, bool want_palette, Loaded& out) {
    int bits_per_pixel = 0;
    const int result = bmp_load(source, want_palette, out, &bits_per_pixel);
    // Taken straight after the call, because later library calls, printing included, may change
    // errno; report uses it for BMP_ERR_IO alone.
    const int error = errno;
    // Nothing needs freeing on this path: the reader nulls its outputs first and hands over blocks
    // only when every part asked for was read.
    if (result != BMP_OK) {
        report(kind, "loading", "BMP_Load", source.name, result, error);
        return false;
    }
    // The reader accepts both depths, so a 24-bit file given to Pixmap_LoadBmp arrives here fully
    // loaded, with 24 against the required 8, and its blocks must be released. The pointers in out
    // are stale afterwards; both callers return without using them.
    if (bits_per_pixel != kind.bits_per_pixel) {
        std::fprintf(stderr, "%s: Error loading bmpfile %s : %s\n", kind.prefix, source.name, kind.wrong_depth);
        std::free(out.pixels);
        std::free(out.palette);
        return false;
    }
    return true;
}

bool load_pixmap(PIXMAP* pixmap, const Source& source, int want_palette) {
    Loaded loaded;
    // The record is written only after this succeeds, so a failed load leaves its old contents
    // intact. On success the old pointers are overwritten, so a record that owns memory has to go
    // through Pixmap_Done first.
    if (!load(kPixmap, source, want_palette != 0, loaded)) return false;
    pixmap->data = loaded.pixels;
    pixmap->palette = loaded.palette;
    pixmap->x_size = loaded.width;
    pixmap->y_size = loaded.height;
    return true;
}

bool load_pixmap24(PIXMAP24* pixmap24, const Source& source) {
    Loaded loaded;
    if (!load(kPixmap24, source, false, loaded)) return false;
    pixmap24->data = loaded.pixels;
    pixmap24->x_size = loaded.width;
    pixmap24->y_size = loaded.height;
    return true;
}

int save(const RecordKind& kind, const char* filename, const unsigned char* pixels, const unsigned char* palette,
         int width, int height) {
    // A freshly initialised record has sizes of 0, which BMP_Save refuses with BMP_ERR_UNSUPPORTED
    // before it opens a file, so saving one reports an error and returns 0.
    const int result = BMP_Save(filename, pixels, palette, width, height, kind.bits_per_pixel);
    const int error = errno;
    if (result == BMP_OK) return 1;
    report(kind, "saving", "BMP_Save", filename, result, error);
    return 0;
}

}  // namespace

// Overwrites the pointers without freeing them, so it is meant for a record that owns nothing yet.
void Pixmap_Init(PIXMAP* pixmap) { *pixmap = PIXMAP{}; }

int Pixmap_LoadBmp(PIXMAP* pixmap, const char* filename, int want_palette) {
    return load_pixmap(pixmap, file_source(filename), want_palette) ? 1 : 0;
}

int Pixmap_LoadBmpFromMemory(PIXMAP* pixmap, const unsigned char* bytes, size_t size, const char* name,
                             int want_palette) {
    return load_pixmap(pixmap, {name, true, bytes, size}, want_palette) ? 1 : 0;
}

int Pixmap_SaveBmp(const PIXMAP* pixmap, const char* filename, int with_palette) {
    return save(kPixmap, filename, pixmap->data, with_palette ? pixmap->palette : nullptr, pixmap->x_size,
                pixmap->y_size);
}

// The record must have been initialised, since both pointers go to std::free. Clearing it
// afterwards makes a second call harmless and lets the record be loaded again.
void Pixmap_Done(PIXMAP* pixmap) {
    std::free(pixmap->data);
    std::free(pixmap->palette);
    Pixmap_Init(pixmap);
}

void Pixmap24_Init(PIXMAP24* pixmap24) { *pixmap24 = PIXMAP24{}; }

int Pixmap24_LoadBmp(PIXMAP24* pixmap24, const char* filename) {
    return load_pixmap24(pixmap24, file_source(filename)) ? 1 : 0;
}

int Pixmap24_LoadBmpFromMemory(PIXMAP24* pixmap24, const unsigned char* bytes, size_t size, const char* name) {
    return load_pixmap24(pixmap24, {name, true, bytes, size}) ? 1 : 0;
}

int Pixmap24_SaveBmp(const PIXMAP24* pixmap24, const char* filename) {
    // The null palette has no effect on the file, as BMP_Save writes palette entries only for 8
    // bits.
    return save(kPixmap24, filename, pixmap24->data, nullptr, pixmap24->x_size, pixmap24->y_size);
}

void Pixmap24_Done(PIXMAP24* pixmap24) {
    std::free(pixmap24->data);
    Pixmap24_Init(pixmap24);
}

namespace {

// Copies rows of a 24-bit image into dest at (x, y); both pitches are whole rows.
void copy_rows(PIXMAP24* dest, const unsigned char* src, int src_width, int src_height, int x, int y) {
    // No clipping is done here: the caller guarantees that the whole source rectangle lies inside
    // dest.
    const size_t row_bytes = static_cast<size_t>(src_width) * 3;
    // An empty image may have null data, as after Pixmap24_Init, and must not reach memcpy.
    if (row_bytes == 0) return;
    for (int i = 0; i < src_height; ++i)
        std::memcpy(
            dest->data + (static_cast<size_t>(y + i) * static_cast<size_t>(dest->x_size) + static_cast<size_t>(x)) * 3,
            src + static_cast<size_t>(i) * row_bytes, row_bytes);
}

}  // namespace

void Pixmap24_Paste(PIXMAP24* dest, const PIXMAP24* src, int x, int y) {
    // left and top are the new canvas origin in dest's old coordinates, never above 0. For a 10 x
    // 10 dest and a 4 x 4 src at (-2, 8), left is -2 and top 0, giving a width of 10 + 2 = 12 and
    // a height of 8 + 4 = 12.
    const int left = x < 0 ? x : 0;
    const int top = y < 0 ? y : 0;
    const int new_width = (dest->x_size > x + src->x_size ? dest->x_size : x + src->x_size) - left;
    const int new_height = (dest->y_size > y + src->y_size ? dest->y_size : y + src->y_size) - top;
    if (new_width != dest->x_size || new_height != dest->y_size) {
        // Zeroed memory supplies the black for the area neither image covers.
        auto* newdata = static_cast<unsigned char*>(
            std::calloc(static_cast<size_t>(new_width) * static_cast<size_t>(new_height), 3));
        assert(newdata);
        PIXMAP24 grown{newdata, new_width, new_height};
        // The old picture has to be copied before its block is freed. In the example it lands at
        // (2, 0).
        copy_rows(&grown, dest->data, dest->x_size, dest->y_size, -left, -top);
        std::free(dest->data);
        *dest = grown;
    }
    // Drawn last so that src covers the old picture; subtracting the origin makes both coordinates
    // non-negative, (0, 8) in the example.
    copy_rows(dest, src->data, src->x_size, src->y_size, x - left, y - top);
}
