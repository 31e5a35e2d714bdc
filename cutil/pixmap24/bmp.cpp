// SPDX-License-Identifier: Zlib
// Uncompressed BMP files of 8 and 24 bits per pixel.
//
// As written (little-endian): "BM", file size, 0, pixel data offset (1078 for
// 8 bits, 54 for 24), header size 40, width, height (positive: bottom row
// first), planes 1, bits per pixel, compression 0, image size, 16 zero bytes;
// for 8 bits 256 palette entries of blue, green, red, 0; then the rows,
// width bytes or width blue-green-red triples, zero-padded to a multiple of 4.
// As read: the signature, the data offset at 10 and the header size at 14;
// a 12-byte header has 16-bit width, height and depth at 18, 20 and 24, any
// other 32-bit width at 18, height at 22 (negative: top row first), 16-bit
// depth at 28, compression at 30 (must be 0) and, from 40 bytes on, the
// colours used at 46. The palette starts right after the header, at 14 +
// header size: 3-byte entries (blue, green, red) after a 12-byte header,
// 4-byte ones otherwise; as many as the colours used (0 means 256, never
// more than 256), the rest black.
#include "cutil/pixmap24/pixmap24.h"
#include "pc/dos_files.h"
#include "pc/pc.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kFileHeaderSize = 54;
constexpr int kInfoHeaderSize = 40;
constexpr int kCoreHeaderSize = 12;
constexpr int kCoreHeaderEnd = 26;
constexpr int kFileHeaderPrefix = 14;  // signature, file size, reserved, data offset
constexpr int kColoursUsedAt = 46;
constexpr int kPaletteEntries = 256;
constexpr int kFilePaletteBytes = 4 * kPaletteEntries;
constexpr int kPaletteBytes = 3 * kPaletteEntries;
// Largest pixel buffer a file may describe (the records keep sizes in ints).
constexpr uint64_t kMaxImageBytes = 0x7FFFFFFF;
constexpr int kNewFilePermission = 0666;  // as fopen creates files, less the umask

uint64_t padded(uint64_t row_bytes) { return (row_bytes + 3) & ~uint64_t{3}; }

bool supported_depth(int bits_per_pixel) { return bits_per_pixel == 8 || bits_per_pixel == 24; }

// Row bytes of an image that the records can hold, or 0 when the sizes are
// unusable (zero or negative, or more bytes than an int can count).
uint64_t image_row_bytes(long long width, long long height, int bits_per_pixel) {
    if (width <= 0 || height <= 0) return 0;
    const uint64_t row = static_cast<uint64_t>(width) * static_cast<unsigned>(bits_per_pixel / 8);
    if (row > kMaxImageBytes || padded(row) * static_cast<uint64_t>(height) > kMaxImageBytes) return 0;
    return row;
}

// Blue, green, red triples turned into red, green, blue (and back).
void swap_red_blue(unsigned char* dest, const unsigned char* src, uint64_t pixels) {
    for (uint64_t i = 0; i < pixels; ++i) {
        dest[3 * i] = src[3 * i + 2];
        dest[3 * i + 1] = src[3 * i + 1];
        dest[3 * i + 2] = src[3 * i];
    }
}

// Largest file read: the largest pixel block the records hold, with room for
// any header and palette in front of it.
constexpr size_t kMaxFileBytes = (size_t{1} << 31) + 0x10000;

// What the header says, as read.
struct BmpHeader {
    uint32_t data_offset = 0;
    uint32_t header_size = 0;
    bool core = false;  // the 12-byte header: 16-bit sizes, 3-byte palette entries
    long long width = 0;
    long long height = 0;  // made positive; top_down keeps the sign
    bool top_down = false;
    int depth = 0;
    uint32_t compression = 0;
    int palette_entries = kPaletteEntries;
};

// A file that ends before the header says: a short read.
int truncated() {
    errno = EIO;
    return BMP_ERR_IO;
}

void parse_core_header(const unsigned char* bytes, BmpHeader* header) {
    header->width = pc_get_le16(bytes + 18);
    header->height = pc_get_le16(bytes + 20);
    header->depth = static_cast<int>(pc_get_le16(bytes + 24));
}

