// SPDX-License-Identifier: Zlib
// The picture on display as the DAC sees it, which the hosts draw and the
// shots write, and its colours as RGBA for a texture or a canvas.
#include "host/host_private.h"
#include "host/png/png.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int kTextModeWidth = 640, kTextModeHeight = 480;  // the black picture of text mode

bool shows_graphics(const PC_DISPLAY& display) {
    return display.mode != host_private::kTextMode && display.width > 0 && display.height > 0 && display.memory;
}

// Calls row(y, bytes, count) for each row of the picture: count bytes of
// it lie in video memory at bytes, none in text mode, fewer than width where
// the row runs past the end of video memory. The rest of the row reads as 0.
template <typename Row>
void for_each_shown_row(const PC_DISPLAY& display, int width, int height, Row&& row) {
    const bool graphics = shows_graphics(display);
    for (int y = 0; y < height; ++y) {
        const uint64_t start = display.start + static_cast<uint64_t>(y) * display.bytes_per_line;
        const bool inside = graphics && start < PC_VIDEO_MEMORY_SIZE;
        const uint8_t* bytes = inside ? display.memory + start : nullptr;
        row(y, bytes, inside ? static_cast<size_t>(std::min<uint64_t>(width, PC_VIDEO_MEMORY_SIZE - start)) : 0);
    }
}

// Little-endian, so R is the lowest byte of a colour (x86 and WebAssembly both are).
static_assert(std::endian::native == std::endian::little);

// Eight pixels at a time: the eight table reads come before the stores.
void convert_row(const uint8_t* in, size_t count, const uint32_t* colours, uint32_t* out) {
    size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        uint32_t block[8];
        for (size_t k = 0; k < 8; ++k) block[k] = colours[in[x + k]];
        std::memcpy(out + x, block, sizeof block);
    }
    for (; x < count; ++x) out[x] = colours[in[x]];
}

// Each pixel of a row kScale times, the compiler's vectors doing the copies.
template <int kScale>
void widen_row(const uint32_t* row, int width, uint32_t* out) {
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < kScale; ++k) out[x * kScale + k] = row[x];
}

// A converted row drawn at scale: each pixel scale times in the block's
// first row, which is copied to its other scale - 1 rows (pitch bytes apart).
void draw_scaled_row(const uint32_t* row, int width, int scale, uint8_t* block, int pitch) {
    auto* first = reinterpret_cast<uint32_t*>(block);
    switch (scale) {
        case 2:
            widen_row<2>(row, width, first);
            break;
        case 3:
            widen_row<3>(row, width, first);
            break;
        case 4:
            widen_row<4>(row, width, first);
            break;
        default:
            for (int x = 0; x < width; ++x) std::fill_n(first + ptrdiff_t(x) * scale, scale, row[x]);
            break;
    }
    for (int k = 1; k < scale; ++k)
        std::memcpy(block + ptrdiff_t(k) * pitch, first, sizeof(uint32_t) * size_t(width) * size_t(scale));
}

// Calls convert(in, count, row) for each row of the picture on display, row
// being its pixels (in out, rows pitch bytes apart, at scale 1; otherwise a
// row drawn at scale into out afterwards): count bytes of video memory at in
// to convert; the pixels past count are already colour 0's.
template <typename Convert>
void convert_shown_rows(const PC_DISPLAY& display, const host_private::ColourTable& table, uint8_t* out, int pitch,
                        int scale, Convert&& convert) {
    int width, height;
    host_private::frame_size(display, &width, &height);
    std::vector<uint32_t> unscaled(scale > 1 ? width : 0);
    for_each_shown_row(display, width, height, [&](int y, const uint8_t* in, size_t count) {
        uint8_t* block = out + ptrdiff_t(y) * scale * pitch;
        uint32_t* row = scale > 1 ? unscaled.data() : reinterpret_cast<uint32_t*>(block);
        std::fill(row + count, row + width, table.colours[0]);
        convert(in, count, row);
        if (scale > 1) draw_scaled_row(row, width, scale, block, pitch);
    });
}

