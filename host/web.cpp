// SPDX-License-Identifier: Zlib
// The browser host: shows the emulated display on the page's canvas and turns
// the page's keys, mouse and clock into the PC's scan codes, mouse motion and
// timer ticks. The program runs as it does on the desktop; its wait loops and
// page flips hand control back to the browser (morvit_wait_for_input), and the
// page's events arrive in between. The page (web/morvit-page.js) provides
// Module.showFrame, Module.savePicture and Module.stopRequested, and calls
// the functions exported at the end (touch drag, palette view).
#include "host/host.h"
#include "host/host_private.h"
#include "host/png/png.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Every program linking this host is linked with "-u morvit_host_web" (host/CMakeLists.txt).
extern "C" const char morvit_host_web = 0;

// From host/web_library.js: sleeps until the page's input arrives or ms pass.
extern "C" void morvit_wait_for_input(int ms);

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kCanvas = "#canvas";
constexpr double kIdleWaitSeconds = 0.25;  // the longest wait when no input comes
constexpr double kFrameSeconds = 1.0 / 60;

struct Page {
    bool visible = false;         // a graphics mode is on display
    bool pointer_locked = false;  // motion is relative
    bool stopping = false;        // the page asked the program to quit
    Clock::time_point last_present;
    host_private::ShownBytes shown;     // the display as last drawn
    host_private::ColourTable colours;  // and its colours
    std::vector<uint8_t> rgba;          // the picture as the canvas takes it
};
Page page;

double seconds_since(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

// The display as the monitor would show it, on the canvas; an unchanged
// picture is not drawn again. True when the picture changed.
bool draw() {
    PC_DISPLAY display = pc_display();
    page.last_present = Clock::now();
    const bool colours_changed = host_private::update_colour_table(display, &page.colours);
    const bool bytes_changed = host_private::remember_shown_bytes(display, &page.shown);
    if (!colours_changed && !bytes_changed) return false;
    page.rgba.resize(static_cast<size_t>(page.shown.width) * page.shown.height * 4);
    host_private::convert_frame(display, page.colours, page.rgba.data(), page.shown.width * 4);
    EM_ASM({ Module['showFrame'](HEAPU8.subarray($0, $0 + $1 * $2 * 4), $1, $2); }, page.rgba.data(), page.shown.width,
           page.shown.height);
    return true;
}

void save_picture() {
    PC_DISPLAY display = pc_display();
    host_private::Frame frame;
    host_private::display_frame(display, &frame);
    std::vector<uint8_t> png;
    std::string error;
    if (!host_private::encode_shot(frame, display.dac, &png, &error)) return;
    EM_ASM({ Module['savePicture'](HEAPU8.slice($0, $0 + $1)); }, png.data(), png.size());
}

// The page wants the run to end (new files chosen): as a closed window.
void check_stop() {
    if (page.stopping || !EM_ASM_INT({ return Module['stopRequested'] ? 1 : 0; })) return;
    page.stopping = true;
    host_private::quit();
}

// Keys the browser keeps: reload, full screen, developer tools.
bool page_key(const EmscriptenKeyboardEvent& e) {
    return std::strcmp(e.code, "F5") == 0 || std::strcmp(e.code, "F11") == 0 || std::strcmp(e.code, "F12") == 0 ||
           (e.ctrlKey && std::strcmp(e.code, "KeyR") == 0);
}

// Input came: the sleeping program wakes to take it.
void wake() {
    EM_ASM({
        if (Module['wakeHost']) Module['wakeHost']();
    });
}

// The page acts on PrintScreen alone; F5 is the browser's, and the other
// chords' keys go to the PC.
constexpr unsigned kPageChords = host_private::key_chord(host_private::KeyResult::shot);

EM_BOOL key(const EmscriptenKeyboardEvent& e, bool pressed) {
    if (page_key(e)) return EM_FALSE;
    // The time slept so far passes before a press, not while the key is held.
    if (pressed && !e.repeat) host_private::real_time_advance();
    const host_private::KeyEvent key{host_private::key_usage_of_dom_code(e.code), pressed, e.repeat != 0,
                                     e.ctrlKey != 0, e.altKey != 0};
    switch (host_private::key_input(key, kPageChords)) {
        case host_private::KeyResult::not_taken:
            return EM_FALSE;
        case host_private::KeyResult::sent:
            wake();
            return EM_TRUE;
        case host_private::KeyResult::shot:
            save_picture();
            return EM_TRUE;
        default:
            return EM_TRUE;
    }
}

EM_BOOL key_down(int, const EmscriptenKeyboardEvent* e, void*) { return key(*e, true); }
EM_BOOL key_up(int, const EmscriptenKeyboardEvent* e, void*) { return key(*e, false); }

EM_BOOL lost_focus(int, const EmscriptenFocusEvent*, void*) {
    host_private::keyboard_let_go();
    return EM_FALSE;
}

// Under Pointer Lock the motion is relative, as from a real mouse. Without
// it the pointer's place over the canvas becomes the driver's position.
EM_BOOL mouse_move(int, const EmscriptenMouseEvent* e, void*) {
    if (!page.visible) return EM_FALSE;
    wake();
    if (page.pointer_locked) {
        if (e->movementX || e->movementY)
            pc_mouse_motion(static_cast<int>(e->movementX), static_cast<int>(e->movementY));
        return EM_TRUE;
    }
    double css_width = 0, css_height = 0;
    emscripten_get_element_css_size(kCanvas, &css_width, &css_height);
    if (css_width <= 0 || css_height <= 0) return EM_FALSE;
    PC_DISPLAY display = pc_display();
    pc_mouse_move_to(static_cast<int>(static_cast<double>(e->targetX) * display.width / css_width),
                     static_cast<int>(static_cast<double>(e->targetY) * display.height / css_height));
    return EM_TRUE;
}

EM_BOOL mouse_button(int type, const EmscriptenMouseEvent* e, void*) {
    static constexpr int kButtons[] = {0, 2, 1};  // DOM left, middle, right
    bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (down && !page.pointer_locked && page.visible) emscripten_request_pointerlock(kCanvas, EM_TRUE);
    if (e->button < 3) pc_mouse_button(kButtons[e->button], down);
    wake();
    return EM_TRUE;
}

EM_BOOL pointer_lock_changed(int, const EmscriptenPointerlockChangeEvent* e, void*) {
    page.pointer_locked = e->isActive;
    return EM_FALSE;
}

void listen() {
    emscripten_set_keydown_callback(kCanvas, nullptr, EM_FALSE, key_down);
    emscripten_set_keyup_callback(kCanvas, nullptr, EM_FALSE, key_up);
    emscripten_set_blur_callback(kCanvas, nullptr, EM_FALSE, lost_focus);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_FALSE, mouse_move);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, mouse_button);
    emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, mouse_button);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE,
                                              pointer_lock_changed);
}

