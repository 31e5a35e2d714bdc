// SPDX-License-Identifier: Zlib
// Video modes, pages, banks, the DAC, the mouse driver set-up and the text
// screen, all through the PC's video BIOS (VBE), ports and mouse driver.
#include <algorithm>
#include <cstring>

#include "kit/kit_private.h"
#include "pc/pc.h"

namespace kit_private {
namespace {

// Talks to the video BIOS, the DAC ports and the mouse driver, and keeps the results in one shared
// state that the drawing code reads. Setting a mode picks a row of this table, asks the BIOS for
// it, reads back the window layout, then resets the pages, the bank and the drawing state. Page
// and bank calls work from that layout, so they depend on the mode set last. Initialisation comes
// first, since it replaces the whole state.
constexpr std::array<Mode, 5> kModes{{
    {KIT_MODE_TEXT, 0x0003, 0, 0},
    {KIT_MODE_640X400, 0x0100, 640, 400},
    {KIT_MODE_640X480, 0x0101, 640, 480},
    {KIT_MODE_800X600, 0x0103, 800, 600},
    {KIT_MODE_1024X768, 0x0105, 1024, 768},
}};

// AL 4Fh says the VBE function exists and AH 0 that it succeeded, so both are tested at once.
constexpr uint16_t kVbeOk = 0x004F;

const Mode* find_mode(int number) {
    for (const Mode& m : kModes)
        if (m.number == number) return &m;
    return nullptr;
}

PC_REGS video_bios(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0) {
    return pc_call(0x10, eax, ebx, ecx, edx);
}

bool vbe_ok(const PC_REGS& out) { return out.w.ax == kVbeOk; }

// Runs a VBE function that fills a buffer at ES:DI (00h, 01h) through DPMI:
// conventional memory for the buffer, then a simulated real-mode INT 10h.
bool vbe_buffer_call(uint16_t function, uint16_t cx, uint8_t* result, uint32_t size) {
    // DPMI counts in 16-byte paragraphs, so the size is rounded up: 256 bytes take 16, 512 take
    // 32.
    const PC_REGS allocated = pc_call(0x31, 0x0100, (size + 15) / 16);
    if (allocated.x.cflag) return false;
    const uint16_t segment = allocated.w.ax;
    const uint16_t selector = allocated.w.dx;

    PC_RMREGS rm{};
    rm.eax = function;
    rm.ecx = cx;
    rm.es = segment;
    rm.edi = 0;
    PC_REGS simulate = pc_regs(0x0300, 0x10);
    simulate.ptr = &rm;
    // The carry flag tells only whether the simulation ran; the BIOS's own status comes back in
    // the register block.
    const bool ok = !pc_call(0x31, simulate).x.cflag && (rm.eax & 0xFFFF) == kVbeOk;
    if (ok) std::memcpy(result, pc_linear(uint32_t(segment) * 16), size);

    // Reached on success and failure alike, after the copy, so the conventional memory block is
    // released either way.
    pc_call(0x31, 0x0101, 0, 0, selector);
    return ok;
}

uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Window layout of the set mode from its mode information; the usual 64 KiB
// window A at 0xA0000 when the BIOS gives none.
void read_window_layout(const Mode& mode) {
    // Defaults go in first, so a failed query or a rejected field below leaves a usable value.
    State& st = state();
    st.bytes_per_line = mode.width;
    st.granularity_kb = 64;
    st.write_window = st.read_window = 0;
    st.window_address = PC_WINDOW_A_ADDRESS;

    std::array<uint8_t, 256> info{};
    if (!vbe_buffer_call(0x4F01, mode.vbe, info.data(), info.size())) return;
    const int pitch = word_at(&info[0x10]);
    // A longer pitch is taken only when two pages of it fit in video memory.
    if (pitch >= mode.width && uint64_t(pitch) * mode.height * 2 <= PC_VIDEO_MEMORY_SIZE) st.bytes_per_line = pitch;
    const int granularity = word_at(&info[4]);
    // The granularity must divide 64 evenly, or a 64 KiB bank would not be a whole number of
    // window steps.
    if (granularity > 0 && granularity <= 64 && 64 % granularity == 0) st.granularity_kb = granularity;
    // Bit 0 means the window exists, bit 1 readable, bit 2 writable. Window B is used only when it
    // is write-only (5) or read-only (3); otherwise A serves both.
    const int b_attributes = info[3] & 7;
    st.write_window = b_attributes == 5 ? 1 : 0;
    st.read_window = b_attributes == 3 ? 1 : 0;
    const uint32_t segment = word_at(&info[st.write_window ? 0x0A : 0x08]);
    const uint32_t address = segment * 16;
    if (address != 0 && address + PC_WINDOW_SIZE <= PC_CONVENTIONAL_SIZE) st.window_address = address;
}

void select_window_bank(int window, int bank) {
    const int steps = 64 / state().granularity_kb;
    // The BIOS counts window positions in granularity units: with 4 KB granularity a bank is 16
    // steps, so bank 3 is position 48.
    video_bios(0x4F05, uint32_t(window), 0, uint32_t(bank * steps));
}

}  // namespace

State& state() {
    static State s{.mode = &kModes[0]};
    return s;
}

void reset_drawing_state() {
    State& st = state();
    st.cursor_x = st.cursor_y = 0;
    st.color = 0;
    // Text mode has size 0 x 0, which gives 0 to -1, an empty clip.
    const KIT_CLIP screen{0, st.mode->width - 1, 0, st.mode->height - 1};
    // With a virtual buffer open the current clip belongs to the buffer, so the new screen clip
    // goes to the kept copy.
    if (st.open_buffer >= 0)
        st.screen_clip = screen;
    else
        st.clip = screen;
}

}  // namespace kit_private

