// SPDX-License-Identifier: Zlib
// 256-colour PCX files from and into bitmaps, and the visible screen saved
// as one.
//
// File layout: a 128-byte little-endian header (manufacturer 10, version 5,
// encoding 1, 8 bits per pixel, the last column and row indexes at offsets 8
// and 10, one plane at 65, bytes per line at 66, palette type 1 at 68), the
// run-coded pixels (a byte below 192 is one pixel; a byte b of 192 or more
// repeats the next byte b - 192 times) as height lines of bytes per line
// bytes, of which the first width are the row's pixels, then 0x0C and 768
// bytes of palette, 8 bits per channel. The runs are decoded by the kit's PCX
// run decoder, the one every PCX reader uses.
#include "kit/kit.h"
#include "lib/debug/debug.h"
#include "lib/graph/graph.h"
#include "pc/dos_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kHeaderSize = 128;
constexpr int kPaletteMarker = 12;
constexpr int kPaletteBytes = GRAPH_PALETTE_SIZE;
constexpr int kRunFlag = 192;      // count bytes are 192 + count
constexpr int kMaxIndex = 0xFFFF;  // the header's 16-bit fields

// The header fields the module writes and reads.
struct PCX_HEADER {
    uint8_t manufacturer;
    uint8_t version;
    uint8_t encoding;
    uint8_t bits_per_pixel;
    uint16_t left, top;
    uint16_t width;   // last column index
    uint16_t height;  // last row index
    uint16_t horizontal_resolution, vertical_resolution;
    uint8_t planes;
    uint16_t bytes_per_line;
    uint16_t palette_type;
};

PCX_HEADER pcx_header;
FILE* pcx_file = nullptr;                 // the stream of a save under way
PC_SAVE pcx_save;                         // the save pcx_file writes, while one is open
constexpr int kNewFilePermission = 0666;  // as fopen creates files, less the umask

uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void put16(unsigned char* p, unsigned value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

void parse_header(const unsigned char* raw) {
    pcx_header = PCX_HEADER{raw[0],         raw[1],          raw[2],          raw[3],          get16(raw + 4),
                            get16(raw + 6), get16(raw + 8),  get16(raw + 10), get16(raw + 12), get16(raw + 14),
                            raw[65],        get16(raw + 66), get16(raw + 68)};
}

// Gives up a save not finished, keeping the old file.
void close_file() {
    if (pcx_save.file) pc_save_abandon(&pcx_save);
    pcx_file = nullptr;
}

// A failed write: the save is given up, the old file kept, and the save fails.
int abandon_written_file() {
    close_file();
    return 0;
}

long long image_width() { return static_cast<long long>(pcx_header.width) + 1; }
long long image_height() { return static_cast<long long>(pcx_header.height) + 1; }

// Bytes of each coded line: the header's bytes per line where it covers the
// width (other writers pad lines to an even length), else the width itself.
long long line_bytes() { return std::max<long long>(pcx_header.bytes_per_line, image_width()); }

// Decodes lines of line_bytes() bytes into rows of width pixels at dest,
// dropping each line's padding. Runs may cross line ends; a run reaching past
// the image stops at its end. Returns false when the coded bytes end first.
bool decode_pixels(const unsigned char* coded, size_t size, unsigned char* dest, long long width, long long height) {
    KIT_PCX_RUNS runs;
    kit_pcx_runs_begin(&runs, coded, size);
    std::vector<unsigned char> line(static_cast<size_t>(line_bytes()));
    for (long long y = 0; y < height; ++y, dest += width) {
        if (!kit_pcx_runs_fill(&runs, line.data(), line.size())) return false;
        std::copy_n(line.data(), width, dest);
    }
    return true;
}

// A path entry: the file's bytes handed to a memory entry; 0 when the file
// cannot be read.
template <typename MemoryEntry>
int from_file(const char* filename, MemoryEntry memory_entry) {
    std::vector<unsigned char> bytes;
    return pc_dos_read_file(filename, KIT_PCX_MAX_FILE_BYTES, &bytes) == 0 ? memory_entry(bytes.data(), bytes.size())
                                                                           : 0;
}

void assert_bitmap(const BITMAP* bitmap) {
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
}

bool write_all(const void* data, size_t bytes) { return std::fwrite(data, 1, bytes, pcx_file) == bytes; }

}  // namespace

int PCX_ReadHeaderFromMemory(const unsigned char* bytes, size_t size) {
    if (size < kHeaderSize) return 0;
    parse_header(bytes);
    return pcx_header.manufacturer == 10 ? 1 : 0;
}

int PCX_ReadHeader(const char* filename) { return from_file(filename, PCX_ReadHeaderFromMemory); }

int PCX_GetSizeFromMemory(const unsigned char* bytes, size_t size, int* width, int* height) {
    *width = 0;
    *height = 0;
    if (!PCX_ReadHeaderFromMemory(bytes, size)) return 0;
    *width = static_cast<int>(image_width());
    *height = static_cast<int>(image_height());
    return 1;
}

int PCX_GetSize(const char* filename, int* width, int* height) {
    *width = 0;
    *height = 0;
    return from_file(filename, [&](const unsigned char* bytes, size_t size) {
        return PCX_GetSizeFromMemory(bytes, size, width, height);
    });
}