// The browser's turn: its events run while the program sleeps.
void hand_over(double seconds) {
    morvit_wait_for_input(static_cast<int>(std::max(0.0, seconds) * 1000));
    host_private::keyboard_flush();
    host_private::real_time_advance();
    host_private::script_service(false);
    check_stop();
}

// How long a waiting program sleeps: while a key is held, no longer than a
// frame, so that the PC's repeats come on time.
double idle_wait() { return host_private::keyboard_holding() ? kFrameSeconds : kIdleWaitSeconds; }

// A page flip: show it, then wait out the rest of the frame. A program that
// flips unchanged pictures (the viewer does while the mouse is off its start)
// waits as an idle one, until input comes.
void web_frame_end() {
    bool changed = page.visible && draw();
    hand_over(changed ? kFrameSeconds - seconds_since(page.last_present) : idle_wait());
}

// A waiting program; the mouse callback may have drawn on the visible page.
void web_idle() {
    hand_over(idle_wait());
    if (page.visible && seconds_since(page.last_present) >= kFrameSeconds) draw();
}

void web_mode_changed(int mode) {
    page.visible = mode != host_private::kTextMode;
    if (!page.visible && page.pointer_locked) emscripten_exit_pointerlock();
}

const PC_HOST_HOOKS kWebHooks = {web_frame_end, web_idle, web_mode_changed};

}  // namespace

// A finger dragged over the picture: relative motion in screen pixels, as
// the mouse's under Pointer Lock.
extern "C" EMSCRIPTEN_KEEPALIVE void morvit_pointer_motion(int dx, int dy) {
    if (!page.visible || (dx == 0 && dy == 0)) return;
    pc_mouse_motion(dx, dy);
    wake();
}

// The page's palette view: the 256 DAC colours as the screen shows them,
// R, G, B each, 768 bytes.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* morvit_palette_rgb() {
    static uint8_t rgb[3 * 256];
    const uint8_t* dac = pc_display().dac;
    for (int i = 0; i < 3 * 256; i++) rgb[i] = host_png_widen(dac[i]);
    return rgb;
}

// The input script's shots, into the in-memory file system.
bool host_private::shot_write(const char* path, std::string* error) {
    PC_DISPLAY display = pc_display();
    Frame frame;
    display_frame(display, &frame);
    std::vector<uint8_t> png;
    if (!encode_shot(frame, display.dac, &png, error)) return false;
    FILE* file = std::fopen(path, "wb");
    bool written = file && std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written) *error = std::strerror(errno);
    return written;
}

void host_start(const char* program, int argc, char** argv) {
    host_private::common_start(program, argc, argv);
    host_private::real_time_start();
    listen();
    pc_set_host_hooks(&kWebHooks);
}
