// SPDX-License-Identifier: Zlib
// The 8259 interrupt controller, as far as the PC needs it: the in-service
// register with end-of-interrupt commands on port 0x20 and the mask register
// on port 0x21. Only IRQ 1 (the keyboard) is raised; the mouse driver's
// callback is an interrupt point of its own, not an IRQ here.
#include "pc/pc_private.h"

namespace pc_private {
namespace {

constexpr uint8_t kEoiSpecific = 0x60;  // 0x60 + IRQ number

struct Pic {
    uint8_t in_service = 0;  // bit n: IRQ n is being handled
    uint8_t mask = 0;        // bit n: IRQ n is masked
};
Pic pic;

}  // namespace

void pic_reset() { pic = Pic{}; }

// An IRQ can be raised when it is not masked and neither it nor an IRQ of
// higher priority (lower number) is in service.
bool pic_can_deliver(int irq) {
    const uint8_t bit = uint8_t(1u << irq);
    const uint8_t blocking = uint8_t(bit | (bit - 1));
    return !(pic.mask & bit) && !(pic.in_service & blocking);
}

void pic_begin(int irq) { pic.in_service = uint8_t(pic.in_service | (1u << irq)); }

// Port 0x20 reads give the in-service register (as after OCW3 "read ISR");
// port 0x21 the mask.
uint8_t pic_read(uint16_t port) { return port == PC_PORT_PIC_COMMAND ? pic.in_service : pic.mask; }

void pic_write(uint16_t port, uint8_t value) {
    if (port == PC_PORT_PIC_MASK) {
        pic.mask = value;
        return;
    }
    if (value == PC_PIC_END_OF_INTERRUPT)
        pic.in_service = uint8_t(pic.in_service & (pic.in_service - 1));  // highest priority first
    else if ((value & 0xF8) == kEoiSpecific)
        pic.in_service = uint8_t(pic.in_service & ~(1u << (value & 7)));
}

}  // namespace pc_private
