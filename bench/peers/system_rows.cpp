// SPDX-License-Identifier: Zlib
// The rows of whole operations: a bank switch, a whole headless viewer
// frame, and the window host's present of a changed frame (SDL's dummy
// video driver).
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/viewer.h"
#include "bench/peers/paths.h"
#include "host/host.h"
#include "kit/kit.h"
#include "lib/mouse/mouse.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"

#include <SDL.h>

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kViewerWarmFrames = 5;  // frames before the timed ones: the mouse has moved by then
constexpr int kViewerFrames = 30;     // frames timed per iteration
constexpr int kPresentIterations = 30;
constexpr int kFrameBytes = 4 * kScreenBytes;  // the 32-bit picture the window converts
constexpr int kViewerTextRows = 48;            // the viewer's three lines of text are above

void start_kit(bool banked) {
    pc_reset();
    kit_init_protected_mode();
    kit_init_virtual_buffers();
    if (!banked) return;
    kit_init_svga(0);
    kit_set_video_mode(KIT_MODE_640X480);
}

// ---------------------------------------------------------------------------
// A bank switch: VBE 4F05 through the kit.

void add_bank_switch_row(Catalogue& c) {
    Row row{"kit_switch_bank (VBE 4F05)"};
    Path path;
    path.setup = [] { start_kit(true); };
    path.run = [](int) {
        static int bank = 0;
        kit_switch_bank(bank ^= 1);
    };
    // A byte written through the window after a switch lands in that bank.
    path.check = [] {
        kit_switch_bank(1);
        *pc_linear(0xA0000) = 0x5A;
        kit_switch_bank(0);
        *pc_linear(0xA0000) = 0x33;
        if (pc_video_memory()[0x10000] != 0x5A || pc_video_memory()[0] != 0x33)
            return std::string("a write through the window did not land in the selected bank");
        return std::string();
    };
    row.paths[kOurs] = c.add("kit_switch_bank", path);
    row.goals = {{kAtMostNs, 100}};
    c.rows.push_back(row);
}

// A bank switch inside a drawer: the one walker selects the bank, writes
// through the linear view and leaves the window's remapping until the window
// is next read (a program's own 4F05, above, still remaps at once).

PC_BANK_WINDOW walked_window{};

void walk_one_byte(uint32_t offset, uint8_t value) {
    pc_walk_banked_span(walked_window, PC_WINDOW_SIZE, offset, 1, kit_switch_bank,
                        [value](uint8_t* d, int, int) { *d = value; });
}

void add_walked_bank_switch_row(Catalogue& c) {
    Row row{"bank switch in a drawer (walker)"};
    Path path;
    path.setup = [] {
        start_kit(true);
        walked_window = pc_bank_window(kit_get_bank());
    };
    path.run = [](int) {
        static uint32_t offset = 0;
        offset ^= PC_WINDOW_SIZE;
        walk_one_byte(offset, 1);
    };
    // The byte lands in its bank, and the window shows that bank when read.
    path.check = [] {
        walk_one_byte(PC_WINDOW_SIZE + 7, 0x5A);
        if (pc_video_memory()[PC_WINDOW_SIZE + 7] != 0x5A || pc_linear(0xA0000)[7] != 0x5A)
            return std::string("a walked write did not land in its bank, or the window did not follow");
        return std::string();
    };
    row.paths[kOurs] = c.add("walked bank switch", path);
    row.goals = {{kAtMostNs, 100}};
    c.rows.push_back(row);
}

// ---------------------------------------------------------------------------
// A whole viewer frame, headless: the viewer runs in this process with hooks
// that count its page flips, time kViewerFrames of them and then press
// Escape. One mouse move makes every pass redraw.

struct ViewerRun {
    int frames = 0, idles = 0;
    Clock::time_point start, end;
    std::vector<uint8_t> shown;  // the page on display at the last timed frame
    int mouse_x = 0, mouse_y = 0;
};
ViewerRun viewer_run;

