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

long long file_size(FILE* file) {
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    return std::fseek(file, position, SEEK_SET) == 0 ? size : -1;
}

// Everything one load holds; released together on failure.
struct Load {
    FILE* file = nullptr;
    unsigned char* row = nullptr;
    unsigned char* palette = nullptr;
    unsigned char* pixels = nullptr;

    int fail(int result) {
        const int saved_errno = errno;
        if (file) std::fclose(file);
        std::free(row);
        std::free(palette);
        std::free(pixels);
        *this = Load{};
        errno = saved_errno;
        return result;
    }
    // A file that ends before the header says: a short read.
    int truncated() {
        errno = EIO;
        return fail(BMP_ERR_IO);
    }
};

bool read_exact(FILE* file, void* buffer, size_t bytes) { return std::fread(buffer, 1, bytes, file) == bytes; }

}  // namespace

int BMP_Load(const char* filename, unsigned char** pixels, unsigned char** palette, int* width, int* height,
             int* bits_per_pixel) {
    if (pixels) *pixels = nullptr;
    if (palette) *palette = nullptr;
    Load load;
    load.file = pc_dos_fopen(filename, "rb");
    if (!load.file) return BMP_ERR_IO;
    // A 12-byte header ends at 26: only it may come in a shorter file.
    unsigned char header[kFileHeaderSize] = {};
    const size_t header_read = std::fread(header, 1, sizeof header, load.file);
    if (header_read < kCoreHeaderEnd) return load.truncated();
    if (header[0] != 'B' || header[1] != 'M') return load.fail(BMP_ERR_FORMAT);

    const uint32_t data_offset = pc_get_le32(header + 10);
    const uint32_t header_size = pc_get_le32(header + 14);
    const bool core = header_size == kCoreHeaderSize;
    if (!core && header_read < sizeof header) return load.truncated();
    long long image_width, image_height;
    int depth;
    uint32_t compression = 0;
    int palette_entries = kPaletteEntries;
    if (core) {
        image_width = pc_get_le16(header + 18);
        image_height = pc_get_le16(header + 20);
        depth = static_cast<int>(pc_get_le16(header + 24));
    } else {
        image_width = static_cast<int32_t>(pc_get_le32(header + 18));
        image_height = static_cast<int32_t>(pc_get_le32(header + 22));
        depth = static_cast<int>(pc_get_le16(header + 28));
        compression = pc_get_le32(header + 30);
        const uint32_t colours_used = header_size >= kInfoHeaderSize ? pc_get_le32(header + kColoursUsedAt) : 0;
        if (colours_used != 0 && colours_used < kPaletteEntries) palette_entries = static_cast<int>(colours_used);
    }
    const bool top_down = image_height < 0;
    if (top_down) image_height = -image_height;
    *width = static_cast<int>(image_width);
    *height = static_cast<int>(image_height);
    *bits_per_pixel = depth;
    if (compression != 0 || !supported_depth(depth)) return load.fail(BMP_ERR_UNSUPPORTED);
    const uint64_t row_bytes = image_row_bytes(image_width, image_height, depth);
    if (row_bytes == 0) return load.fail(BMP_ERR_UNSUPPORTED);

    // Everything the header promises must be in the file before anything is allocated.
    const long long size = file_size(load.file);
    const long long palette_start = kFileHeaderPrefix + static_cast<long long>(header_size);
    const int entry_bytes = core ? 3 : 4;
    const long long palette_bytes = static_cast<long long>(palette_entries) * entry_bytes;
    const uint64_t file_row = padded(row_bytes);
    const uint64_t rows = static_cast<uint64_t>(image_height);
    if (size < 0) return load.fail(BMP_ERR_IO);
    if (palette && depth == 8 && palette_start + palette_bytes > size) return load.truncated();
    if (pixels && data_offset + file_row * rows > static_cast<uint64_t>(size)) return load.truncated();

    if (palette && depth == 8) {
        unsigned char entries[kFilePaletteBytes];
        if (std::fseek(load.file, static_cast<long>(palette_start), SEEK_SET) != 0) return load.fail(BMP_ERR_IO);
        if (!read_exact(load.file, entries, static_cast<size_t>(palette_bytes))) return load.truncated();
        load.palette = static_cast<unsigned char*>(std::calloc(kPaletteBytes, 1));
        if (!load.palette) return load.fail(BMP_ERR_IO);
        for (int i = 0; i < palette_entries; ++i) {
            const unsigned char* entry = entries + entry_bytes * i;
            load.palette[3 * i] = entry[2];
            load.palette[3 * i + 1] = entry[1];
            load.palette[3 * i + 2] = entry[0];
        }
    }
    if (pixels) {
        // The row buffer is taken only here: without pixels the sizes are
        // not checked against the file and must not size an allocation.
        load.row = static_cast<unsigned char*>(std::malloc(file_row));
        load.pixels = static_cast<unsigned char*>(std::malloc(row_bytes * rows));
        if (!load.row || !load.pixels) return load.fail(BMP_ERR_IO);
        if (std::fseek(load.file, static_cast<long>(data_offset), SEEK_SET) != 0) return load.fail(BMP_ERR_IO);
        for (uint64_t j = 0; j < rows; ++j) {
            if (!read_exact(load.file, load.row, file_row)) return load.truncated();
            unsigned char* dest = load.pixels + (top_down ? j : rows - 1 - j) * row_bytes;
            if (depth == 24)
                swap_red_blue(dest, load.row, row_bytes / 3);
            else
                std::memcpy(dest, load.row, row_bytes);
        }
    }
    std::fclose(load.file);
    std::free(load.row);
    if (palette) *palette = load.palette;
    if (pixels) *pixels = load.pixels;
    return BMP_OK;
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