void convert_frame_scalar(const PC_DISPLAY& display, const host_private::ColourTable& table, uint8_t* out, int pitch,
                          int scale) {
    convert_shown_rows(display, table, out, pitch, scale, [&](const uint8_t* in, size_t count, uint32_t* row) {
        convert_row(in, count, table.colours.data(), row);
    });
}

#if defined(__x86_64__)

// The red, green and blue bytes of the 256 colours, one 256-byte plane each.
struct ColourPlanes {
    alignas(64) uint8_t bytes[3][256];
};

ColourPlanes colour_planes(const uint32_t* colours) {
    ColourPlanes planes;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) planes.bytes[c][i] = static_cast<uint8_t>(colours[i] >> (8 * c));
    return planes;
}

// 64 bytes through a 256-byte plane: two 128-entry permutes, the high bit of
// each index choosing between them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) __m512i lookup64(const uint8_t* plane, __m512i indices) {
    const __m512i low = _mm512_permutex2var_epi8(_mm512_load_si512(plane), indices, _mm512_load_si512(plane + 64));
    const __m512i high =
        _mm512_permutex2var_epi8(_mm512_load_si512(plane + 128), indices, _mm512_load_si512(plane + 192));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

// 64 pixels at a time: the three colour bytes looked up by permutes, then
// interleaved with the opaque alpha into pixels. Interleaving works within
// 128-bit lanes, so the four results are transposed lane by lane at the end.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void convert_row_vbmi(const uint8_t* in, size_t count,
                                                                             const ColourPlanes& planes,
                                                                             uint32_t* out) {
    const __m512i alpha = _mm512_set1_epi8(static_cast<char>(0xFF));
    // 128-bit lanes (quadword pairs) picked from two vectors: the low or high
    // two lanes of each, then the even or odd lanes of each.
    const __m512i low_halves = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
    const __m512i high_halves = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
    const __m512i even_lanes = _mm512_setr_epi64(0, 1, 4, 5, 8, 9, 12, 13);
    const __m512i odd_lanes = _mm512_setr_epi64(2, 3, 6, 7, 10, 11, 14, 15);
    size_t x = 0;
    for (; x + 64 <= count; x += 64) {
        const __m512i indices = _mm512_loadu_si512(in + x);
        const __m512i red = lookup64(planes.bytes[0], indices);
        const __m512i green = lookup64(planes.bytes[1], indices);
        const __m512i blue = lookup64(planes.bytes[2], indices);
        const __m512i red_green_low = _mm512_unpacklo_epi8(red, green);
        const __m512i red_green_high = _mm512_unpackhi_epi8(red, green);
        const __m512i blue_alpha_low = _mm512_unpacklo_epi8(blue, alpha);
        const __m512i blue_alpha_high = _mm512_unpackhi_epi8(blue, alpha);
        const __m512i p0 = _mm512_unpacklo_epi16(red_green_low, blue_alpha_low);  // pixels 0-3 of each lane
        const __m512i p1 = _mm512_unpackhi_epi16(red_green_low, blue_alpha_low);
        const __m512i p2 = _mm512_unpacklo_epi16(red_green_high, blue_alpha_high);
        const __m512i p3 = _mm512_unpackhi_epi16(red_green_high, blue_alpha_high);
        const __m512i t0 = _mm512_permutex2var_epi64(p0, low_halves, p1);
        const __m512i t1 = _mm512_permutex2var_epi64(p2, low_halves, p3);
        const __m512i t2 = _mm512_permutex2var_epi64(p0, high_halves, p1);
        const __m512i t3 = _mm512_permutex2var_epi64(p2, high_halves, p3);
        _mm512_storeu_si512(out + x, _mm512_permutex2var_epi64(t0, even_lanes, t1));
        _mm512_storeu_si512(out + x + 16, _mm512_permutex2var_epi64(t0, odd_lanes, t1));
        _mm512_storeu_si512(out + x + 32, _mm512_permutex2var_epi64(t2, even_lanes, t3));
        _mm512_storeu_si512(out + x + 48, _mm512_permutex2var_epi64(t2, odd_lanes, t3));
    }
    for (; x < count; ++x) {
        const uint8_t i = in[x];
        out[x] =
            0xFF000000u | uint32_t{planes.bytes[2][i]} << 16 | uint32_t{planes.bytes[1][i]} << 8 | planes.bytes[0][i];
    }
}