void press_escape() {
    const uint8_t esc[] = {0x01, 0x81};
    pc_keyboard_send(esc, sizeof esc);
}

void on_viewer_frame() {
    ViewerRun& r = viewer_run;
    ++r.frames;
    if (r.frames == 1) pc_mouse_motion(8, 8);
    if (r.frames == kViewerWarmFrames) r.start = Clock::now();
    if (r.frames != kViewerWarmFrames + kViewerFrames) return;
    r.end = Clock::now();
    const PC_DISPLAY d = pc_display();
    r.shown.assign(d.memory + d.start, d.memory + d.start + kScreenBytes);
    r.mouse_x = Mouse_GetX();
    r.mouse_y = Mouse_GetY();
    press_escape();
}

// A viewer that stops redrawing would wait for ever: end it.
void on_viewer_idle() {
    if (++viewer_run.idles == 1000) press_escape();
}

void on_viewer_mode(int) {}

const PC_HOST_HOOKS kViewerHooks{on_viewer_frame, on_viewer_idle, on_viewer_mode};

// Seconds per frame, 0 when the viewer stopped drawing.
double run_viewer() {
    viewer_run = ViewerRun{};
    pc_reset();
    pc_set_host_hooks(&kViewerHooks);
    std::string a0 = "morvit", a1 = data_file("demo.pal"), a2 = data_file("demo.spr");
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    const int status = Viewer_Main(3, argv);
    pc_set_host_hooks(nullptr);
    if (status != 0 || viewer_run.shown.empty()) return 0;
    return std::chrono::duration<double>(viewer_run.end - viewer_run.start).count() / kViewerFrames;
}

// The viewer's picture below its text lines: black, with the sprite's first
// image where the mouse put it (stored runs as stored, remapped runs in a
// colour other than 0: the viewer's colour banks are its own).
std::string check_viewer() {
    if (run_viewer() <= 0) return "the viewer stopped redrawing";
    const Sprite& d = demo_images()[0];
    std::vector<bool> remapped;
    const std::vector<uint8_t> image = decode_block(d.mixed_strips[0].data(), d.width, d.height, table(), &remapped);
    const int left = viewer_run.mouse_x - d.width, top = viewer_run.mouse_y - d.height;
    for (int y = kViewerTextRows; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
            const int ix = x - left, iy = y - top;
            const bool inside = ix >= 0 && ix < d.width && iy >= 0 && iy < d.height;
            const size_t at = inside ? size_t(iy) * d.width + ix : 0;
            const uint8_t got = viewer_run.shown[size_t(y) * kScreenW + x];
            const bool right = !inside || image[at] == 0 ? got == 0 : remapped[at] ? got != 0 : got == image[at];
            if (!right)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of the viewer's frame is " +
                       std::to_string(got);
        }
    return "";
}

int viewer_limit_buffers[kSlots];

void start_viewer_limit() {
    start_kit(false);
    for (int slot = 0; slot < kSlots; ++slot)
        viewer_limit_buffers[slot] = kit_define_virtual_buffer(screen(slot), kScreenW, kScreenH);
}

Place viewer_place() {
    const Sprite& d = demo_images()[0];
    return Place{(kScreenW - d.width) / 2, (kScreenH - d.height) / 2};
}

// The limit: the screen cleared and the sprite drawn once, as the viewer's
// frame does at the least.
void clear_and_draw(int slot) {
    const Sprite& d = demo_images()[0];
    limit_fill(screen(slot), 0, kScreenBytes);
    kit_open_virtual_buffer(viewer_limit_buffers[slot]);
    kit_move_to(viewer_place().x, viewer_place().y + d.height - 1);
    Vid_DrawRleFrame(d.mixed_strips[0].data(), d.width, d.height, table());
}

