// SPDX-License-Identifier: Zlib
// The window host: shows the emulated display in an SDL2 window and turns the
// desktop's keyboard, mouse and clock into the PC's scan codes, mouse motion
// and timer ticks. The window opens when the program first sets a graphics
// mode and hides in text mode.
#include "host/host.h"
#include "host/host_private.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>

// SDL scancodes are USB HID usage numbers, which the scan-code table uses.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_UP == 82 && SDL_SCANCODE_KP_8 == 96 &&
              SDL_SCANCODE_PAUSE == 72 && SDL_SCANCODE_LCTRL == 224);

// Every program linking this host is linked with "-u morvit_host_window" (host/CMakeLists.txt).
extern "C" const char morvit_host_window = 0;

namespace {

using host_private::command_line;
using host_private::program_name;

using Clock = std::chrono::steady_clock;
constexpr int kIdleWaitMs = 5;
constexpr int kNoWindowStatus = 1;

// Where the picture sits in the window surface: its top left corner and
// scale (0 until it is first drawn there).
struct Placement {
    int x = 0, y = 0, scale = 0;
};

struct WindowState {
    SDL_Window* window = nullptr;
    // The picture goes to the window either through SDL's renderer, as a
    // texture, or (where the renderer would draw on the processor anyway)
    // straight into the window surface, converted there at its scale.
    bool through_surface = false;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_width = 0, texture_height = 0;
    Placement placement;                        // through the surface
    host_private::ColourTable surface_colours;  // colours in the surface's pixel format
    Uint32 surface_format = SDL_PIXELFORMAT_UNKNOWN;
    int motion_left_x = 0, motion_left_y = 0;     // held motion not yet passed on, in window pixels
    int windowed_width = 0, windowed_height = 0;  // the window's size before full screen
    bool visible = false, focused = false, hold = true;
    bool pointer_held = false;  // relative motion goes to the mouse driver
    double frame_seconds = 1.0 / 60;
    Clock::time_point last_present;
    int shot_number = 0;
    long presents = 0;                  // pictures presented, for MORVIT_COUNT_PRESENTS
    std::string way;                    // how: SDL's renderer named, or the window surface
    host_private::ShownBytes shown;     // the display as last drawn
    host_private::ColourTable colours;  // and its colours
};
WindowState win;

[[noreturn]] void no_window() {
    std::fprintf(stderr, "%s: cannot open a window (%s); set MORVIT_VIDEO=headless to run without a display\n",
                 program_name(), SDL_GetError());
    std::exit(kNoWindowStatus);
}

// SDL turns SIGINT and SIGTERM into a quit request once it runs; a hang-up
// (the terminal went away) is taken the same way, so the program's normal
// shutdown runs. A signal the parent set to be ignored stays ignored.
volatile std::sig_atomic_t hangup = 0;

void note_hangup(int) { hangup = 1; }

void catch_hangup() {
    struct sigaction action {};
    if (sigaction(SIGHUP, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) return;
    action.sa_handler = note_hangup;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

// The window destroyed from outside (a window manager's kill, xdotool
// windowclose): each of SDL's later requests on it fails, and Xlib's default
// error handler would end the program with status 1. The X error handler
// takes those failures as the window closed; other errors go on to the
// handler before it (SDL's, then Xlib's).
struct LostWindow {
    unsigned long id = 0;  // the X window, 0 where SDL does not use X
    bool lost = false;     // a request on it failed
    bool reported = false;
};
LostWindow lost_window;

#if defined(SDL_VIDEO_DRIVER_X11)
XErrorHandler previous_x_error_handler = nullptr;

int note_x_error(Display* display, XErrorEvent* error) {
    if (lost_window.id && error->resourceid == lost_window.id &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        lost_window.lost = true;
        return 0;
    }
    return previous_x_error_handler ? previous_x_error_handler(display, error) : 0;
}

// Installs the handler through the X library SDL has loaded, so that the
// program need not link it.
void watch_for_lost_window() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    if (auto set_handler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(xlib, "XSetErrorHandler"))) {
        lost_window.id = info.info.x11.window;
        previous_x_error_handler = set_handler(note_x_error);
    }
    dlclose(xlib);
}
#else
void watch_for_lost_window() {}
#endif

// SDL's shutdown at exit. Once the window is lost it is left out: SDL puts
// back Xlib's own error handler before its last requests on the window, and
// that handler would end the program with status 1. The X server frees what
// the program held when it exits.
void quit_sdl() {
    if (!lost_window.lost) SDL_Quit();
}

// A hang-up, or the window lost, since the last pump becomes the quit
// request SDL makes when the window is closed.
void post_outside_quit() {
    const bool window_gone = lost_window.lost && !lost_window.reported;
    if (!hangup && !window_gone) return;
    hangup = 0;
    lost_window.reported = lost_window.lost;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

double seconds_since(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

// MORVIT_SCALE as a whole number 1 to 16; 0 when unset or (with a warning) bad.
int asked_scale() {
    const char* text = std::getenv("MORVIT_SCALE");
    if (!text || !*text) return 0;
    char* end = nullptr;
    long scale = std::strtol(text, &end, 10);
    if (*end == '\0' && scale >= 1 && scale <= 16) return static_cast<int>(scale);
    std::fprintf(stderr, "%s: ignoring MORVIT_SCALE=%s (a whole number 1 to 16)\n", program_name(), text);
    return 0;
}

// The scale asked for, brought down (with a warning) to the largest at which
// the picture fits the desktop; that largest one when none was asked for.
int chosen_scale(int width, int height) {
    const int asked = asked_scale();
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return asked ? asked : 1;
    const int fits = std::max(1, std::min(bounds.w / width, bounds.h / height));
    if (!asked) return fits;
    if (asked > fits)
        std::fprintf(stderr, "%s: MORVIT_SCALE=%d does not fit the desktop; using %d\n", program_name(), asked, fits);
    return std::min(asked, fits);
}

// A setting that is 1 or 0: true for 1; false for 0, unset or (with a
// warning) any other value.
bool switched_on(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text || std::strcmp(text, "0") == 0) return false;
    if (std::strcmp(text, "1") == 0) return true;
    std::fprintf(stderr, "%s: ignoring %s=%s (0 or 1)\n", program_name(), name, text);
    return false;
}

// MORVIT_COUNT_PRESENTS=1 says at exit how many pictures were presented, for
// the window's CPU benchmark (bench/peers/window_cpu.sh).
void report_presents() {
    std::fprintf(stderr, "%s: %ld pictures presented through %s\n", program_name(), win.presents, win.way.c_str());
}

// Without a display SDL falls back to video drivers that show nothing, and
// the program would run unseen. Only a driver the user named in
// SDL_VIDEODRIVER may be one of those.
void refuse_invisible_driver() {
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return;
    SDL_SetError("no display; SDL has only its %s video driver", driver);
    no_window();
}

// MORVIT_RENDERER: software presents through the window surface,
// accelerated through SDL's renderer; unset, empty or (with a warning) any
// other value leaves the choice to choose_way.
enum class Way : uint8_t { chosen, software, accelerated };

Way asked_way() {
    const char* text = std::getenv("MORVIT_RENDERER");
    if (!text || !*text) return Way::chosen;
    if (std::strcmp(text, "software") == 0) return Way::software;
    if (std::strcmp(text, "accelerated") == 0) return Way::accelerated;
    std::fprintf(stderr, "%s: ignoring MORVIT_RENDERER=%s (software or accelerated)\n", program_name(), text);
    return Way::chosen;
}

// SDL's accelerated renderer with vsync, or else its software one.
SDL_Renderer* create_renderer() {
    SDL_Renderer* renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_PRESENTVSYNC);
    return renderer ? renderer : SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
}

// True when the renderer draws on the processor: SDL's software renderer,
// or OpenGL (its context current once the renderer is made) on one of
// Mesa's software rasterisers. Such a renderer costs several times what
// writing the window surface does.
bool draws_on_processor(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;  // opengl, opengles2
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = get_string ? get_string(GL_RENDERER) : nullptr;
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    return std::strstr(text, "llvmpipe") || std::strstr(text, "softpipe") || std::strstr(text, "swrast");
}

// The window surface, if its pixels are four bytes of 8-bit colours (what
// the conversion writes). SDL is told to keep it in memory rather than on a
// texture of an OpenGL renderer of its own.
bool open_surface() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    const SDL_PixelFormat* format = surface ? surface->format : nullptr;
    if (!format || format->BytesPerPixel != 4 || (format->Rmask | format->Gmask | format->Bmask) != 0xFFFFFFu)
        return false;
    win.through_surface = true;
    win.way = "the window surface";
    return true;
}

