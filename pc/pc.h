// SPDX-License-Identifier: Zlib
// The emulated PC the library runs on: conventional memory with the BIOS data
// area, interrupt entry (video BIOS with VBE, BIOS keyboard, DOS vectors, DPMI,
// mouse driver), I/O ports, the keyboard controller, banked video memory, the
// VGA DAC and the timer tick. Hosts feed it input and read the display from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Registers for interrupt entry. x: 32-bit, w: 16-bit, h: 8-bit views of the
// same registers (little-endian, as on the real machine).
struct PC_DWORDREGS {
    uint32_t eax, ebx, ecx, edx, esi, edi;
    uint32_t cflag;  // carry flag on return: nonzero = the service failed
};
struct PC_WORDREGS {
    uint16_t ax, _ax_hi, bx, _bx_hi, cx, _cx_hi, dx, _dx_hi, si, _si_hi, di, _di_hi;
    uint32_t cflag;
};
struct PC_BYTEREGS {
    uint8_t al, ah, _ax_hi[2], bl, bh, _bx_hi[2], cl, ch, _cx_hi[2], dl, dh, _dx_hi[2];
};

typedef void (*PC_IntHandler)(void);  // an interrupt handler (vector table entry)
struct PC_REGS;
typedef void (*PC_MouseCallback)(const PC_REGS* regs);  // mouse driver user event handler

struct PC_REGS {
    union {
        PC_DWORDREGS x;
        PC_WORDREGS w;
        PC_BYTEREGS h;
    };
    // The flat model hands 32-bit near pointers in EDX/EDI; on a 64-bit host
    // they travel here instead:
    void* ptr;                  // DPMI 0x0300: the real-mode register structure (ES:EDI)
    PC_IntHandler handler;      // INT 21h 0x25 (in: DS:EDX) and 0x35 (out: ES:EBX)
    PC_MouseCallback callback;  // INT 33h 0x0C: ES:EDX
};

struct PC_SREGS {
    uint16_t es, cs, ss, ds, fs, gs;
};

