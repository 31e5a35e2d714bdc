// SPDX-License-Identifier: Zlib
// Conventional memory, the timer tick count, DPMI memory blocks and
// simulated real-mode interrupts, interrupt entry and the vector table.
#include <gtest/gtest.h>

#include <set>

#include "tests/pc/pc_fixture.h"

namespace {

// Drives the emulated PC's memory services through register calls, then checks the returned
// registers and the bytes in conventional memory. Blocks come from the dos_alloc and dos_free
// helpers, or from raw interrupt 0x31 calls where the carry flag and error registers matter. The
// machine's state is global, so pc_reset runs before each test, and some tests call it again
// midway to check what it clears.
class Memory : public ::testing::Test {
protected:
    void SetUp() override { pc_reset(); }
};

TEST_F(Memory, LinearAddressesCoverOneMegabyte) {
    EXPECT_NE(pc_linear(0), nullptr);
    EXPECT_EQ(pc_linear(0xFFFFF), pc_linear(0) + 0xFFFFF);
    EXPECT_EQ(pc_linear(0x100000), nullptr);
}

TEST_F(Memory, TickCountIsLittleEndianAt46C) {
    EXPECT_EQ(pc_ticks(), 0u);
    pc_ticks_advance(0x01020304);
    const uint8_t* p = pc_linear(PC_TICKS_ADDRESS);
    EXPECT_EQ(p[0], 0x04);
    EXPECT_EQ(p[3], 0x01);
    // 0x01020304 + 0xFEFDFCFC is exactly 0x100000000, so the low 32 bits return to zero.
    pc_ticks_advance(0xFEFDFCFC);  // wraps as a 32-bit count
    EXPECT_EQ(pc_ticks(), 0u);
    pc_ticks_advance(5);
    pc_reset();
    EXPECT_EQ(pc_ticks(), 0u);
}

TEST_F(Memory, DpmiBlocksAreDistinctAndReused) {
    uint16_t sel_a = 0, sel_b = 0, sel_c = 0;
    const uint16_t a = dos_alloc(512, &sel_a);
    const uint16_t b = dos_alloc(266, &sel_b);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(sel_a, sel_b);
    // Segments count 16-byte paragraphs: 512 bytes take 32 of them, so the second block can start
    // at a + 32 at the earliest.
    EXPECT_GE(b, a + 32) << "blocks do not overlap";
    EXPECT_GE(a, 0x1000) << "blocks stay clear of the vectors, BIOS and DOS";
    // Segment times 16 is the linear address; the block must end at or below 0xA0000, where video
    // memory begins.
    EXPECT_LE(uint32_t(b) * 16 + 266, 0xA0000u);
    EXPECT_TRUE(dos_free(sel_a));
    EXPECT_FALSE(dos_free(sel_a)) << "already freed";
    EXPECT_FALSE(dos_free(0x1234));
    // 100 bytes round up to 7 paragraphs, which fit in the 32 just freed.
    EXPECT_EQ(dos_alloc(100, &sel_c), a) << "first fit reuses the freed block";
    EXPECT_TRUE(dos_free(sel_b));
    EXPECT_TRUE(dos_free(sel_c));
}

TEST_F(Memory, DpmiAllocationFailureSetsCarryAndLargestBlock) {
    PC_REGS out = pc_call(0x31, 0x0100, 0xFFFF);
    EXPECT_NE(out.x.cflag, 0u);
    EXPECT_EQ(out.w.ax, 0x0008);
    // On failure BX holds the largest free block in paragraphs, here the whole pool of 0x9000
    // between segments 0x1000 and 0xA000.
    EXPECT_EQ(out.w.bx, 0xA000 - 0x1000);
    // A request for zero paragraphs is refused too.
    out = pc_call(0x31, 0x0100, 0);
    EXPECT_NE(out.x.cflag, 0u);
    // The largest block can be had whole, then nothing more.
    out = pc_call(0x31, 0x0100, 0x9000);
    ASSERT_EQ(out.x.cflag, 0u);
    EXPECT_NE(pc_call(0x31, 0x0100, 1).x.cflag, 0u);
    // pc_reset frees every block.
    pc_reset();
    EXPECT_EQ(pc_call(0x31, 0x0100, 0x9000).x.cflag, 0u);
}

TEST_F(Memory, SimulatedRealModeInterruptUsesTheStructure) {
    PC_RMREGS rm{};
    rm.eax = 0x4F03;
    rm.flags = 1;  // carry in: the service reports its own
    ASSERT_TRUE(real_mode_int(0x10, &rm));
    EXPECT_EQ(rm.eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(rm.ebx & 0xFFFF, 3u);
    EXPECT_EQ(rm.flags & 1, 0);

    PC_REGS in = pc_regs(0x0300, 0x10);  // no structure
    PC_REGS out;
    pc_int386(0x31, &in, &out);
    EXPECT_NE(out.x.cflag, 0u);
    EXPECT_NE(pc_call(0x31, 0x0501).x.cflag, 0u) << "unsupported DPMI function";
}

TEST_F(Memory, RegistersInAndOutMayBeTheSameAndUpperHalvesSurvive) {
    // The service writes only AX, so the 0x1234 in the upper half of EAX must come back beside the
    // new 0x004F.
    PC_REGS r = pc_regs(0x12344F03);
    EXPECT_EQ(pc_int386(0x10, &r, &r), 0x1234004F);
    EXPECT_EQ(r.w.ax, 0x004F);
    EXPECT_EQ(r.h.ah, 0x00);
    EXPECT_EQ(r.w.bx, 3);
}

void my_handler() {}

TEST_F(Memory, VectorsGetAndSet) {
    // AH 0x35 reads a vector and 0x25 sets one; AL is the vector number, here 9.
    PC_REGS in = pc_regs(0x3509), out;
    pc_int386(0x21, &in, &out);
    const PC_IntHandler bios = out.handler;
    ASSERT_NE(bios, nullptr);
    in = pc_regs(0x2509);
    in.handler = my_handler;
    pc_int386(0x21, &in, &out);
    in = pc_regs(0x3509);
    pc_int386(0x21, &in, &out);
    EXPECT_EQ(out.handler, my_handler);
    in = pc_regs(0x3508);
    pc_int386(0x21, &in, &out);
    // Vector 8 is read to show that setting vector 9 left its neighbour alone.
    EXPECT_NE(out.handler, my_handler);
    // Null puts the BIOS's own handler back; so does reset.
    in = pc_regs(0x2509);
    pc_int386(0x21, &in, &out);
    in = pc_regs(0x3509);
    pc_int386(0x21, &in, &out);
    EXPECT_EQ(out.handler, bios);
    in = pc_regs(0x2509);
    in.handler = my_handler;
    pc_int386(0x21, &in, &out);
    pc_reset();
    in = pc_regs(0x3509);
    pc_int386(0x21, &in, &out);
    EXPECT_EQ(out.handler, bios);
}

}  // namespace