int PCX_LoadPaletteFromMemory(const unsigned char* bytes, size_t size, unsigned char* palette) {
    if (!PCX_ReadHeaderFromMemory(bytes, size) || size < kPaletteBytes) return 0;
    const unsigned char* raw = bytes + size - kPaletteBytes;
    for (int i = 0; i < kPaletteBytes; ++i) palette[i] = static_cast<unsigned char>(raw[i] >> 2);
    return 1;
}

int PCX_LoadPalette(const char* filename, unsigned char* palette) {
    return from_file(filename, [&](const unsigned char* bytes, size_t size) {
        return PCX_LoadPaletteFromMemory(bytes, size, palette);
    });
}

int PCX_LoadBitmapFromMemory(const unsigned char* bytes, size_t size, BITMAP* bitmap) {
    assert_bitmap(bitmap);
    if (!PCX_ReadHeaderFromMemory(bytes, size)) return 0;
    DEBUG_ASSERT(bitmap->x_size >= pcx_header.width);
    DEBUG_ASSERT(bitmap->y_size >= pcx_header.height);
    // The rows go in one after another: the bitmap must hold all of them.
    const long long pixels = image_width() * image_height();
    const bool fits = static_cast<long long>(bitmap->x_size) * bitmap->y_size >= pixels;
    return fits && decode_pixels(bytes + kHeaderSize, size - kHeaderSize, bitmap->data, image_width(), image_height())
               ? 1
               : 0;
}

int PCX_LoadBitmap(const char* filename, BITMAP* bitmap) {
    assert_bitmap(bitmap);
    return from_file(filename, [&](const unsigned char* bytes, size_t size) {
        return PCX_LoadBitmapFromMemory(bytes, size, bitmap);
    });
}

int PCX_WriteHeader(const char* filename, const BITMAP* bitmap) {
    // The header holds the last indexes and the bytes per line in 16 bits.
    if (bitmap->x_size < 1 || bitmap->x_size > kMaxIndex || bitmap->y_size < 1 || bitmap->y_size > kMaxIndex) return 0;
    close_file();
    pcx_file = pc_dos_save_begin(filename, kNewFilePermission, &pcx_save);
    if (!pcx_file) return 0;
    unsigned char raw[kHeaderSize] = {};
    raw[0] = 10;  // manufacturer
    raw[1] = 5;   // version
    raw[2] = 1;   // encoding
    raw[3] = 8;   // bits per pixel
    put16(raw + 8, static_cast<unsigned>(bitmap->x_size - 1));
    put16(raw + 10, static_cast<unsigned>(bitmap->y_size - 1));
    raw[65] = 1;  // planes
    put16(raw + 66, static_cast<unsigned>(bitmap->x_size));
    put16(raw + 68, 1);  // palette type
    parse_header(raw);
    if (!write_all(raw, sizeof raw)) return abandon_written_file();
    return 1;
}

int PCX_WritePixels(const BITMAP* bitmap) {
    const auto width = static_cast<size_t>(bitmap->x_size);
    std::vector<unsigned char> coded(2 * width);
    for (int y = 0; y < bitmap->y_size; ++y) {
        const unsigned char* row = bitmap->data + width * static_cast<size_t>(y);
        size_t length = 0;
        for (size_t x = 0; x < width; ++x) {
            if (row[x] >= kRunFlag) coded[length++] = kRunFlag + 1;  // a run of one
            coded[length++] = row[x];
        }
        if (!write_all(coded.data(), length)) return abandon_written_file();
    }
    return 1;
}

int PCX_WritePalette(const unsigned char* palette) {
    unsigned char trailer[1 + kPaletteBytes];
    trailer[0] = kPaletteMarker;
    for (int i = 0; i < kPaletteBytes; ++i) trailer[1 + i] = static_cast<unsigned char>(palette[i] << 2);
    if (!write_all(trailer, sizeof trailer)) return abandon_written_file();
    const bool closed = pc_save_commit(&pcx_save) == 0;  // the buffered rest is written here
    pcx_file = nullptr;
    return closed ? 1 : 0;
}

int PCX_SaveBitmap(const char* filename, const BITMAP* bitmap, const unsigned char* palette) {
    DEBUG_ASSERT(bitmap);
    DEBUG_ASSERT(bitmap->data);
    DEBUG_ASSERT(palette);
    DEBUG_ASSERT(filename);
    DEBUG_ASSERT(*filename);
    return PCX_WriteHeader(filename, bitmap) && PCX_WritePixels(bitmap) && PCX_WritePalette(palette) ? 1 : 0;
}

int PCX_SaveScreen(const char* filename) {
    BITMAP screen;
    if (!Bitmap_Init(&screen, SCREEN_WIDTH, SCREEN_HEIGHT, nullptr)) return 0;
    Graph_SetCursorDrawing(0);
    const int work_page = Graph_GetWorkPage();
    Graph_SetWorkPage(Graph_GetVisiblePage());
    Bitmap_FromScreen(&screen, nullptr, nullptr, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    Graph_SetWorkPage(work_page);
    unsigned char palette[GRAPH_PALETTE_SIZE];
    Graph_GetPalette(palette, 0, 256);
    const int saved = PCX_SaveBitmap(filename, &screen, palette);
    Bitmap_Done(&screen);
    Graph_SetCursorDrawing(1);
    return saved;
}