using kit_private::state;

void kit_init_protected_mode() {
    kit_private::free_all_fonts();
    kit_private::State& st = state();
    st = kit_private::State{.mode = kit_private::find_mode(KIT_MODE_TEXT)};
}

int kit_init_svga(int flags) {
    (void)flags;  // detection is automatic; there is nothing to force
    std::array<uint8_t, 512> info{};
    return kit_private::vbe_buffer_call(0x4F00, 0, info.data(), info.size()) ? 1 : 0;
}

int kit_get_video_mode() {
    const PC_REGS out = kit_private::video_bios(0x4F03);
    if (kit_private::vbe_ok(out)) {
        // Drops the flag bits 14 and 15, so 0x4101 still matches 0x0101, kit mode 25.
        const uint16_t vbe = out.w.bx & 0x3FFF;
        for (const kit_private::Mode& m : kit_private::kModes)
            if (m.vbe == vbe) return m.number;
    }
    return state().mode->number;
}

void kit_set_video_mode(int mode) {
    const kit_private::Mode* m = kit_private::find_mode(mode);
    if (!m) return;
    kit_private::State& st = state();
    if (m->number == KIT_MODE_TEXT) {
        kit_private::video_bios(0x0003);
        st.bytes_per_line = 0;
    } else {
        // A refused mode returns before any state changes, so the old mode stays in force.
        if (!kit_private::vbe_ok(kit_private::video_bios(0x4F02, m->vbe))) return;
        kit_private::read_window_layout(*m);
    }
    st.mode = m;
    st.bank = -1;
    st.active_page = st.visual_page = 0;
    // Must follow the mode assignment, because the new clip is taken from the current mode's size.
    kit_private::reset_drawing_state();
}

int kit_init_mouse() {
    const PC_REGS out = pc_call(0x33, 0x0000);
    // The driver's reset answers AX FFFFh when present, with the number of buttons in BX.
    return out.w.ax == 0xFFFF ? int(out.w.bx) : -1;
}

// The kit installs no driver event handler of its own and draws no pointer:
// the library above owns the mouse callback and the cursor. So there is
// nothing to show, hide or remove.
void kit_show_mouse_cursor(int visible) { (void)visible; }
void kit_remove_mouse_handler() {}

void kit_reset_text_screen() {
    if (state().mode->number != KIT_MODE_TEXT) return;
    uint8_t* text = pc_linear(0xB8000);
    for (int i = 0; i < 80 * 25; ++i) {
        text[2 * i] = ' ';
        text[2 * i + 1] = 0x07;
    }
}

