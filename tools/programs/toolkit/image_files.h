// SPDX-License-Identifier: Zlib
// PNG and GIF files for the tools: 8-bit indexed PNGs with their palette in
// order and a transparent index (tRNS), reading PNGs of every kind, colours
// mapped to a palette's nearest, and looping animated GIFs with a
// transparent index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr int TOOLKIT_NO_TRANSPARENCY = -1;
inline constexpr int TOOLKIT_MAX_IMAGE_SIDE = 16384;
// The most pixels a job decodes from one PNG: a sheet or a palette source at
// most TOOLKIT_MAX_PNG_PIXELS, one sprite cell at most TOOLKIT_MAX_CELL_PIXELS.
// A PNG declaring more is refused from its header, before any pixel is
// decoded, so that a small file cannot make a tool allocate gigabytes.
inline constexpr size_t TOOLKIT_MAX_PNG_PIXELS = size_t{4096} * 2048;
inline constexpr size_t TOOLKIT_MAX_CELL_PIXELS = size_t{2048} * 2048;

struct TOOLKIT_COLOUR {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const TOOLKIT_COLOUR&) const = default;
};
using TOOLKIT_PALETTE = std::array<TOOLKIT_COLOUR, 256>;

struct TOOLKIT_INDEXED_IMAGE {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // palette indices, row after row
};

struct TOOLKIT_PNG {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> indices;         // indexed: one per pixel
    std::vector<TOOLKIT_COLOUR> palette;  // indexed: the PLTE entries in order
    std::vector<uint8_t> palette_alpha;   // indexed: alpha of each palette entry (tRNS, else 255)
    std::vector<uint8_t> rgba;            // others: 4 bytes per pixel, 8 bits each, alpha 255 where the file has none
};

// An 8-bit channel as a 6-bit DAC intensity (host_png_widen is the way back).
int Toolkit_Narrow(uint8_t channel);

// Loads the palettestuff file at path (at most PALETTESTUFF_MAX_READ bytes,
// read by Toolkit_ReadFile) into the palette module; false after a message
// on standard error.
bool Toolkit_LoadPalettestuff(const std::string& path);

// The colours of the loaded palettestuff file, widened.
TOOLKIT_PALETTE Toolkit_LoadedPalette();

// An 8-bit indexed PNG with all 256 palette entries; pixels of transparent
// (0..255, or TOOLKIT_NO_TRANSPARENCY) get alpha 0 through tRNS.
std::vector<uint8_t> Toolkit_EncodePng(const TOOLKIT_INDEXED_IMAGE& image, const TOOLKIT_PALETTE& palette,
                                       int transparent);

// Reads a PNG of any colour type, bit depth and interlace, of at most
// max_pixels pixels, through the PNG codec, the file through Toolkit_ReadFile
// (at most TOOLKIT_MAX_PNG_FILE bytes): indexed ones keep their indices and
// palette, the others become 8-bit RGBA. False with "PATH: reason" in error
// for a damaged or missing file, or one over TOOLKIT_MAX_IMAGE_SIDE a side.
bool Toolkit_ReadPng(const std::string& path, size_t max_pixels, TOOLKIT_PNG* png, std::string* error);
// The same for a file's bytes already read from path.
bool Toolkit_DecodePng(const std::vector<uint8_t>& bytes, const std::string& path, size_t max_pixels, TOOLKIT_PNG* png,
                       std::string* error);

// Colours to the indices of a 256-colour palette: the lowest index that
// holds exactly the colour, else the index at the least squared RGB distance
// (dr^2 + dg^2 + db^2, 8 bits a channel), the lowest on a tie. excluded
// (0..255, or TOOLKIT_NO_TRANSPARENCY) is never chosen.
class TOOLKIT_COLOUR_MAP {
public:
    TOOLKIT_COLOUR_MAP(const TOOLKIT_PALETTE& palette, int excluded);
    // The index of colour; exact says whether it holds the colour itself.
    int index(TOOLKIT_COLOUR colour, bool* exact);

private:
    TOOLKIT_PALETTE palette_;
    int excluded_;
    std::unordered_map<uint32_t, int> found_;  // colours met so far
};

// A GIF89a that loops for ever: the frames (all of one size) at delay
// hundredths of a second each, transparent kept as the transparent index.
// Empty with the reason in error when giflib fails.
std::vector<uint8_t> Toolkit_EncodeGif(const std::vector<TOOLKIT_INDEXED_IMAGE>& frames, const TOOLKIT_PALETTE& palette,
                                       int transparent, int delay, std::string* error);
