// SPDX-License-Identifier: Zlib
// The inner loops of run-length pixmaps, fog buffers and visibility maps.
// Encoded data is trusted: the outer operations clip, the loops only walk.
#include "lib/blit/blit.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

unsigned read16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

// Walks height rows from first_row (coded as lib/blit/blit.h describes under "Run-length rows");
// draw(d, colours, pixels, remapped) draws the visible part of a run at d.
// A pixmap with a run table is drawn by write_runs (Blit_WriteRuns or
// Blit_ShadeRuns) through table instead.
template <typename Draw, typename WriteRuns>
void for_each_pixmap_row(unsigned char* dest, int dest_skip, const void* rlepixmap, int skip_x, int first_row,
                         int width, int height, Draw draw, WriteRuns write_runs, const unsigned char* table) {
    const auto* pixmap = static_cast<const unsigned char*>(rlepixmap);
    const std::ptrdiff_t dest_step = static_cast<std::ptrdiff_t>(width) + dest_skip;
    if (const BLIT_RUN_TABLE* runs = Blit_FindRunTable(pixmap, skip_x + width, first_row + height))
        return write_runs(runs, first_row, height, skip_x, width, dest, dest_step, table);
    for (int row = first_row; row < first_row + height; ++row, dest += dest_step) {
        Blit_ReadRleRow(Blit_RleRow(pixmap, row), skip_x, width,
                        [&](int column, const unsigned char* colours, int pixels, bool remapped) {
                            draw(dest + column, colours, static_cast<size_t>(pixels), remapped);
                        });
    }
}

void zero_run(unsigned char* d, size_t n) {
    Blit_CoverRun(n, [d]<size_t N>(size_t at) { std::memset(d + at, 0, N); });
}

// Byte masks that zero the even (row 0) or the odd (row 1) bytes.
constexpr unsigned char kKeepAlternate[2][8] = {{0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF},
                                                {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}};

// Zeroes every other byte of n bytes at d, starting with byte first (0 or 1):
// each block is masked in the phase of its offset.
void zero_alternate(unsigned char* d, size_t n, int first) {
    Blit_CoverRun(n, [d, first]<size_t N>(size_t at) {
        const unsigned char* keep = kKeepAlternate[static_cast<size_t>(first) ^ (at & 1)];
        for (size_t half = 0; half < N; half += 8) {  // 8-byte words (or the whole small block)
            constexpr size_t kWord = N < 8 ? N : 8;
            unsigned char bytes[kWord];
            std::memcpy(bytes, d + at + half, kWord);
            for (size_t j = 0; j < kWord; ++j) bytes[j] &= keep[j];
            std::memcpy(d + at + half, bytes, kWord);
        }
    });
}

int address_parity(const unsigned char* d, int parity) {
    return static_cast<int>((reinterpret_cast<uintptr_t>(d) + static_cast<unsigned>(parity)) & 1);
}

// One pixel under its visibility entry: bit 15 clear gives 0, 0x8000 (seen
// before, not now) the shade, any other entry the pixel. Masks, no branches.
unsigned char seen_pixel(unsigned entry, unsigned char pixel, const unsigned char* shades) {
    const unsigned keep = 0u - (entry >> 15);
    const unsigned dim = 0u - static_cast<unsigned>(entry == 0x8000);
    return static_cast<unsigned char>(((shades[pixel] & dim) | (pixel & ~dim)) & keep);
}

#if defined(__SSE2__)
// Eight table entries packed as one little-endian word (byte 0 first).
uint64_t lookup8(const unsigned char* table, const unsigned char* s) {
    uint64_t bytes;
    std::memcpy(&bytes, s, 8);
    uint64_t word = 0;
    for (int k = 0; k < 8; ++k) word |= static_cast<uint64_t>(table[(bytes >> (8 * k)) & 0xFF]) << (8 * k);
    return word;
}
#endif

// One row of width pixels; 16 at a time where SSE2 is there: the masks come
// from the entries in two vectors, the shade lookups (one byte each) are
// made only for blocks that hold a remembered pixel, wholly remembered
// blocks are shaded in place and wholly visible ones left untouched.
void seeing_row(unsigned char* row, const unsigned char* entries, int width, const unsigned char* shades) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i remembered = _mm_set1_epi16(-32768);  // 0x8000
    for (; i + 16 <= width; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + 2 * i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + 2 * i + 16));
        const __m128i keep = _mm_packs_epi16(_mm_srai_epi16(low, 15), _mm_srai_epi16(high, 15));
        const __m128i dim = _mm_packs_epi16(_mm_cmpeq_epi16(low, remembered), _mm_cmpeq_epi16(high, remembered));
        const int dim_bits = _mm_movemask_epi8(dim);
        if (dim_bits == 0 && _mm_movemask_epi8(keep) == 0xFFFF) continue;
        if (dim_bits == 0xFFFF) {
            Blit_LookupRun(row + i, row + i, 16, shades);
            continue;
        }
        auto* block = reinterpret_cast<__m128i*>(row + i);
        __m128i pixels = _mm_loadu_si128(block);
        if (dim_bits != 0) {
            const __m128i dark = _mm_set_epi64x(static_cast<long long>(lookup8(shades, row + i + 8)),
                                                static_cast<long long>(lookup8(shades, row + i)));
            pixels = _mm_or_si128(_mm_and_si128(dim, dark), _mm_andnot_si128(dim, pixels));
        }
        _mm_storeu_si128(block, _mm_and_si128(pixels, keep));
    }
