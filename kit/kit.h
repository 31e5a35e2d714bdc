// SPDX-License-Identifier: Zlib
// Our graphics kit over the emulated PC: video modes and pages, drawing state
// (colour, graphics cursor, clip rectangle, text justification), the built-in
// 8x16 character set, font files, lines, fills, DAC access, virtual buffers
// and PCX decoding. Coordinates are pixels, x right, y down.
//
// The file readers have memory entries that take the bytes of a whole file:
// kit_load_font_memory, kit_read_pcx_header_memory and kit_show_pcx_memory.
// The path entries read the file (under KIT_FONT_MAX_FILE_BYTES or
// KIT_PCX_MAX_FILE_BYTES) and hand its bytes to them.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

// Modes: 3 text; 24 640x400, 25 640x480, 26 800x600, 27 1024x768, all 256
// colours with display pages 0 and 1, each page starting on a 64 KiB bank.
constexpr int KIT_MODE_TEXT = 3;
constexpr int KIT_MODE_640X400 = 24;
constexpr int KIT_MODE_640X480 = 25;
constexpr int KIT_MODE_800X600 = 26;
constexpr int KIT_MODE_1024X768 = 27;
constexpr int KIT_MAX_VIRTUAL_BUFFERS = 32;
constexpr int KIT_MAX_FONTS = 32;

void kit_init_protected_mode();           // must precede every other call
int kit_init_svga(int flags);             // 0: detect extended modes; 1 found, 0 none
int kit_get_video_mode();                 // current kit mode number
void kit_set_video_mode(int mode);        // resets cursor (0,0), colour 0, clip to the screen
void kit_init_virtual_buffers();          // no virtual buffer in use
int kit_init_mouse();                     // driver set-up; -1 when no driver
void kit_show_mouse_cursor(int visible);  // kit pointer hidden (0) or shown (1)
void kit_remove_mouse_handler();          // kit's driver handler removed
void kit_reset_text_screen();             // text screen cleared after leaving graphics

void kit_set_color(int index);
void kit_move_to(int x, int y);
void kit_set_text_justify(int horizontal, int vertical);     // h -1 left; v 1 hangs below
void kit_print_text(const char* text, int count);            // built-in 8x16, set pixels only, unclipped
const uint8_t* kit_get_glyph8x16(unsigned char code);        // 16 rows, bit 7 = leftmost pixel
void kit_draw_line_to(int x, int y);                         // clipped; cursor ends at (x, y)
void kit_fill_rect(int minx, int maxx, int miny, int maxy);  // inclusive, unclipped
void kit_set_clip_rect(int minx, int maxx, int miny, int maxy);

void kit_set_visual_page(int page);
void kit_set_active_page(int page);

void kit_read_dac(int first, int count, uint8_t* rgb);  // count triples, 0..63
void kit_write_dac(int first, int count, const uint8_t* rgb);

int kit_load_font(const char* file_name);                     // id 1..32; 0 on failure
int kit_load_font_memory(const uint8_t* bytes, size_t size);  // the file's bytes; id 1..32, 0 on failure
// The largest font file: 255 by 255 bytes a cell (2 + 96 * (65025 + 2) bytes).
inline constexpr size_t KIT_FONT_MAX_FILE_BYTES = 2 + 96 * (255 * 255 + 2);
void kit_select_font(int id);
void kit_unload_font(int id);  // -1 unloads all
int kit_get_font();            // current font id, 0 when none

int kit_read_pcx_header(const char* file_name, uint8_t* header128);                     // 0; -1 no file; -2 not PCX
int kit_read_pcx_header_memory(const uint8_t* bytes, size_t size, uint8_t* header128);  // 0; -2 not PCX
void kit_get_pcx_extent(const uint8_t* header, int* xmin, int* xmax, int* ymin, int* ymax);
int kit_define_virtual_buffer(uint8_t* memory, int width, int height);  // 0..31; -1 none free
void kit_open_virtual_buffer(int handle);
int kit_show_pcx(const char* file_name, int flags);  // flag 2 at cursor, 1 keep palette; 0 ok, 1 no file, 2 bad
int kit_show_pcx_memory(const uint8_t* bytes, size_t size, int flags);  // kit_show_pcx of the bytes; 0 ok, 2 bad

// The largest PCX file read: an image of INT_MAX pixels, every pixel coded in
// two bytes, with the 128-byte header and the 769-byte palette trailer. A
// larger file is unreadable (-2 with errno EFBIG, or 2) before it is read.
inline constexpr size_t KIT_PCX_MAX_FILE_BYTES =
    static_cast<size_t>(std::min<uint64_t>(128 + 2 * uint64_t{INT_MAX} + 769, SIZE_MAX));
// PCX run decoding, one decoder for every PCX reader: a coded byte of 0xC0 or
// more repeats the byte after it (its low six bits) times, any other stands
// for itself. A run carries over from one fill into the next (from one scan
// line into the next); what is left of it after the last fill is dropped.
struct KIT_PCX_RUNS {
    const uint8_t* next;  // the next coded byte
    const uint8_t* end;
    size_t run;  // copies of value still to come
    uint8_t value;
};
void kit_pcx_runs_begin(KIT_PCX_RUNS* runs, const uint8_t* coded, size_t size);
// Decodes the next count bytes into out: 1, or 0 when the coded bytes end first.
int kit_pcx_runs_fill(KIT_PCX_RUNS* runs, uint8_t* out, size_t count);
void kit_close_virtual_buffer();
void kit_release_virtual_buffer(int handle);

// State read by the direct drawing routines.
struct KIT_CLIP {
    int minx, maxx, miny, maxy;  // inclusive
};
void kit_get_cursor(int* x, int* y);
KIT_CLIP kit_get_clip();
KIT_CLIP kit_intersect_clip(KIT_CLIP a, KIT_CLIP b);  // the pixels in both; empty when min > max
int kit_get_color();
int kit_get_active_page();
int kit_get_visual_page();
int kit_get_page_first_bank(int page);  // bank (64 KiB units) where the page begins
int kit_get_bytes_per_line();
int kit_get_mode_width();
int kit_get_mode_height();
bool kit_is_banked_mode(int mode);  // 24..27
void kit_switch_bank(int bank);     // selects the video window's bank (read and write)
int kit_get_bank();                 // bank selected last, -1 unknown
uint8_t* kit_get_window();          // the 64 KiB video window
bool kit_virtual_buffer_open();
uint8_t* kit_get_virtual_buffer_base();  // null when none open
int kit_get_virtual_buffer_width();
int kit_get_virtual_buffer_height();