// Real-mode register structure of DPMI function 0x0300 (50 bytes, packed).
#pragma pack(push, 1)
struct PC_RMREGS {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
#pragma pack(pop)
static_assert(sizeof(PC_RMREGS) == 50, "DPMI real-mode register structure is 50 bytes");

void pc_regs_clear(PC_REGS* regs);  // all registers and pointers zero
// Registers with EAX to EDX as given and everything else zero.
PC_REGS pc_regs(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0);
// Interrupt intno entered with in (or with pc_regs of the values); returns
// the registers the service left.
PC_REGS pc_call(int intno, const PC_REGS& in);
PC_REGS pc_call(int intno, uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0);

// Issue software interrupt intno (0x10, 0x16, 0x21, 0x31, 0x33). Returns out->x.eax.
// in and out may be the same. Carry (cflag) is clear unless the service sets it.
// Other numbers call the handler in the vector table. Services that take a
// buffer at ES:DI (VBE 4F00, 4F01) address conventional memory with ES from
// sregs (0 without sregs), as through DPMI 0x0300.
//  0x10  AH=0 AL=3 text mode (bit 7 of AL keeps the screen; other modes are
//        ignored); AH=0x0F AL = mode (3, or the VBE mode's low byte), AH = columns;
//        VBE 4F00-4F03, 4F05 (window A only), 4F06 (BL 0-3), 4F07 (BL 0, 0x80, 1):
//        AX=0x004F, 0x014F failed, 0x024F not possible, 0x034F not in text mode.
//        A mode set clears video memory (unless bit 15) and reloads the default palette.
//  0x16  0x00/0x10 wait for a key (without idle hook and with nothing pending:
//        AX=0 at once), 0x01/0x11 peek (AX=0 when none), 0x02/0x12 shift
//        status, 0x03 typematic (AL=5 set, AL=0 power-on), 0x05 store CX.
//  0x21  0x25 set vector AL to handler (null: the BIOS default), 0x35 get.
//  0x31  0x0100 allocate BX paragraphs (AX segment, DX selector; carry, AX
//        error and BX largest on failure), 0x0101 free DX, 0x0300 real-mode
//        interrupt BL with the PC_RMREGS at ptr.
//  0x33  mouse driver; with no driver only function 0 answers (AX=0).
int pc_int386(int intno, const PC_REGS* in, PC_REGS* out);
int pc_int386x(int intno, const PC_REGS* in, PC_REGS* out, PC_SREGS* sregs);

// ---------------------------------------------------------------------------
// Memory. Conventional memory is 1 MiB of linear addresses; the BIOS data area
// sits at 0x400 with the 32-bit timer tick count at 0x46C. The video window A
// appears at linear 0xA0000..0xAFFFF and always shows the selected bank.
constexpr uint32_t PC_CONVENTIONAL_SIZE = 0x100000;
constexpr uint32_t PC_TICKS_ADDRESS = 0x46C;
constexpr uint32_t PC_WINDOW_A_ADDRESS = 0xA0000;
constexpr uint32_t PC_WINDOW_SIZE = 0x10000;
constexpr uint32_t PC_VIDEO_MEMORY_SIZE = 4u << 20;

uint8_t* pc_linear(uint32_t address);  // pointer to a linear address below 1 MiB
uint8_t* pc_video_memory();            // the whole video memory, linear (4 MiB)

// ---------------------------------------------------------------------------
// I/O ports the PC answers. An unmapped port reads 0xFF.
constexpr uint16_t PC_PORT_PIC_COMMAND = 0x20;       // interrupt controller: end-of-interrupt; reads in-service
constexpr uint16_t PC_PORT_PIC_MASK = 0x21;          // interrupt controller: the IRQ mask register
constexpr uint16_t PC_PORT_KEYBOARD_DATA = 0x60;     // keyboard controller: the scan-code byte presented
constexpr uint16_t PC_PORT_KEYBOARD_PORT_B = 0x61;   // port B: bit 7 high then low acknowledges the byte
constexpr uint16_t PC_PORT_KEYBOARD_STATUS = 0x64;   // keyboard controller status: bit 0 = a byte unread
constexpr uint16_t PC_PORT_DAC_PIXEL_MASK = 0x3C6;   // VGA DAC: ANDed with every pixel on display
constexpr uint16_t PC_PORT_DAC_READ_INDEX = 0x3C7;   // VGA DAC: entry the data port reads next
constexpr uint16_t PC_PORT_DAC_WRITE_INDEX = 0x3C8;  // VGA DAC: entry the data port writes next
constexpr uint16_t PC_PORT_DAC_DATA = 0x3C9;         // VGA DAC: red, green, blue of the entry, in turn
constexpr uint8_t PC_PIC_END_OF_INTERRUPT = 0x20;    // the non-specific EOI command, to PC_PORT_PIC_COMMAND
uint8_t pc_inp(uint16_t port);
void pc_outp(uint16_t port, uint8_t value);
uint32_t pc_unmapped_port_reads();  // reads of unmapped ports since reset, for tests

// ---------------------------------------------------------------------------
// Interrupt points. Pending keyboard bytes (IRQ 1, one interrupt per byte, the
// next only after the end-of-interrupt) and mouse events (the 0x0C callback)
// are delivered here and nowhere else.
void pc_interrupt_point();  // deliver what is pending
void pc_idle();             // a wait loop's pass: host idle service, then deliver
// True once the program has asked for input (an interrupt point or a wait
// loop of its own, not the one at a display start change). Until then the
// program is still setting up, and input scripts have not started.
bool pc_input_asked();

// ---------------------------------------------------------------------------
// Host side. The host installs hooks, feeds input and reads the display.
struct PC_HOST_HOOKS {
    void (*frame_end)();             // display start changed (a page flip): present, pump input
    void (*idle)();                  // program waits: pump input, sleep briefly when nothing came
    void (*mode_changed)(int mode);  // video mode set: 3 = text, else the VBE mode number
};
void pc_set_host_hooks(const PC_HOST_HOOKS* hooks);  // null: no host

// Data directories: where data files (the kit's fonts) are looked for after
// the current directory, in order. The host's start-up sets them; a program
// without one sets them itself or has none. pc_reset keeps them.
void pc_set_data_directories(std::vector<std::string> directories);
const std::vector<std::string>& pc_data_directories();

// Keyboard: whole scan-code sequences (an 0xE0 is never split from its byte).
// Each byte raises IRQ 1 at an interrupt point; the next byte waits for the
// end-of-interrupt (port 0x20), so a handler that never sends one stops
// keyboard delivery until someone does. A sequence that would overflow the
// controller's 4096-byte FIFO is refused whole: false, and nothing is queued
// (the host keeps it and sends it again later).
bool pc_keyboard_send(const uint8_t* bytes, size_t count);
// Typematic: the host reports the key held down (its make sequence) and the
// PC repeats it at the delay and rate set by INT 16h AH=3 while time passes.
void pc_keyboard_hold(const uint8_t* make, size_t count);  // count 0: nothing held
void pc_keyboard_typematic_advance(double milliseconds);
void pc_keyboard_get_typematic(int* delay_ms, double* rate_per_second);

// Mouse driver input. Motion is integrated and clamped to the range of
// functions 7 and 8; an absolute move sets the position (also clamped) and
// counts its distance as motion. Reset (function 0) sets the range to the
// screen of the current mode (0..639 x 0..199 in text mode) and centres the
// pointer. Events (moved only when the position changed) are filtered by
// the 0x0C mask when they happen and wait for an interrupt point.
void pc_mouse_set_present(bool present);  // false: INT 33h function 0 reports no driver
void pc_mouse_motion(int dx, int dy);
void pc_mouse_move_to(int x, int y);
void pc_mouse_button(int button, bool down);  // 0 left, 1 right, 2 middle

// Timer: the BIOS tick count (18.2065 Hz) advances only through these.
void pc_ticks_advance(uint32_t ticks);
uint32_t pc_ticks();

// Display as the host shows it.
struct PC_DISPLAY {
    int mode;                 // 3 = text mode, else the VBE mode number
    int width, height;        // pixels of the mode (0 in text mode)
    uint32_t bytes_per_line;  // scan line length
    uint32_t start;           // display start offset in video memory
    const uint8_t* memory;    // video memory
    const uint8_t* dac;       // 256 x RGB, 6-bit values
    uint8_t pixel_mask;       // port 0x3C6 (PC_PORT_DAC_PIXEL_MASK)
};
PC_DISPLAY pc_display();

// Bank selections, for tests: called with window (0 = A, 1 = B) and bank
// after every VBE function 05h.
typedef void (*PC_BankObserver)(int window, int bank, void* user);
void pc_set_bank_observer(PC_BankObserver observer, void* user);

// Back to power-on state: memory cleared, vectors to the default BIOS handlers,
// text mode, DAC default, keyboard and mouse idle, tick count 0. Tests call it.
void pc_reset();

// ---------------------------------------------------------------------------
// The C runtime's standard assertion, kept in every build: a false expr prints
// "Assertion failed: EXPR, file MODULE, line N" on standard error (standard
// output flushed first) and aborts. MODULE is the source path from the top.
[[noreturn]] void pc_assert_failed(const char* expression, const char* module, int line);
#define PC_ASSERT(expr) ((expr) ? (void)0 : pc_assert_failed(#expr, __FILE__, __LINE__))

// ---------------------------------------------------------------------------
// The vector instructions of the machine running the PC that the fast paths
// of the library and the hosts may use: those the processor has, or none when
// the environment says MORVIT_CPU=baseline, which forces every scalar path.
// Any other non-empty value is ignored with one warning on standard error.
// Worked out once, at the first call (from any thread).
enum : unsigned {
    PC_VECTOR_AVX512F = 1u << 0,     // AVX-512 Foundation
    PC_VECTOR_AVX512VBMI = 1u << 1,  // AVX-512 Foundation, BW and VBMI (byte permutes)
};
unsigned pc_vector_paths();  // the PC_VECTOR_ bits allowed

// ---------------------------------------------------------------------------
// Little-endian values, the byte order of the PC's memory and of its files.
inline uint16_t pc_get_le16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
inline uint32_t pc_get_le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
inline void pc_put_le16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}
inline void pc_put_le32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// ---------------------------------------------------------------------------
// Video memory bank by bank: the one walker of a span of video memory.
// Whoever draws into banked video memory (the kit, the library's direct
// drawing routines, the library's banked transfers) walks its spans here and
// passes its own bank-select call. The walker writes through the linear view
// of the selected bank, so a switch costs no remapping of the window.