#endif
    for (; i < width; ++i) row[i] = seen_pixel(read16(entries + 2 * i), row[i], shades);
}

enum FogKind { FOG_CLEAR = 0, FOG_DITHER = 1, FOG_BLACK = 2, FOG_END_OF_ROW = 3 };

}  // namespace

void Blit_RlePixmapRemap(unsigned char* dest, int dest_skip, const void* rlepixmap, int skip_x, int first_row,
                         int width, int height, const unsigned char* remap) {
    for_each_pixmap_row(
        dest, dest_skip, rlepixmap, skip_x, first_row, width, height,
        [remap](unsigned char* d, const unsigned char* colours, size_t n, bool remapped) {
            Blit_PutRun(d, colours, n, remapped, remap);
        },
        Blit_WriteRuns, remap);
}

void Blit_RlePixmapShade(unsigned char* dest, int dest_skip, const void* rlepixmap, int skip_x, int first_row,
                         int width, int height, const unsigned char* shades) {
    for_each_pixmap_row(
        dest, dest_skip, rlepixmap, skip_x, first_row, width, height,
        [shades](unsigned char* d, const unsigned char*, size_t n, bool) { Blit_LookupRun(d, d, n, shades); },
        Blit_ShadeRuns, shades);
}

void Blit_FogRle(unsigned char* dest, int row_skip, int parity, const void* fogrlebuffer, int x_size) {
    (void)x_size;  // the codes carry the row length
    const auto* code = static_cast<const unsigned char*>(fogrlebuffer);
    for (;; code += 2) {
        const unsigned value = read16(code);
        const int count = static_cast<int>(value & 0x3FFF);
        switch (value >> 14) {
            case FOG_CLEAR:
                break;
            case FOG_DITHER:
                // Pixels whose address plus parity is even become 0.
                zero_alternate(dest, static_cast<size_t>(count), address_parity(dest, parity));
                break;
            case FOG_BLACK:
                zero_run(dest, static_cast<size_t>(count));
                break;
            default:  // end of row
                ++parity;
                if (read16(code + 2) >= 0xC000) return;
                dest += row_skip;
                continue;
        }
        dest += count;
    }
}

void Blit_Seeing(unsigned char* data, int pitch, int x, int y, int width, int height, const void* seeing,
                 int seeing_pitch, const unsigned char* shades) {
    unsigned char* row = data + x + static_cast<std::ptrdiff_t>(y) * pitch;
    const auto* entries = static_cast<const unsigned char*>(seeing);
    for (int r = 0; r < height; ++r, row += pitch, entries += seeing_pitch) seeing_row(row, entries, width, shades);
}

void Blit_FogBytes(unsigned char* dest, const void* buffer, int skip_x, int width, int height, int dest_skip,
                   int buffer_pitch, int parity) {
    const auto* row_codes = static_cast<const unsigned char*>(buffer);
    const std::ptrdiff_t dest_step = static_cast<std::ptrdiff_t>(width) + dest_skip;
    for (int r = 0; r < height; ++r, dest += dest_step, row_codes += buffer_pitch, ++parity) {
        if (width <= 0) continue;
        const unsigned char* code = row_codes;
        int kind = *code >> 6;
        int count = *code++ & 0x3F;
        for (int hidden = skip_x; hidden > 0;) {
            if (count > hidden) {
                count -= hidden;
                break;
            }
            hidden -= count;
            kind = *code >> 6;
            count = *code++ & 0x3F;
        }
        unsigned char* d = dest;
        for (int left = width;;) {
            const int pixels = count < left ? count : left;
            if (kind == FOG_BLACK)
                zero_run(d, static_cast<size_t>(pixels));
            else if (kind == FOG_DITHER)  // address plus parity odd becomes 0
                zero_alternate(d, static_cast<size_t>(pixels), address_parity(d, parity) ^ 1);
            d += pixels;
            left -= pixels;
            if (left == 0) break;
            kind = *code >> 6;
            count = *code++ & 0x3F;
        }
    }
}
