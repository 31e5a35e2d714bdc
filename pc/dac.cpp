// SPDX-License-Identifier: Zlib
// The VGA DAC: 256 entries of 6-bit red, green and blue.
//   0x3C6  pixel mask (read/write): ANDed with every pixel on display
//   0x3C7  write: read index (then three reads of 0x3C9 per entry);
//          read: DAC state, 3 after a read index was set, 0 after a write index
//   0x3C8  write: write index (then three writes of 0x3C9 per entry); read: write index
//   0x3C9  data: red, green, blue of the current entry, then the next entry
// Only the low six bits of a written value are kept. Power-on contents and
// every mode set load the standard VGA palette.
#include <array>

#include "pc/pc_private.h"

namespace pc_private {
namespace {

// The standard VGA 256-colour palette: 16 CGA colours, a 16-step grey ramp,
// nine blocks of 24 hues (three intensities, three saturations each), and 8
// black entries.
constexpr std::array<uint8_t, 768> default_palette() {
    std::array<uint8_t, 768> p{};
    constexpr uint8_t kCga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                     {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    constexpr uint8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // The five channel levels of each hue block, low to high.
    constexpr uint8_t kLevels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                       {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                       {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // Level of one channel along the hue circle: up, full, down, off.
    constexpr auto ramp = [](int k) { return k <= 4 ? k : k <= 12 ? 4 : k <= 16 ? 16 - k : 0; };
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) {
            p[3 * i + c] = kCga[i][c];
            p[3 * (16 + i) + c] = kGrey[i];
        }
    for (int block = 0; block < 9; ++block)
        for (int hue = 0; hue < 24; ++hue) {
            const int entry = 32 + 24 * block + hue;
            p[3 * entry + 0] = kLevels[block][ramp(hue)];              // red leads
            p[3 * entry + 1] = kLevels[block][ramp((hue + 16) % 24)];  // green
            p[3 * entry + 2] = kLevels[block][ramp((hue + 8) % 24)];   // blue
        }
    return p;
}
constexpr std::array<uint8_t, 768> kDefaultPalette = default_palette();

struct Dac {
    std::array<uint8_t, 768> rgb = kDefaultPalette;
    uint8_t pixel_mask = 0xFF;
    uint8_t read_index = 0, read_component = 0;
    uint8_t write_index = 0, write_component = 0;
    bool reading = false;  // the last index set was the read index
};
Dac dac;

// Advances an entry's component counter; after blue the entry index moves on.
void step(uint8_t& index, uint8_t& component) {
    if (++component == 3) {
        component = 0;
        ++index;  // wraps from 255 to 0
    }
}

}  // namespace

void dac_reset() { dac = Dac{}; }

void dac_load_default_palette() { dac.rgb = kDefaultPalette; }

uint8_t dac_read(uint16_t port) {
    switch (port) {
        case PC_PORT_DAC_PIXEL_MASK:
            return dac.pixel_mask;
        case PC_PORT_DAC_READ_INDEX:
            return dac.reading ? 3 : 0;
        case PC_PORT_DAC_WRITE_INDEX:
            return dac.write_index;
        default: {
            const uint8_t value = dac.rgb[3 * dac.read_index + dac.read_component];
            step(dac.read_index, dac.read_component);
            return value;
        }
    }
}

void dac_write(uint16_t port, uint8_t value) {
    switch (port) {
        case PC_PORT_DAC_PIXEL_MASK:
            dac.pixel_mask = value;
            break;
        case PC_PORT_DAC_READ_INDEX:
            dac.read_index = value;
            dac.read_component = 0;
            dac.reading = true;
            break;
        case PC_PORT_DAC_WRITE_INDEX:
            dac.write_index = value;
            dac.write_component = 0;
            dac.reading = false;
            break;
        default:
            dac.rgb[3 * dac.write_index + dac.write_component] = value & 0x3F;
            step(dac.write_index, dac.write_component);
            break;
    }
}

const uint8_t* dac_palette() { return dac.rgb.data(); }
uint8_t dac_pixel_mask() { return dac.pixel_mask; }

}  // namespace pc_private