std::vector<uint8_t> expected_clear_and_draw() {
    const Sprite& d = demo_images()[0];
    std::vector<uint8_t> out(kScreenBytes, 0);
    composite_onto(out, d.shown, d.width, d.height, viewer_place());
    return out;
}

void add_viewer_row(Catalogue& c) {
    Row row{"headless viewer frame (÷ limit: memset of the screen + one Vid_DrawRleFrame)"};
    Path frame;
    frame.setup = [] { pc_set_data_directories({MORVIT_BUILD_DATA_DIR}); };  // font.fgf: no host start yet
    frame.measure = run_viewer;
    frame.check = check_viewer;
    frame.iterations = c.short_pass ? 2 : 10;
    row.paths[kOurs] = c.add("viewer frame", frame);
    row.paths[kLimit] =
        c.add("memset + Vid_DrawRleFrame", screen_path(clear_and_draw, expected_clear_and_draw(), start_viewer_limit));
    row.goals = {{kWithinLimit, 3}};
    c.rows.push_back(row);
}

// ---------------------------------------------------------------------------
// The window host's present of a changed frame: the two pages hold different
// pictures and every flip shows the other. The host paces its presents to
// the display's refresh by sleeping, so its CPU time is what counts. The
// host has no call that presents alone: this times a page flip, of which
// the present is nearly all.

void start_window() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("MORVIT_VIDEO");
    static char name[] = "peers_bench";
    char* argv[] = {name, nullptr};
    host_start(name, 1, argv);
    start_kit(true);  // the window opens with the graphics mode
    for (int page = 0; page < 2; ++page) {
        kit_set_active_page(page);
        for (int band = 0; band < 8; ++band) {
            kit_set_color(1 + page * 8 + band);
            kit_fill_rect(band * 80, band * 80 + 79, 0, kScreenH - 1);
        }
    }
}

void flip() {
    static int page = 0;
    kit_set_visual_page(page ^= 1);
}

constexpr uint8_t widen(uint8_t v) { return uint8_t((v & 0x3F) << 2 | (v & 0x3F) >> 4); }

// After a flip the window's surface shows the page through the DAC.
std::string check_present() {
    flip();
    SDL_Window* window = SDL_GetWindowFromID(1);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || surface->w != kScreenW || surface->h != kScreenH || surface->format->BytesPerPixel != 4)
        return "no 640 x 480 window surface to read the picture from";
    const PC_DISPLAY d = pc_display();
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
            const uint8_t index = d.memory[d.start + size_t(y) * d.bytes_per_line + x] & d.pixel_mask;
            const uint32_t pixel = static_cast<const uint32_t*>(surface->pixels)[size_t(y) * (surface->pitch / 4) + x];
            uint8_t r, g, b;
            SDL_GetRGB(pixel, surface->format, &r, &g, &b);
            if (r != widen(d.dac[3 * index]) || g != widen(d.dac[3 * index + 1]) || b != widen(d.dac[3 * index + 2]))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") of the window is not colour " +
                       std::to_string(index);
        }
    return "";
}

void add_present_row(Catalogue& c) {
    Row row{"window host present of a changed 640x480 frame (÷ limit: memcpy of 1.2 MB)"};
    Path present;
    present.setup = start_window;
    present.run = [](int) { flip(); };
    present.check = check_present;
    present.iterations = c.short_pass ? 3 : kPresentIterations;
    present.cpu_time = true;
    row.paths[kOurs] = c.add("window present", present);
    static std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    row.paths[kLimit] =
        c.add("memcpy 1.2 MB",
              Path{{}, [](int) { limit_copy(to.data(), from.data(), to.size()); }, [] { return std::string(); }});
    row.goals = {{kWithinLimit, 1.5}};
    c.rows.push_back(row);
}

}  // namespace

void add_system_rows(Catalogue& c) {
    add_bank_switch_row(c);
    add_walked_bank_switch_row(c);
    add_viewer_row(c);
    add_present_row(c);
}

}  // namespace peers