void use_renderer() {
    SDL_RendererInfo info;
    win.way = std::string("SDL's ") + (SDL_GetRendererInfo(win.renderer, &info) == 0 ? info.name : "") + " renderer";
}

// The cheaper way to present: SDL's renderer where it has the graphics
// hardware, the window surface where it would draw on the processor; or
// the way MORVIT_RENDERER names. The renderer made to find out is dropped
// before the window is shown.
void choose_way() {
    const Way asked = asked_way();
    if (asked != Way::software) {
        win.renderer = create_renderer();
        if (win.renderer && (asked == Way::accelerated || !draws_on_processor(win.renderer))) return use_renderer();
        if (win.renderer) SDL_DestroyRenderer(win.renderer);
        win.renderer = nullptr;
    }
    if (open_surface()) return;
    win.renderer = create_renderer();
    if (!win.renderer) no_window();
    use_renderer();
}

void open_window(int width, int height) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) no_window();
    std::atexit(quit_sdl);
    if (switched_on("MORVIT_COUNT_PRESENTS")) std::atexit(report_presents);
    refuse_invisible_driver();
    catch_hangup();
    int scale = chosen_scale(width, height);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (switched_on("MORVIT_FULLSCREEN")) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    win.windowed_width = width * scale;
    win.windowed_height = height * scale;
    win.window = SDL_CreateWindow(command_line().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  win.windowed_width, win.windowed_height, flags);
    if (!win.window) no_window();
    choose_way();
    watch_for_lost_window();
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(win.window)), &mode) == 0 &&
        mode.refresh_rate > 0)
        win.frame_seconds = 1.0 / mode.refresh_rate;
    win.last_present = Clock::now();
}

