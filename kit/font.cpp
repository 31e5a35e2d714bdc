// SPDX-License-Identifier: Zlib
// Font files: loading into one of 32 slots, selecting, unloading.
//
// Layout: byte 0 a, byte 1 b (n = a * b bytes per glyph cell); 96 glyph
// widths and 96 glyph heights for the characters 32 to 127; then 96 cells
// of n bytes, each a column of rows of (width + 7) / 8 bytes, top row first.
// Exactly 2 + 96 * (n + 2) bytes are used.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit_private.h"
#include "pc/dos_files.h"

namespace {

constexpr int kGlyphs = 96;

struct Font {
    int cell_bytes = 0;
    std::array<uint8_t, kGlyphs> widths{}, heights{};
    std::vector<uint8_t> cells;
};

struct Fonts {
    std::array<std::unique_ptr<Font>, KIT_MAX_FONTS> slots;
    int current = 0;
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

void report_not_found(const char* name, const std::vector<std::string>& directories) {
    std::string places = "the current directory";
    for (const std::string& directory : directories) places += ", " + directory;
    std::fprintf(stderr, "kit: font file \"%s\" not found in %s\n", name, places.c_str());
}

// A relative name is looked for in the current directory, then in the PC's
// data directories (the host's start-up sets them); an absolute one only
// where it says. Names are DOS paths. A name found nowhere is reported on
// standard error.
FILE* open_font_file(const char* name) {
    if (FILE* f = pc_dos_fopen(name, "rb")) return f;
    if (name[0] == '/' || name[0] == '\\') {
        std::fprintf(stderr, "kit: font file \"%s\" not found\n", name);
        return nullptr;
    }
    const std::vector<std::string>& directories = pc_data_directories();
    for (const std::string& directory : directories)
        if (FILE* f = pc_dos_fopen((directory + "/" + name).c_str(), "rb")) return f;
    report_not_found(name, directories);
    return nullptr;
}

// The font in a file's bytes; null when they end early. A longer file's rest is ignored.
std::unique_ptr<Font> read_font(const uint8_t* bytes, size_t size) {
    constexpr size_t kCellsAt = 2 + 2 * kGlyphs;  // after the sizes, the widths and the heights
    if (size < 2) return nullptr;
    auto font = std::make_unique<Font>();
    font->cell_bytes = bytes[0] * bytes[1];
    const size_t cells_size = size_t(kGlyphs) * size_t(font->cell_bytes);
    if (size < kCellsAt + cells_size) return nullptr;
    std::copy_n(bytes + 2, kGlyphs, font->widths.begin());
    std::copy_n(bytes + 2 + kGlyphs, kGlyphs, font->heights.begin());
    font->cells.assign(bytes + kCellsAt, bytes + kCellsAt + cells_size);
    return font;
}

// The first free slot, or -1 when all are taken.
int free_slot() {
    const auto& slots = fonts().slots;
    for (size_t i = 0; i < slots.size(); ++i)
        if (!slots[i]) return int(i);
    return -1;
}

// The whole file behind f, under KIT_FONT_MAX_FILE_BYTES; a larger one is
// reported on standard error.
bool read_font_file(FILE* f, const char* name, std::vector<uint8_t>* bytes) {
    if (pc_dos_read_all(fileno(f), KIT_FONT_MAX_FILE_BYTES, bytes) == 0) return true;
    if (errno == EFBIG) std::fprintf(stderr, "kit: font file \"%s\" too large\n", name);
    return false;
}

}  // namespace

namespace kit_private {
void free_all_fonts() {
    for (auto& slot : fonts().slots) slot.reset();
    fonts().current = 0;
}
}  // namespace kit_private

int kit_load_font_memory(const uint8_t* bytes, size_t size) {
    const int slot = free_slot();
    if (slot < 0) return 0;
    std::unique_ptr<Font> font = read_font(bytes, size);
    if (!font) return 0;
    fonts().slots[size_t(slot)] = std::move(font);
    return slot + 1;
}

int kit_load_font(const char* file_name) {
    if (!file_name || !*file_name || free_slot() < 0) return 0;
    FILE* f = open_font_file(file_name);
    if (!f) return 0;
    std::vector<uint8_t> bytes;
    const bool read = read_font_file(f, file_name, &bytes);
    std::fclose(f);
    return read ? kit_load_font_memory(bytes.data(), bytes.size()) : 0;
}

void kit_select_font(int id) {
    if (id >= 1 && id <= KIT_MAX_FONTS && fonts().slots[size_t(id - 1)]) fonts().current = id;
}

void kit_unload_font(int id) {
    if (id == -1) {
        kit_private::free_all_fonts();
        return;
    }
    if (id < 1 || id > KIT_MAX_FONTS) return;
    fonts().slots[size_t(id - 1)].reset();
    if (fonts().current == id) fonts().current = 0;
}

int kit_get_font() { return fonts().current; }
