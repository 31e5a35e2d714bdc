// SPDX-License-Identifier: Zlib
// Font files: loading into one of 32 slots, selecting, unloading.
//
// Layout: byte 0 a, byte 1 b (n = a * b bytes per glyph cell); 96 glyph
// widths and 96 glyph heights for the characters 32 to 127; then 96 cells
// of n bytes, each a column of rows of (width + 7) / 8 bytes, top row first.
// Exactly 2 + 96 * (n + 2) bytes are read.
#include <array>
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

bool read_exactly(FILE* f, uint8_t* buffer, size_t size) { return std::fread(buffer, 1, size, f) == size; }

std::unique_ptr<Font> read_font(FILE* f) {
    std::array<uint8_t, 2> dims{};
    if (!read_exactly(f, dims.data(), dims.size())) return nullptr;
    auto font = std::make_unique<Font>();
    font->cell_bytes = dims[0] * dims[1];
    if (!read_exactly(f, font->widths.data(), kGlyphs) || !read_exactly(f, font->heights.data(), kGlyphs))
        return nullptr;
    font->cells.resize(size_t(kGlyphs) * size_t(font->cell_bytes));
    if (!read_exactly(f, font->cells.data(), font->cells.size())) return nullptr;
    return font;
}

}  // namespace

namespace kit_private {
void free_all_fonts() {
    for (auto& slot : fonts().slots) slot.reset();
    fonts().current = 0;
}
}  // namespace kit_private

int kit_load_font(const char* file_name) {
    if (!file_name || !*file_name) return 0;
    auto& slots = fonts().slots;
    size_t free_slot = 0;
    while (free_slot < slots.size() && slots[free_slot]) ++free_slot;
    if (free_slot == slots.size()) return 0;
    FILE* f = open_font_file(file_name);
    if (!f) return 0;
    std::unique_ptr<Font> font = read_font(f);
    std::fclose(f);
    if (!font) return 0;
    slots[free_slot] = std::move(font);
    return int(free_slot) + 1;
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
