// Helper of the real-window test: writes its fixture files, counts colours
// in a shot, and closes a window the way a window manager does.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "tests/app/app_fixture.h"

namespace {

// Three 40 x 30 frames, frame f filled with colour 100 + 10 f.
int make(const std::string& dir) {
    FixtureSprite s{3, 1, 40, 30, {}, 0, {}};
    for (int f = 0; f < 3; ++f)
        s.images.push_back(FixtureImage{40, 30, std::vector<uint16_t>(40 * 30, static_cast<uint16_t>(100 + 10 * f))});
    fixture_write_sprite(dir + "/grid.spr", s);
    fixture_write_palette(dir + "/test.pal");
    return 0;
}

int count(const char* path, int colour) {
    HOST_PICTURE picture;
    if (!host_read_png(path, &picture)) return 1;  // it said why
    int n = 0;
    for (uint8_t v : picture.indices) n += v == colour;
    std::printf("%d\n", n);
    return 0;
}

// WM_DELETE_WINDOW, as a window manager sends it when the user closes a window.
int close_window(const char* id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = static_cast<Window>(std::strtoul(id, nullptr, 0));
    ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, ev.xclient.window, False, NoEventMask, &ev);
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "make" && argc == 3) return make(argv[2]);
    if (what == "count" && argc == 4) return count(argv[2], std::atoi(argv[3]));
    if (what == "close" && argc == 3) return close_window(argv[2]);
    std::fprintf(stderr, "usage: app_window_fixture make DIR | count SHOT COLOUR | close WINDOW\n");
    return 2;
}