int kit_get_page_first_bank(int page) {
    const kit_private::State& st = state();
    if (page < 0 || page > 1 || st.mode->number == KIT_MODE_TEXT) return 0;
    const uint32_t page_bytes = uint32_t(st.bytes_per_line) * uint32_t(st.mode->height);
    // Rounds up so that page 1 starts on a bank boundary: 640 x 400 at pitch 640 is 256000 bytes,
    // hence 4 banks.
    const uint32_t banks = (page_bytes + kit_private::kBankSize - 1) / kit_private::kBankSize;
    return page * int(banks);
}

void kit_set_visual_page(int page) {
    kit_private::State& st = state();
    if (page < 0 || page > 1 || st.mode->number == KIT_MODE_TEXT) return;
    st.visual_page = page;
    const uint32_t start = uint32_t(kit_get_page_first_bank(page)) * kit_private::kBankSize;
    const uint32_t pitch = uint32_t(st.bytes_per_line);
    kit_private::video_bios(0x4F07, 0, start % pitch, start / pitch);
}

void kit_set_active_page(int page) {
    kit_private::State& st = state();
    if (page < 0 || page > 1 || st.mode->number == KIT_MODE_TEXT) return;
    // Only recorded; the display does not change.
    st.active_page = page;
}

void kit_switch_bank(int bank) {
    kit_private::State& st = state();
    if (bank < 0 || uint64_t(bank) * kit_private::kBankSize >= PC_VIDEO_MEMORY_SIZE) return;
    kit_private::select_window_bank(st.write_window, bank);
    // With separate windows both must move, or reads would come from another bank than writes.
    if (st.read_window != st.write_window) kit_private::select_window_bank(st.read_window, bank);
    st.bank = bank;
}

void kit_read_dac(int first, int count, uint8_t* rgb) {
    if (!rgb || first < 0 || first > 255 || count <= 0) return;
    // Stops at entry 255: first 250 with count 10 handles 6 entries.
    count = std::min(count, 256 - first);
    pc_outp(PC_PORT_DAC_READ_INDEX, uint8_t(first));
    // The DAC steps to the next entry by itself after three bytes, so the index is sent once.
    for (int i = 0; i < 3 * count; ++i) rgb[i] = pc_inp(PC_PORT_DAC_DATA);
}

void kit_write_dac(int first, int count, const uint8_t* rgb) {
    if (!rgb || first < 0 || first > 255 || count <= 0) return;
    count = std::min(count, 256 - first);
    pc_outp(PC_PORT_DAC_WRITE_INDEX, uint8_t(first));
    // Components have 6 bits; higher bits are cut off, not scaled, so 64 becomes 0.
    for (int i = 0; i < 3 * count; ++i) pc_outp(PC_PORT_DAC_DATA, rgb[i] & 0x3F);
}

void kit_get_cursor(int* x, int* y) {
    if (x) *x = state().cursor_x;
    if (y) *y = state().cursor_y;
}
KIT_CLIP kit_get_clip() { return state().clip; }
KIT_CLIP kit_intersect_clip(KIT_CLIP a, KIT_CLIP b) {
    // Separate rectangles give min above max: 0..10 and 20..30 yield 20..10, which is empty.
    return {std::max(a.minx, b.minx), std::min(a.maxx, b.maxx), std::max(a.miny, b.miny), std::min(a.maxy, b.maxy)};
}
int kit_get_color() { return state().color; }
int kit_get_active_page() { return state().active_page; }
int kit_get_visual_page() { return state().visual_page; }
int kit_get_bytes_per_line() { return state().bytes_per_line; }
int kit_get_mode_width() { return state().mode->width; }
int kit_get_mode_height() { return state().mode->height; }
// Relies on the graphics mode numbers being consecutive.
bool kit_is_banked_mode(int mode) { return mode >= KIT_MODE_640X400 && mode <= KIT_MODE_1024X768; }
int kit_get_bank() { return state().bank; }
uint8_t* kit_get_window() { return pc_linear(state().window_address); }