void ensure_texture(int width, int height) {
    if (win.texture && win.texture_width == width && win.texture_height == height) return;
    if (win.texture) SDL_DestroyTexture(win.texture);
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!win.texture) no_window();
    win.texture_width = width;
    win.texture_height = height;
    SDL_RenderSetLogicalSize(win.renderer, width, height);
    SDL_RenderSetIntegerScale(win.renderer, SDL_TRUE);
}

// The picture through SDL's renderer: converted into the texture, which
// the renderer scales to the window. False when it could not be drawn.
bool present_with_renderer(const PC_DISPLAY& display) {
    ensure_texture(win.shown.width, win.shown.height);
    void* pixels;
    int pitch;
    if (SDL_LockTexture(win.texture, nullptr, &pixels, &pitch) != 0) return false;
    host_private::convert_frame(display, win.colours, static_cast<uint8_t*>(pixels), pitch);
    SDL_UnlockTexture(win.texture);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
    SDL_RenderPresent(win.renderer);
    return true;
}

// The picture's place in a window of the given size, as SDL's renderer
// places a logical size at integer scale: the largest whole scale at which
// it fits (at least 1), centred, cut off evenly where it does not fit.
Placement place(int window_width, int window_height, int width, int height) {
    const int scale = std::max(1, std::min(window_width / width, window_height / height));
    return {(window_width - width * scale) / 2, (window_height - height * scale) / 2, scale};
}

// Black around the picture at its placement.
void clear_around(SDL_Surface* surface, const Placement& at, int width, int height) {
    const int right = at.x + width * at.scale, bottom = at.y + height * at.scale;
    const SDL_Rect borders[] = {{0, 0, surface->w, at.y},
                                {0, bottom, surface->w, surface->h - bottom},
                                {0, at.y, at.x, height * at.scale},
                                {right, at.y, surface->w - right, height * at.scale}};
    SDL_FillRects(surface, borders, 4, SDL_MapRGB(surface->format, 0, 0, 0));
}

// The picture straight into the window surface at its scale, letterboxed.
// A window smaller than the picture (at scale 1) shows its middle: the
// picture is converted aside and SDL's blit cuts it. False when it could
// not be drawn.
bool present_through_surface(const PC_DISPLAY& display, bool colours_changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    if (!surface) return false;
    if (colours_changed || surface->format->format != win.surface_format) {
        win.surface_format = surface->format->format;
        win.surface_colours = win.colours;
        for (uint32_t& colour : win.surface_colours.colours)
            colour = SDL_MapRGB(surface->format, colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
    }
    const int width = win.shown.width, height = win.shown.height;
    win.placement = place(surface->w, surface->h, width, height);
    const Placement& at = win.placement;
    clear_around(surface, at, width, height);
    if (at.x >= 0 && at.y >= 0) {
        auto* corner = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(at.y) * surface->pitch + 4 * at.x;
        host_private::convert_frame(display, win.surface_colours, corner, surface->pitch, at.scale);
    } else {
        SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, win.surface_format);
        if (!whole) return false;
        host_private::convert_frame(display, win.surface_colours, static_cast<uint8_t*>(whole->pixels), whole->pitch);
        SDL_Rect to{at.x, at.y, width, height};
        SDL_BlitSurface(whole, nullptr, surface, &to);
        SDL_FreeSurface(whole);
    }
    return SDL_UpdateWindowSurface(win.window) == 0;
}

