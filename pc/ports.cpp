// SPDX-License-Identifier: Zlib
// The I/O port table: which device answers which port. A read of a port no
// device answers gives 0xFF, as an empty bus does, and is counted so that
// tests can see it; writes to such ports are ignored.
#include <atomic>

#include "pc/pc_private.h"

namespace pc_private {
namespace {

std::atomic<uint32_t> unmapped_reads{0};

bool is_pic(uint16_t port) { return port == PC_PORT_PIC_COMMAND || port == PC_PORT_PIC_MASK; }
bool is_kbc(uint16_t port) {
    return port == PC_PORT_KEYBOARD_DATA || port == PC_PORT_KEYBOARD_PORT_B || port == PC_PORT_KEYBOARD_STATUS;
}
bool is_dac(uint16_t port) { return port >= PC_PORT_DAC_PIXEL_MASK && port <= PC_PORT_DAC_DATA; }

}  // namespace

void ports_reset() { unmapped_reads = 0; }

}  // namespace pc_private

uint8_t pc_inp(uint16_t port) {
    using namespace pc_private;
    if (is_pic(port)) return pic_read(port);
    if (is_kbc(port)) return kbc_read(port);
    if (is_dac(port)) return dac_read(port);
    ++unmapped_reads;
    return 0xFF;
}

void pc_outp(uint16_t port, uint8_t value) {
    using namespace pc_private;
    if (is_pic(port))
        pic_write(port, value);
    else if (is_kbc(port))
        kbc_write(port, value);
    else if (is_dac(port))
        dac_write(port, value);
}

uint32_t pc_unmapped_port_reads() { return pc_private::unmapped_reads; }