// The selected bank of window A in the linear view of video memory
// (pc_video_memory() + bank * PC_WINDOW_SIZE): the bytes the window shows.
uint8_t* pc_selected_bank_memory();
// While deferred, bank selections leave the window's mapping behind; it
// follows when pc_linear is next asked for an address in the window or at
// the next selection made while not deferred.
void pc_defer_window_mapping(bool defer);

// The bank a walk writes, and the bank selected now.
struct PC_BANK_WINDOW {
    uint8_t* bank_memory;  // pc_selected_bank_memory() for bank
    int bank;              // the bank selected now, -1 unknown
};
inline PC_BANK_WINDOW pc_bank_window(int bank) { return {pc_selected_bank_memory(), bank}; }

// Walks count bytes of video memory from offset, in banks of bank_size
// bytes. Before the first byte of each bank the span reaches,
// select_bank(bank) is called, but only when that bank is not the one
// selected already; then piece(pointer into the selected bank, first, n)
// handles bytes first .. first + n - 1 of the span. Inline: it is the inner
// loop of every banked drawing.
template <class SelectBank, class Piece>
inline void pc_walk_banked_span(PC_BANK_WINDOW& w, uint32_t bank_size, uint64_t offset, int count,
                                SelectBank&& select_bank, Piece&& piece) {
    for (int first = 0; first < count;) {
        const int bank = static_cast<int>(offset / bank_size);
        if (bank != w.bank) {
            pc_defer_window_mapping(true);
            select_bank(bank);
            pc_defer_window_mapping(false);
            w = {pc_selected_bank_memory(), bank};
        }
        const uint32_t in_bank = static_cast<uint32_t>(offset % bank_size);
        const int n = static_cast<int>(std::min<uint64_t>(uint64_t(count - first), bank_size - in_bank));
        piece(w.bank_memory + in_bank, first, n);
        first += n;
        offset += uint64_t(n);
    }
}
