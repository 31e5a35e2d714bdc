// SPDX-License-Identifier: Zlib
// Helper of the real-window test: writes its fixture files, counts colours
// in a shot, tells whether a window shows a shot's picture, and closes a
// window the way a window manager does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "tests/host/shot_fixture.h"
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
    HOST_PNG_IMAGE picture;
    if (!read_png_shot(path, &picture)) return 1;  // it said why
    int n = 0;
    for (uint8_t v : picture.pixels) n += v == colour;
    std::printf("%d\n", n);
    return 0;
}

Display* open_display() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) std::fprintf(stderr, "cannot open the display\n");
    return display;
}

Window window_id(const char* id) { return static_cast<Window>(std::strtoul(id, nullptr, 0)); }

// One colour byte of a true-colour pixel, by its mask.
unsigned channel(unsigned long pixel, unsigned long mask) {
    return static_cast<unsigned>((pixel & mask) >> std::countr_zero(mask)) & 0xFF;
}

// Where a window shows a picture: its top-left corner and scale.
struct Placement {
    int x = 0, y = 0, scale = 1;
};

// The window's pixels against the shot's colours at the placement, and
// black around them; says where they first differ.
bool pixels_match(XImage* image, const HOST_PNG_IMAGE& picture, const Placement& at) {
    const HOST_PNG_COLOUR black{0, 0, 0, 255};
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const int px = x - at.x, py = y - at.y;
            const bool inside = px >= 0 && py >= 0 && px < picture.width * at.scale && py < picture.height * at.scale;
            const HOST_PNG_COLOUR& colour =
                inside
                    ? picture
                          .palette[picture.pixels[static_cast<size_t>(py / at.scale) * picture.width + px / at.scale]]
                    : black;
            const unsigned rgb[3] = {colour.r, colour.g, colour.b};
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned shown[3] = {channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                       channel(pixel, image->blue_mask)};
            if (shown[0] != rgb[0] || shown[1] != rgb[1] || shown[2] != rgb[2]) {
                std::fprintf(stderr, "the window differs from the shot at (%d, %d): %u %u %u, not %u %u %u\n", x, y,
                             shown[0], shown[1], shown[2], rgb[0], rgb[1], rgb[2]);
                return false;
            }
        }
    return true;
}

// 0 when the whole window shows the shot's picture at the placement, with
// black around it.
int shows(const char* id, const char* shot, const Placement& at) {
    HOST_PNG_IMAGE picture;
    if (!read_png_shot(shot, &picture)) return 1;  // it said why
    Display* display = open_display();
    if (!display) return 1;
    XWindowAttributes attributes;
    XImage* image =
        XGetWindowAttributes(display, window_id(id), &attributes)
            ? XGetImage(display, window_id(id), 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)
            : nullptr;
    const bool match = image && pixels_match(image, picture, at);
    if (!image) std::fprintf(stderr, "cannot read the window's pixels\n");
    if (image) XDestroyImage(image);
    XCloseDisplay(display);
    return match ? 0 : 1;
}

// WM_DELETE_WINDOW, as a window manager sends it when the user closes a window.
int close_window(const char* id) {
    Display* display = open_display();
    if (!display) return 1;
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window_id(id);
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
    if (what == "shows" && argc == 4) return shows(argv[2], argv[3], Placement{});
    if (what == "shows" && argc == 7)
        return shows(argv[2], argv[3],
                     Placement{std::atoi(argv[4]), std::atoi(argv[5]), std::max(1, std::atoi(argv[6]))});
    if (what == "close" && argc == 3) return close_window(argv[2]);
    std::fprintf(stderr,
                 "usage: app_window_fixture make DIR | count SHOT COLOUR | shows WINDOW SHOT [X Y SCALE] | "
                 "close WINDOW\n");
    return 2;
}