void parse_info_header(const unsigned char* bytes, BmpHeader* header) {
    header->width = static_cast<int32_t>(pc_get_le32(bytes + 18));
    header->height = static_cast<int32_t>(pc_get_le32(bytes + 22));
    header->depth = static_cast<int>(pc_get_le16(bytes + 28));
    header->compression = pc_get_le32(bytes + 30);
    const uint32_t colours_used = header->header_size >= kInfoHeaderSize ? pc_get_le32(bytes + kColoursUsedAt) : 0;
    if (colours_used != 0 && colours_used < kPaletteEntries) header->palette_entries = static_cast<int>(colours_used);
}

// The signature and the header fields; only a 12-byte header may come in a
// file shorter than 54 bytes (it ends at 26).
int read_header(const unsigned char* bytes, size_t size, BmpHeader* header) {
    if (size < kCoreHeaderEnd) return truncated();
    if (bytes[0] != 'B' || bytes[1] != 'M') return BMP_ERR_FORMAT;
    header->data_offset = pc_get_le32(bytes + 10);
    header->header_size = pc_get_le32(bytes + 14);
    header->core = header->header_size == kCoreHeaderSize;
    if (!header->core && size < kFileHeaderSize) return truncated();
    if (header->core)
        parse_core_header(bytes, header);
    else
        parse_info_header(bytes, header);
    header->top_down = header->height < 0;
    if (header->top_down) header->height = -header->height;
    return BMP_OK;
}

uint64_t palette_start(const BmpHeader& header) { return kFileHeaderPrefix + uint64_t{header.header_size}; }
int palette_entry_bytes(const BmpHeader& header) { return header.core ? 3 : 4; }

// Everything the header promises for the parts asked for must be in the file
// before anything is allocated; without pixels the sizes are not checked.
int check_against_file(const BmpHeader& header, uint64_t row_bytes, size_t size, bool want_palette, bool want_pixels) {
    const uint64_t palette_bytes =
        uint64_t{static_cast<unsigned>(header.palette_entries)} * static_cast<unsigned>(palette_entry_bytes(header));
    const uint64_t pixel_bytes = padded(row_bytes) * static_cast<uint64_t>(header.height);
    if (want_palette && header.depth == 8 && palette_start(header) + palette_bytes > size) return truncated();
    if (want_pixels && header.data_offset + pixel_bytes > size) return truncated();
    return BMP_OK;
}

// The palette as red, green, blue, 256 entries, those the file lacks black.
unsigned char* read_palette(const unsigned char* bytes, const BmpHeader& header) {
    auto* palette = static_cast<unsigned char*>(std::calloc(kPaletteBytes, 1));
    if (!palette) return nullptr;
    const int entry_bytes = palette_entry_bytes(header);
    const unsigned char* entries = bytes + palette_start(header);
    for (int i = 0; i < header.palette_entries; ++i) {
        const unsigned char* entry = entries + entry_bytes * i;
        palette[3 * i] = entry[2];
        palette[3 * i + 1] = entry[1];
        palette[3 * i + 2] = entry[0];
    }
    return palette;
}

// The rows top row first, 24-bit ones as red, green, blue, without padding.
unsigned char* read_pixels(const unsigned char* bytes, const BmpHeader& header, uint64_t row_bytes) {
    const auto rows = static_cast<uint64_t>(header.height);
    auto* pixels = static_cast<unsigned char*>(std::malloc(row_bytes * rows));
    if (!pixels) return nullptr;
    const unsigned char* row = bytes + header.data_offset;
    for (uint64_t j = 0; j < rows; ++j, row += padded(row_bytes)) {
        unsigned char* dest = pixels + (header.top_down ? j : rows - 1 - j) * row_bytes;
        if (header.depth == 24)
            swap_red_blue(dest, row, row_bytes / 3);
        else
            std::memcpy(dest, row, row_bytes);
    }
    return pixels;
}

// The palette and the pixels of a checked file, each where asked for (null:
// not read); nothing is kept when memory runs out.
int read_parts(const unsigned char* bytes, const BmpHeader& header, uint64_t row_bytes, unsigned char** pixels,
               unsigned char** palette) {
    unsigned char* loaded_palette = palette ? read_palette(bytes, header) : nullptr;
    if (palette && !loaded_palette) return BMP_ERR_IO;
    unsigned char* loaded_pixels = pixels ? read_pixels(bytes, header, row_bytes) : nullptr;
    if (pixels && !loaded_pixels) {
        std::free(loaded_palette);
        errno = ENOMEM;
        return BMP_ERR_IO;
    }
    if (palette) *palette = loaded_palette;
    if (pixels) *pixels = loaded_pixels;
    return BMP_OK;
}

}  // namespace

