// SPDX-License-Identifier: Zlib
#include "tools/programs/toolkit/image_files.h"

#include <cstdio>

#include "host/png/png.h"
#include "lib/palette/palette.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/output_file.h"

namespace {

// Moves images between PNG bytes and the tools' own structures, and matches RGB colours to palette
// indices. Reading passes through three limits in turn: the file's size, the sides declared in its
// header, and the pixel count given to the decoder. The palette functions share the palette
// module's global arrays, so Toolkit_LoadPalettestuff has to succeed before Toolkit_LoadedPalette
// returns that file's colours.
constexpr int kPaletteSize = 256;
constexpr uint8_t kOpaque = 255;
constexpr uint8_t kClear = 0;

// Checks the header for a size the tools take, then decodes.
bool decode_png(const std::vector<uint8_t>& bytes, size_t max_pixels, TOOLKIT_PNG* out, std::string* reason) {
    HOST_PNG_HEADER header;
    if (!host_png_read_header(bytes.data(), bytes.size(), &header, reason)) return false;
    char text[256];
    if (header.width > TOOLKIT_MAX_IMAGE_SIDE || header.height > TOOLKIT_MAX_IMAGE_SIDE) {
        std::snprintf(text, sizeof text, "a %dx%d PNG is larger than the tools take (%d a side)", header.width,
                      header.height, TOOLKIT_MAX_IMAGE_SIDE);
        *reason = text;
        return false;
    }
    HOST_PNG_IMAGE image;
    if (!host_png_decode(bytes.data(), bytes.size(), max_pixels, &image, reason)) return false;
    out->width = image.width;
    out->height = image.height;
    out->indexed = image.indexed;
    // Entries are appended, so out should arrive with empty palettes. The two lists grow together
    // and share their indices.
    for (const HOST_PNG_COLOUR& colour : image.palette) {
        out->palette.push_back({colour.r, colour.g, colour.b});
        out->palette_alpha.push_back(colour.a);
    }
    (image.indexed ? out->indices : out->rgba) = std::move(image.pixels);
    return true;
}

}  // namespace

// Drops the two low bits: 255 becomes 63, and 0 to 3 all become 0.
int Toolkit_Narrow(uint8_t channel) { return channel >> 2; }

bool Toolkit_LoadPalettestuff(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!Toolkit_ReadInput(path, PALETTESTUFF_MAX_READ, &bytes)) return false;
    // Created before the palette module runs, so what it prints does not mix with the tool's
    // results; standard output returns when the function ends.
    TOOLKIT_MESSAGES_TO_STDERR to_stderr;
    return PaletteStuff_LoadFromMemory(path.c_str(), bytes.data(), bytes.size()) == 1;
}

TOOLKIT_PALETTE Toolkit_LoadedPalette() {
    TOOLKIT_PALETTE palette;
    for (int c = 0; c < kPaletteSize; ++c)
        palette[c] = {host_png_widen(pal_red[c]), host_png_widen(pal_green[c]), host_png_widen(pal_blue[c])};
    return palette;
}

std::vector<uint8_t> Toolkit_EncodePng(const TOOLKIT_INDEXED_IMAGE& image, const TOOLKIT_PALETTE& palette,
                                       int transparent) {
    HOST_PNG_IMAGE png;
    png.width = image.width;
    png.height = image.height;
    png.indexed = true;
    png.pixels = image.pixels;
    // TOOLKIT_NO_TRANSPARENCY is -1 and equals no index, so every entry then stays opaque.
    for (int c = 0; c < kPaletteSize; ++c)
        png.palette.push_back({palette[c].r, palette[c].g, palette[c].b, c == transparent ? kClear : kOpaque});
    std::vector<uint8_t> bytes;
    std::string error;
    // The encoder's reason is dropped here; an empty vector is the caller's only sign of failure.
    if (!host_png_encode(png, &bytes, &error)) bytes.clear();
    return bytes;
}

bool Toolkit_ReadPng(const std::string& path, size_t max_pixels, TOOLKIT_PNG* png, std::string* error) {
    std::vector<uint8_t> bytes;
    return Toolkit_ReadFile(path, TOOLKIT_MAX_PNG_FILE, &bytes, error) &&
           Toolkit_DecodePng(bytes, path, max_pixels, png, error);
}

bool Toolkit_DecodePng(const std::vector<uint8_t>& bytes, const std::string& path, size_t max_pixels, TOOLKIT_PNG* png,
                       std::string* error) {
    std::string reason;
    if (decode_png(bytes, max_pixels, png, &reason)) return true;
    *error = path + ": " + reason;
    return false;
}

TOOLKIT_COLOUR_MAP::TOOLKIT_COLOUR_MAP(const TOOLKIT_PALETTE& palette, int excluded)
    : palette_(palette), excluded_(excluded) {}

int TOOLKIT_COLOUR_MAP::index(TOOLKIT_COLOUR colour, bool* exact) {
    // Packs the channels into one distinct number per colour: (1, 2, 3) gives 0x010203, or 66051.
    const uint32_t key = uint32_t{colour.r} << 16 | uint32_t{colour.g} << 8 | colour.b;
    auto found = found_.find(key);
    if (found == found_.end()) {
        int best = -1;
        long best_distance = 0;
        for (int c = 0; c < kPaletteSize; ++c) {
            // Skipped even when it holds exactly this colour, so opaque pixels do not turn
            // transparent; the nearest other entry is used.
            if (c == excluded_) continue;
            const long dr = long{palette_[c].r} - colour.r, dg = long{palette_[c].g} - colour.g,
                       db = long{palette_[c].b} - colour.b;
            const long distance = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lowest index on a tie, and an exact match, at
            // distance 0, cannot be displaced later.
            if (best < 0 || distance < best_distance) best = c, best_distance = distance;
        }
        found = found_.emplace(key, best).first;
    }
    *exact = palette_[found->second] == colour;
    return found->second;
}