void convert_frame_vbmi(const PC_DISPLAY& display, const host_private::ColourTable& table, uint8_t* out, int pitch,
                        int scale) {
    const ColourPlanes planes = colour_planes(table.colours.data());
    convert_shown_rows(display, table, out, pitch, scale, [&](const uint8_t* in, size_t count, uint32_t* row) {
        convert_row_vbmi(in, count, planes, row);
    });
}

#endif

}  // namespace

void host_private::frame_size(const PC_DISPLAY& display, int* width, int* height) {
    const bool graphics = display.mode != kTextMode && display.width > 0 && display.height > 0;
    *width = graphics ? display.width : kTextModeWidth;
    *height = graphics ? display.height : kTextModeHeight;
}

void host_private::display_frame(const PC_DISPLAY& display, Frame* frame) {
    frame_size(display, &frame->width, &frame->height);
    frame->indices.assign(static_cast<size_t>(frame->width) * frame->height, 0);
    for_each_shown_row(display, frame->width, frame->height, [&](int y, const uint8_t* in, size_t count) {
        uint8_t* out = &frame->indices[static_cast<size_t>(y) * frame->width];
        for (size_t x = 0; x < count; ++x) out[x] = in[x] & display.pixel_mask;
    });
}

bool host_private::update_colour_table(const PC_DISPLAY& display, ColourTable* table) {
    if (table->built && table->pixel_mask == display.pixel_mask &&
        std::memcmp(table->dac.data(), display.dac, table->dac.size()) == 0)
        return false;
    std::memcpy(table->dac.data(), display.dac, table->dac.size());
    table->pixel_mask = display.pixel_mask;
    table->built = true;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* rgb = &display.dac[3 * (i & display.pixel_mask)];
        table->colours[i] = 0xFF000000u | uint32_t{host_png_widen(rgb[2])} << 16 |
                            uint32_t{host_png_widen(rgb[1])} << 8 | host_png_widen(rgb[0]);
    }
    return true;
}

host_private::ConvertFrame host_private::scalar_convert_frame() { return convert_frame_scalar; }

host_private::ConvertFrame host_private::vector_convert_frame() {
#if defined(__x86_64__)
    if (pc_vector_paths() & PC_VECTOR_AVX512VBMI) return convert_frame_vbmi;
#endif
    return nullptr;
}

void host_private::convert_frame(const PC_DISPLAY& display, const ColourTable& table, uint8_t* out, int pitch,
                                 int scale) {
    static const ConvertFrame chosen = [] {
        const ConvertFrame vector = vector_convert_frame();
        return vector ? vector : scalar_convert_frame();
    }();
    chosen(display, table, out, pitch, scale);
}

bool host_private::remember_shown_bytes(const PC_DISPLAY& display, ShownBytes* shown) {
    int width, height;
    frame_size(display, &width, &height);
    bool changed = width != shown->width || height != shown->height;
    if (changed) {
        shown->width = width;
        shown->height = height;
        shown->bytes.assign(static_cast<size_t>(width) * height, 0);
    }
    for_each_shown_row(display, width, height, [&](int y, const uint8_t* in, size_t count) {
        uint8_t* saved = &shown->bytes[static_cast<size_t>(y) * width];
        if (count && std::memcmp(saved, in, count) != 0) {
            std::memcpy(saved, in, count);
            changed = true;
        }
        uint8_t* rest = saved + count;
        uint8_t* end = saved + width;
        if (std::any_of(rest, end, [](uint8_t b) { return b != 0; })) {
            std::fill(rest, end, 0);
            changed = true;
        }
    });
    return changed;
}