// The display as the monitor would show it: video memory through the
// colour table, presented the chosen way. An unchanged picture is not drawn
// again unless forced (window exposed).
void draw(bool force) {
    PC_DISPLAY display = pc_display();
    const bool colours_changed = host_private::update_colour_table(display, &win.colours);
    const bool bytes_changed = host_private::remember_shown_bytes(display, &win.shown);
    if (!colours_changed && !bytes_changed && !force) return;
    const bool presented =
        win.through_surface ? present_through_surface(display, colours_changed) : present_with_renderer(display);
    win.presents += presented;
}

// At most one picture per refresh, even where vsync is not honoured.
void present_paced() {
    if (!win.visible) return;
    draw(false);
    double early = win.frame_seconds - seconds_since(win.last_present);
    if (early > 0) std::this_thread::sleep_for(std::chrono::duration<double>(early));
    win.last_present = Clock::now();
}

// The pointer is held (relative mode, hidden) while the window shows a
// graphics mode and has focus, unless Ctrl+F10 let it go or the desktop has
// no relative mode.
void update_hold() {
    const bool wanted = win.visible && win.focused && win.hold;
    win.pointer_held = wanted && SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
    if (!win.pointer_held && win.window) SDL_SetRelativeMouseMode(SDL_FALSE);
}

bool file_exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void save_shot() {
    const char* dir = std::getenv("MORVIT_SHOTS");
    std::string prefix = std::string(dir && *dir ? dir : ".") + "/" + program_name() + "-";
    std::string path;
    do {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", ++win.shot_number);
        path = prefix + number + ".png";
    } while (file_exists(path));
    std::string error;
    if (host_private::shot_write(path.c_str(), &error))
        std::fprintf(stderr, "%s: shot saved as %s\n", program_name(), path.c_str());
    else
        std::fprintf(stderr, "%s: cannot write shot %s: %s\n", program_name(), path.c_str(), error.c_str());
}

// Without a window manager the window never really changes size, but SDL
// keeps the desktop's size for it after full screen, and would draw the
// picture centred in that. So the window size from before full screen is
// set again, and with it the renderer's logical size and viewport (the
// window surface follows the size by itself).
void toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!full) SDL_GetWindowSize(win.window, &win.windowed_width, &win.windowed_height);
    SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!full) return;
    SDL_SetWindowSize(win.window, win.windowed_width, win.windowed_height);
    if (win.texture) SDL_RenderSetLogicalSize(win.renderer, win.texture_width, win.texture_height);
}

// The window acts on every chord of the host's.
constexpr unsigned kWindowChords = host_private::key_chord(host_private::KeyResult::shot) |
                                   host_private::key_chord(host_private::KeyResult::fullscreen) |
                                   host_private::key_chord(host_private::KeyResult::pointer_hold);

void key(const SDL_KeyboardEvent& event, bool pressed) {
    const Uint16 mod = event.keysym.mod;
    const host_private::KeyEvent key{event.keysym.scancode, pressed, event.repeat != 0, (mod & KMOD_CTRL) != 0,
                                     (mod & KMOD_ALT) != 0};
    switch (host_private::key_input(key, kWindowChords)) {
        case host_private::KeyResult::shot:
            save_shot();
            break;
        case host_private::KeyResult::fullscreen:
            toggle_fullscreen();
            break;
        case host_private::KeyResult::pointer_hold:
            win.hold = !win.hold;
            update_hold();
            break;
        default:
            break;
    }
}

// Motion in the picture's pixels, once a picture is shown: the place over
// it and the relative motion. SDL's renderer gives motion so, with its
// logical size set; through the window surface it is scaled here the same
// way: the place truncated towards 0, the motion's remainder kept for the
// next.
struct Motion {
    int x, y, dx, dy;
};

