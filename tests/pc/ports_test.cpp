// SPDX-License-Identifier: Zlib
// The DAC ports and the port table.
#include <gtest/gtest.h>

#include "tests/pc/pc_fixture.h"

namespace {

// The reset loads the default palette and zeroes the count of unmapped reads; the tests below
// start from both.
class Ports : public ::testing::Test {
protected:
    void SetUp() override { pc_reset(); }
};

// Three data writes fill one entry and then move the index on: nine values fill 254, 255 and 0,
// leaving the index at 1.
TEST_F(Ports, DacWritesAndReadsAutoIncrement) {
    pc_outp(PC_PORT_DAC_WRITE_INDEX, 254);
    const uint8_t values[] = {1, 2, 3, 4, 5, 0xFF, 7, 8, 9};
    for (uint8_t v : values) pc_outp(PC_PORT_DAC_DATA, v);  // 254, 255, then wraps to 0
    EXPECT_EQ(pc_inp(PC_PORT_DAC_WRITE_INDEX), 1);
    const uint8_t* dac = pc_display().dac;
    EXPECT_EQ(dac[254 * 3 + 0], 1);
    // 0xFF & 0x3F = 0x3F.
    EXPECT_EQ(dac[255 * 3 + 2], 0x3F) << "six bits kept";
    EXPECT_EQ(dac[0 * 3 + 2], 9);
    pc_outp(PC_PORT_DAC_READ_INDEX, 255);
    // Reading this port gives the DAC's state, not the index: 3 after a read index was set, 0
    // after a write index.
    EXPECT_EQ(pc_inp(PC_PORT_DAC_READ_INDEX), 3);
    EXPECT_EQ(pc_inp(PC_PORT_DAC_DATA), 4);
    EXPECT_EQ(pc_inp(PC_PORT_DAC_DATA), 5);
    EXPECT_EQ(pc_inp(PC_PORT_DAC_DATA), 0x3F);
    // The fourth read has passed the end of entry 255 and gives the red of entry 0.
    EXPECT_EQ(pc_inp(PC_PORT_DAC_DATA), 7);
    pc_outp(PC_PORT_DAC_WRITE_INDEX, 0);
    EXPECT_EQ(pc_inp(PC_PORT_DAC_READ_INDEX), 0);
}

TEST_F(Ports, PixelMask) {
    EXPECT_EQ(pc_inp(PC_PORT_DAC_PIXEL_MASK), 0xFF);
    pc_outp(PC_PORT_DAC_PIXEL_MASK, 0x0F);
    EXPECT_EQ(pc_inp(PC_PORT_DAC_PIXEL_MASK), 0x0F);
    EXPECT_EQ(pc_display().pixel_mask, 0x0F);
}

TEST_F(Ports, DefaultPaletteIsTheStandardVgaOne) {
    const uint8_t* dac = pc_display().dac;
    struct Case {
        int entry;
        uint8_t r, g, b;
    };
    for (const Case c :
         {Case{0, 0, 0, 0}, Case{1, 0, 0, 42}, Case{6, 42, 21, 0}, Case{15, 63, 63, 63}, Case{16, 0, 0, 0},
          Case{31, 63, 63, 63}, Case{32, 0, 0, 63}, Case{40, 63, 0, 0}, Case{48, 0, 63, 0}, Case{55, 0, 16, 63},
          Case{56, 31, 31, 63}, Case{104, 0, 0, 28}, Case{176, 0, 0, 16}, Case{247, 11, 12, 16}, Case{248, 0, 0, 0}}) {
        EXPECT_EQ(dac[3 * c.entry + 0], c.r) << c.entry;
        EXPECT_EQ(dac[3 * c.entry + 1], c.g) << c.entry;
        EXPECT_EQ(dac[3 * c.entry + 2], c.b) << c.entry;
    }
}

// Only reads are counted, so the write between them leaves the count at 2. A read of a mapped port
// adds nothing, and a reset starts again from 0.
TEST_F(Ports, UnmappedPortsReadFFAndAreCounted) {
    EXPECT_EQ(pc_unmapped_port_reads(), 0u);
    EXPECT_EQ(pc_inp(0x378), 0xFF);
    pc_outp(0x378, 1);  // ignored
    EXPECT_EQ(pc_inp(0x378), 0xFF);
    EXPECT_EQ(pc_unmapped_port_reads(), 2u);
    pc_inp(PC_PORT_DAC_DATA);
    EXPECT_EQ(pc_unmapped_port_reads(), 2u);
    pc_reset();
    EXPECT_EQ(pc_unmapped_port_reads(), 0u);
}

}  // namespace
