// SPDX-License-Identifier: Zlib
// Palettestuff files and the module-wide palette and lighting tables.
//
// File layout, little-endian, 116488 bytes, no padding: "PALS", version
// 0x101 (signed 32-bit), pal_red, pal_green, pal_blue, alt_red, alt_green,
// alt_blue (256 bytes each), rgb_to_index (32768 bytes), light_rgb (16384
// unsigned 32-bit values, light-major), shade_table (65 rows of 256 bytes).
#include "lib/palette/palette.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/log/log.h"
#include "pc/dos_files.h"
#include "pc/pc.h"

uint8_t pal_red[256], pal_green[256], pal_blue[256];
uint8_t alt_red[256], alt_green[256], alt_blue[256];
uint8_t rgb_to_index[32768];
uint32_t light_rgb[LIGHT_LEVELS * 256];
alignas(256) uint8_t shade_table[SHADE_LEVELS][256];
int32_t div24_table[8192];
alignas(256) uint8_t gradient_table[GRADIENT_ROWS][256];
uint8_t dac_buffer[768];

namespace {

constexpr char kMagic[4] = {'P', 'A', 'L', 'S'};

// The tables in file order after the magic and version.
struct Table {
    void* data;
    size_t size;
};
constexpr Table kTables[] = {
    {pal_red, sizeof pal_red},           {pal_green, sizeof pal_green}, {pal_blue, sizeof pal_blue},
    {alt_red, sizeof alt_red},           {alt_green, sizeof alt_green}, {alt_blue, sizeof alt_blue},
    {rgb_to_index, sizeof rgb_to_index}, {light_rgb, sizeof light_rgb}, {shade_table, sizeof shade_table},
};

// light_rgb is stored little-endian in the file.
void swap_light_rgb_byte_order() {
    if constexpr (std::endian::native == std::endian::big) {
        for (uint32_t& value : light_rgb) value = __builtin_bswap32(value);
    }
}

bool write_bytes(FILE* file, const void* buffer, size_t count) { return std::fwrite(buffer, 1, count, file) == count; }

// Floor division for a positive divisor.
int floor_div(int numerator, int divisor) {
    const int q = numerator / divisor;
    return (numerator % divisor != 0 && numerator < 0) ? q - 1 : q;
}

}  // namespace

int PaletteStuff_LoadFromMemory(const char* name, const unsigned char* bytes, size_t size) {
    if (size < 4 || std::memcmp(bytes, kMagic, 4) != 0) {
        std::printf("Error reading palettestuff file %s : not a palettestuff file\n", name);
        return 0;
    }
    unsigned char header[4] = {0, 0, 0, 0};  // the bytes of the version the file holds
    std::memcpy(header, bytes + 4, std::min<size_t>(size - 4, 4));
    const auto version = static_cast<int32_t>(pc_get_le32(header));
    if (version != PALETTESTUFF_VERSION) {
        std::printf("Error reading palettestuff file %s : version %04x not supported\n", name,
                    static_cast<unsigned>(version));
        return 0;
    }
    // A short file changes no table.
    if (size < static_cast<size_t>(PALETTESTUFF_FILE_SIZE)) {
        std::printf("Error reading palettestuff file %s : file too short\n", name);
        return 0;
    }
    const unsigned char* from = bytes + 8;
    for (const Table& table : kTables) {
        std::memcpy(table.data, from, table.size);
        from += table.size;
    }
    swap_light_rgb_byte_order();
    BuildLightHelpers();
    return 1;
}

int PaletteStuff_Load(const char* path) {
    std::vector<uint8_t> bytes;
    if (!Log_ReadLoaderFile(path, PALETTESTUFF_MAX_READ, "palettestuff", "reading", &bytes)) return 0;
    return PaletteStuff_LoadFromMemory(path, bytes.data(), bytes.size());
}

void PaletteStuff_SaveToMemory(unsigned char* bytes) {
    std::memcpy(bytes, kMagic, 4);
    pc_put_le32(bytes + 4, static_cast<uint32_t>(PALETTESTUFF_VERSION));
    unsigned char* to = bytes + 8;
    swap_light_rgb_byte_order();
    for (const Table& table : kTables) {
        std::memcpy(to, table.data, table.size);
        to += table.size;
    }
    swap_light_rgb_byte_order();
}

int PaletteStuff_Save(const char* path) {
    PC_SAVE save;
    if (!Log_SaveBegin(path, S_IRUSR | S_IWUSR, &save)) {
        std::printf("Error opening palettestuff file %s : %s\n", path, std::strerror(errno));
        std::exit(1);
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(PALETTESTUFF_FILE_SIZE));
    PaletteStuff_SaveToMemory(bytes.data());
    if (!write_bytes(save.file, bytes.data(), bytes.size())) {
        pc_save_abandon(&save);
        return -1;
    }
    return pc_save_commit(&save);
}

void BuildLightHelpers() {
    for (int i = -DIV24_OFFSET; i < DIV24_OFFSET; ++i) div24_table[i + DIV24_OFFSET] = i / 24;
    // Row j, column k: floor(32 - 11 (j + k - 128) / 20), limited to 0..63.
    for (int j = 0; j < GRADIENT_ROWS; ++j) {
        for (int k = 0; k < 128; ++k) {
            const int s = j + k - 128;
            const int level = floor_div(640 - 11 * s, 20);
            gradient_table[j][k] = static_cast<uint8_t>(level < 0 ? 0 : level > 63 ? 63 : level);
        }
    }
}
