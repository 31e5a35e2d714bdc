// SPDX-License-Identifier: Zlib
// Graphics start and stop, text, lines and rectangles over the graphics kit.
// The font check uses the standard assertion in every build.
#undef NDEBUG
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cutil/fgmisc/fgmisc.h"
#include "kit/kit.h"

namespace {
// Set by fginitgraphics and put back by fgclosegraphics; text mode until then.
int saved_video_mode = KIT_MODE_TEXT;
int fontid = 0;
}  // namespace

void fginitgraphics(void) {
    kit_init_protected_mode();
    kit_init_svga(0);
    // Read before the switch below, or the mode restored at the end would be 640 x 480 itself.
    saved_video_mode = kit_get_video_mode();
    kit_set_video_mode(KIT_MODE_640X480);
    kit_init_virtual_buffers();
    kit_init_mouse();
    kit_show_mouse_cursor(0);
    fontid = kit_load_font("font.fgf");
    assert(fontid != 0);
}

void fgclosegraphics(void) {
    kit_remove_mouse_handler();
    kit_set_video_mode(saved_video_mode);
    kit_reset_text_screen();
    kit_unload_font(-1);
}

void fgprintat(int x, int y, int colour, const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative result means the formatting failed, so the text becomes empty.
    if (written < 0) buffer[0] = '\0';
    kit_select_font(fontid);
    kit_set_color(colour);
    kit_set_text_justify(-1, 1);
    kit_move_to(x, y);
    // The length is measured again because vsnprintf returns the untruncated one: for 300
    // characters it gives 300, while the buffer holds 255.
    kit_print_text(buffer, int(std::strlen(buffer)));
}

void fgdrawline(int x1, int y1, int x2, int y2, int colour) {
    kit_move_to(x1, y1);
    kit_set_color(colour);
    kit_draw_line_to(x2, y2);
}

void fgfillrect(int x1, int y1, int x2, int y2, int colour) {
    kit_set_color(colour);
    // The kit takes both x values first, then both y values, smaller first: corners (50, 80) and
    // (10, 20) become 10, 50, 20, 80.
    kit_fill_rect(x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, y1 < y2 ? y1 : y2, y1 < y2 ? y2 : y1);
}