int BMP_LoadFromMemory(const unsigned char* bytes, size_t size, unsigned char** pixels, unsigned char** palette,
                       int* width, int* height, int* bits_per_pixel) {
    if (pixels) *pixels = nullptr;
    if (palette) *palette = nullptr;
    BmpHeader header;
    if (const int result = read_header(bytes, size, &header); result != BMP_OK) return result;
    *width = static_cast<int>(header.width);
    *height = static_cast<int>(header.height);
    *bits_per_pixel = header.depth;
    if (header.compression != 0 || !supported_depth(header.depth)) return BMP_ERR_UNSUPPORTED;
    const uint64_t row_bytes = image_row_bytes(header.width, header.height, header.depth);
    if (row_bytes == 0) return BMP_ERR_UNSUPPORTED;
    const bool want_palette = palette && header.depth == 8;
    if (const int result = check_against_file(header, row_bytes, size, want_palette, pixels != nullptr);
        result != BMP_OK)
        return result;
    return read_parts(bytes, header, row_bytes, pixels, want_palette ? palette : nullptr);
}

int BMP_Load(const char* filename, unsigned char** pixels, unsigned char** palette, int* width, int* height,
             int* bits_per_pixel) {
    if (pixels) *pixels = nullptr;
    if (palette) *palette = nullptr;
    std::vector<uint8_t> bytes;
    if (pc_dos_read_file(filename, kMaxFileBytes, &bytes) != 0) return BMP_ERR_IO;
    return BMP_LoadFromMemory(bytes.data(), bytes.size(), pixels, palette, width, height, bits_per_pixel);
}

int BMP_Save(const char* filename, const unsigned char* pixels, const unsigned char* palette, int width, int height,
             int bits_per_pixel) {
    if (!supported_depth(bits_per_pixel)) return BMP_ERR_UNSUPPORTED;
    const uint64_t row_bytes = image_row_bytes(width, height, bits_per_pixel);
    if (row_bytes == 0)  // the header's sizes would not describe the image
        return BMP_ERR_UNSUPPORTED;
    const uint64_t file_row = padded(row_bytes);
    const uint32_t image_size = static_cast<uint32_t>(file_row * static_cast<uint64_t>(height));
    const uint32_t data_offset = kFileHeaderSize + (bits_per_pixel == 8 ? kFilePaletteBytes : 0);

    PC_SAVE save;
    FILE* file = pc_dos_save_begin(filename, kNewFilePermission, &save);
    if (!file) return BMP_ERR_IO;
    // Gives the save up, keeping the old file; errno keeps the first failure's reason.
    const auto fail = [&]() {
        pc_save_abandon(&save);
        return BMP_ERR_IO;
    };

    unsigned char header[kFileHeaderSize] = {'B', 'M'};
    pc_put_le32(header + 2, data_offset + image_size);
    pc_put_le32(header + 10, data_offset);
    pc_put_le32(header + 14, kInfoHeaderSize);
    pc_put_le32(header + 18, static_cast<uint32_t>(width));
    pc_put_le32(header + 22, static_cast<uint32_t>(height));
    pc_put_le16(header + 26, 1);
    pc_put_le16(header + 28, static_cast<uint16_t>(bits_per_pixel));
    pc_put_le32(header + 34, image_size);
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) return fail();
    if (bits_per_pixel == 8) {
        unsigned char entries[kFilePaletteBytes] = {};
        for (int i = 0; palette && i < kPaletteEntries; ++i) {
            entries[4 * i] = palette[3 * i + 2];
            entries[4 * i + 1] = palette[3 * i + 1];
            entries[4 * i + 2] = palette[3 * i];
        }
        if (std::fwrite(entries, 1, sizeof entries, file) != sizeof entries) return fail();
    }
    auto* row = static_cast<unsigned char*>(std::calloc(file_row, 1));
    if (!row) return fail();
    for (int j = height - 1; j >= 0; --j) {
        if (pixels) {
            const unsigned char* src = pixels + static_cast<uint64_t>(j) * row_bytes;
            if (bits_per_pixel == 24)
                swap_red_blue(row, src, row_bytes / 3);
            else
                std::memcpy(row, src, row_bytes);
        }
        if (std::fwrite(row, 1, file_row, file) != file_row) {
            std::free(row);
            return fail();
        }
    }
    std::free(row);
    return pc_save_commit(&save) == 0 ? BMP_OK : BMP_ERR_IO;
}