Motion picture_motion(const SDL_MouseMotionEvent& event) {
    const Placement& at = win.placement;
    if (!win.through_surface || !at.scale) return {event.x, event.y, event.xrel, event.yrel};
    win.motion_left_x += event.xrel;
    win.motion_left_y += event.yrel;
    const int dx = win.motion_left_x / at.scale, dy = win.motion_left_y / at.scale;
    win.motion_left_x -= dx * at.scale;
    win.motion_left_y -= dy * at.scale;
    return {(event.x - at.x) / at.scale, (event.y - at.y) / at.scale, dx, dy};
}

bool picture_shown() { return win.through_surface ? win.placement.scale > 0 : win.texture != nullptr; }

// A held pointer hands its motion to the driver. A free one, as the seamless
// modes of emulators do, puts the driver's position at its place over the
// picture (once one is shown), in the picture's pixels, the driver's
// coordinates.
void mouse_motion(const SDL_MouseMotionEvent& event) {
    const Motion motion = picture_motion(event);
    if (win.pointer_held) {
        if (motion.dx || motion.dy) pc_mouse_motion(motion.dx, motion.dy);
    } else if (win.visible && picture_shown()) {
        pc_mouse_move_to(motion.x, motion.y);
    }
}

// Clicks count, held pointer or free, while the window shows a picture.
void mouse_button(const SDL_MouseButtonEvent& event, bool down) {
    static constexpr int kButtons[] = {-1, 0, 2, 1};  // SDL left, middle, right
    if (win.visible && event.button < 4 && kButtons[event.button] >= 0) pc_mouse_button(kButtons[event.button], down);
}

void window_event(const SDL_WindowEvent& event) {
    if (event.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        win.focused = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        if (!win.focused) host_private::keyboard_let_go();
        update_hold();
    } else if ((event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SIZE_CHANGED) && win.visible) {
        draw(true);
    }
}

void handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            host_private::quit();
            break;
        case SDL_WINDOWEVENT:
            window_event(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(event.key, event.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            mouse_motion(event.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
            mouse_button(event.button, true);
            break;
        case SDL_MOUSEBUTTONUP:
            mouse_button(event.button, false);
            break;
        default:
            break;
    }
}

// Handles every waiting event; true when there was one.
bool pump() {
    if (!win.window) return false;
    post_outside_quit();
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
        any = true;
    }
    return any;
}

// A page flip: the new picture is presented at once, then comes the wait
// for the display's refresh, and input is read last, as the program goes on
// to draw its next frame. So input is read before the present that can show
// it: a key pressed during the wait shows at the next flip. Read ahead of
// the present and the wait, it would lie in SDL's queue through both and
// show one flip later.
void window_frame_end() {
    present_paced();
    pump();
    host_private::keyboard_flush();
    host_private::real_time_advance();
    host_private::script_service(false);
}

// A waiting program: sleep until input comes or a short while passes, and
// keep the window current (the mouse callback may draw on the visible page).
void window_idle() {
    if (!pump()) {
        SDL_Event event;
        if (win.window && SDL_WaitEventTimeout(&event, kIdleWaitMs)) {
            handle(event);
            pump();
        } else if (!win.window) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kIdleWaitMs));
        }
    }
    host_private::keyboard_flush();
    host_private::real_time_advance();
    if (win.visible && seconds_since(win.last_present) >= win.frame_seconds) {
        draw(false);
        win.last_present = Clock::now();
    }
    host_private::script_service(false);
}

void window_mode_changed(int mode) {
    if (mode == host_private::kTextMode) {
        if (win.window) SDL_HideWindow(win.window);
        win.visible = false;
        update_hold();
        return;
    }
    if (!win.window) {
        PC_DISPLAY display = pc_display();
        open_window(display.width > 0 ? display.width : 640, display.height > 0 ? display.height : 480);
    }
    SDL_ShowWindow(win.window);
    SDL_RaiseWindow(win.window);
    win.visible = true;
    update_hold();
}

const PC_HOST_HOOKS kWindowHooks = {window_frame_end, window_idle, window_mode_changed};

}  // namespace

void host_start(const char* program, int argc, char** argv) {
    host_private::common_start(program, argc, argv);
    if (host_private::headless_requested()) {
        host_private::install_headless_hooks();
        return;
    }
    host_private::real_time_start();
    pc_set_host_hooks(&kWindowHooks);
}
