// SPDX-License-Identifier: Zlib
// Interrupt entry and the machine as a whole: the software interrupts the
// program issues (video BIOS 0x10, BIOS keyboard 0x16, DOS 0x21 vector get
// and set, DPMI 0x31, mouse driver 0x33), the interrupt vector table with
// the default BIOS handlers, interrupt points, the host hooks and reset.
#include <array>

#include "pc/pc_private.h"

namespace pc_private {
namespace {

void iret_handler() {}
void irq_handler() { pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT); }  // an IRQ nobody handles: just end it

constexpr int kVectors = 256;
constexpr int kKeyboardVector = 9;

constexpr PC_IntHandler default_vector(int vector) {
    if (vector == kKeyboardVector) return bios_keyboard_irq;
    if (vector >= 0x08 && vector <= 0x0F) return irq_handler;  // IRQ 0..7
    return iret_handler;
}

constexpr std::array<PC_IntHandler, kVectors> default_vectors() {
    std::array<PC_IntHandler, kVectors> v{};
    for (int i = 0; i < kVectors; ++i) v[size_t(i)] = default_vector(i);
    return v;
}

struct Machine {
    std::array<PC_IntHandler, kVectors> vectors = default_vectors();
    PC_HOST_HOOKS hooks{};
    bool delivering_keyboard = false;  // interrupts are off inside a handler
    bool input_asked = false;          // see pc_input_asked
};
Machine machine;

// INT 21h: AH = 0x25 sets vector AL to regs.handler (null restores the
// BIOS's own handler); AH = 0x35 returns vector AL in regs.handler.
void dos_service(Call& call) {
    PC_REGS& r = call.regs;
    const size_t vector = r.h.al;
    if (r.h.ah == 0x25)
        machine.vectors[vector] = r.handler ? r.handler : default_vector(int(vector));
    else if (r.h.ah == 0x35)
        r.handler = machine.vectors[vector];
}

void real_mode_service(int intno, Call& call);

// DPMI 0x0300: simulate real-mode interrupt BL with the real-mode register
// structure at regs.ptr; ES:DI of that structure address conventional
// memory. The structure receives the registers and the carry flag the
// service left.
void simulate_real_mode_interrupt(Call& call) {
    PC_REGS& r = call.regs;
    auto* rm = static_cast<PC_RMREGS*>(r.ptr);
    if (!rm) {
        r.x.cflag = 1;
        set_word(r.x.eax, 0x8021);  // invalid value
        return;
    }
    Call real{};
    pc_regs_clear(&real.regs);
    real.regs.x = {rm->eax, rm->ebx, rm->ecx, rm->edx, rm->esi, rm->edi, 0};
    real.es = rm->es;
    real_mode_service(r.h.bl, real);
    rm->eax = real.regs.x.eax;
    rm->ebx = real.regs.x.ebx;
    rm->ecx = real.regs.x.ecx;
    rm->edx = real.regs.x.edx;
    rm->esi = real.regs.x.esi;
    rm->edi = real.regs.x.edi;
    rm->es = real.es;
    rm->flags = uint16_t((rm->flags & ~1u) | (real.regs.x.cflag ? 1u : 0u));
    r.x.cflag = 0;
}

void dpmi_service(Call& call) {
    switch (call.regs.w.ax) {
        case 0x0100:
            return dpmi_allocate(call);
        case 0x0101:
            return dpmi_free(call);
        case 0x0300:
            return simulate_real_mode_interrupt(call);
        default:
            call.regs.x.cflag = 1;
            set_word(call.regs.x.eax, 0x8001);  // unsupported function
            return;
    }
}

// The BIOS and driver services both modes reach; false when intno has none.
bool bios_service(int intno, Call& call) {
    switch (intno) {
        case 0x10:
            video_bios(call);
            return true;
        case 0x16:
            bios_keyboard_service(call);
            return true;
        case 0x33:
            mouse_service(call);
            return true;
        default:
            return false;
    }
}

void real_mode_service(int intno, Call& call) {
    if (!bios_service(intno, call)) run_vector(intno);
}

void kbc_deliver_guarded() {
    if (machine.delivering_keyboard) return;
    machine.delivering_keyboard = true;
    kbc_deliver();
    machine.delivering_keyboard = false;
}

}  // namespace

void run_vector(int vector) {
    if (vector >= 0 && vector < kVectors) machine.vectors[size_t(vector)]();
}

const PC_HOST_HOOKS& host_hooks() { return machine.hooks; }

}  // namespace pc_private

void pc_regs_clear(PC_REGS* regs) {
    if (!regs) return;
    regs->x = PC_DWORDREGS{};
    regs->ptr = nullptr;
    regs->handler = nullptr;
    regs->callback = nullptr;
}

PC_REGS pc_regs(uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
    PC_REGS regs;
    pc_regs_clear(&regs);
    regs.x.eax = eax;
    regs.x.ebx = ebx;
    regs.x.ecx = ecx;
    regs.x.edx = edx;
    return regs;
}

PC_REGS pc_call(int intno, const PC_REGS& in) {
    PC_REGS out;
    pc_int386(intno, &in, &out);
    return out;
}

PC_REGS pc_call(int intno, uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
    return pc_call(intno, pc_regs(eax, ebx, ecx, edx));
}

int pc_int386(int intno, const PC_REGS* in, PC_REGS* out) { return pc_int386x(intno, in, out, nullptr); }

// Services get their own copy of the registers, so in and out may be the same.
int pc_int386x(int intno, const PC_REGS* in, PC_REGS* out, PC_SREGS* sregs) {
    using namespace pc_private;
    Call call{};
    pc_regs_clear(&call.regs);
    if (in) call.regs = *in;
    call.regs.x.cflag = 0;
    call.es = sregs ? sregs->es : 0;
    if (!bios_service(intno, call)) {
        if (intno == 0x21)
            dos_service(call);
        else if (intno == 0x31)
            dpmi_service(call);
        else
            run_vector(intno);
    }
    if (sregs) sregs->es = call.es;
    if (out) *out = call.regs;
    return int(call.regs.x.eax);
}

void pc_private::deliver_pending() {
    kbc_deliver_guarded();
    mouse_deliver();
}

void pc_interrupt_point() {
    pc_private::machine.input_asked = true;
    pc_private::deliver_pending();
}

bool pc_input_asked() { return pc_private::machine.input_asked; }

void pc_idle() {
    pc_private::machine.input_asked = true;
    const PC_HOST_HOOKS& hooks = pc_private::host_hooks();
    if (hooks.idle) hooks.idle();
    pc_interrupt_point();
}

void pc_set_host_hooks(const PC_HOST_HOOKS* hooks) { pc_private::machine.hooks = hooks ? *hooks : PC_HOST_HOOKS{}; }

void pc_reset() {
    using namespace pc_private;
    memory_reset();
    dpmi_reset();
    ports_reset();
    pic_reset();
    dac_reset();
    video_reset();
    kbc_reset();
    bios_keyboard_reset();
    mouse_reset();
    machine.vectors = default_vectors();
    machine.input_asked = false;
    machine.delivering_keyboard = false;
}
