// SPDX-License-Identifier: Zlib
// Tile blends, tile lighting and the 32 x 32 light gradients. Where the
// processor has 512-bit vectors the pixel loops work out their table indexes
// sixteen at a time, else they go one pixel at a time.
#include "lib/light/light.h"
#include "lib/light/light_private.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "lib/blit/blit.h"
#include "lib/palette/palette.h"
#include "pc/pc.h"

namespace {

// Blue sits in bits 0..9 of a packed sum, red in 10..19, green in 22..31,
// each with 5 fraction bits: the integer parts form the 15-bit colour.
inline uint8_t index_of_sum(uint32_t sum) { return rgb_to_index[((sum >> 5) & 0x7C1F) | ((sum >> 22) & 0x3E0)]; }

inline uint32_t light_of(unsigned level, unsigned colour) { return light_rgb[level * 256 + colour]; }

// n / 24 toward zero, for n in -4096..4095.
inline int div24(int n) { return div24_table[n + DIV24_OFFSET]; }

void blend4_scalar(unsigned char* out, const unsigned char* weights, const unsigned char* t0, const unsigned char* t1,
                   const unsigned char* t2, const unsigned char* t3) {
    const unsigned char* w1 = weights + TILE_PIXELS;
    const unsigned char* w2 = weights + 2 * TILE_PIXELS;
    const unsigned char* w3 = weights + 3 * TILE_PIXELS;
    for (int i = 0; i < TILE_PIXELS; ++i) {
        const uint32_t sum =
            light_of(weights[i], t0[i]) + light_of(w1[i], t1[i]) + light_of(w2[i], t2[i]) + light_of(w3[i], t3[i]);
        out[i] = index_of_sum(sum);
    }
}

using light_private::GradientRow;
using light_private::LightRow;

// Positions carry 5 fraction bits; >> 5 is the floor.
void light24_scalar(unsigned char* tile, const LightRow (&rows)[TILE_SIZE]) {
    for (const LightRow& r : rows) {
        int p = r.p, q = r.q;
        for (int x = 0; x < TILE_SIZE; ++x, p += r.step_p, q += r.step_q)
            tile[x] = shade_table[gradient_table[q >> 5][p >> 5]][tile[x]];
        tile += TILE_SIZE;
    }
}

void gradient_scalar(unsigned char* dst, int dst_pitch, const unsigned char* src,
                     const GradientRow (&rows)[LIGHT_BLOCK_SIZE]) {
    for (const GradientRow& r : rows) {
        int x = 0, level = r.level;
        for (; x < r.split; ++x, level += r.first_step) dst[x] = shade_table[level >> 13][src[x]];
        for (; x < LIGHT_BLOCK_SIZE; ++x, level += r.second_step) dst[x] = shade_table[level >> 13][src[x]];
        dst += dst_pitch, src += LIGHT_BLOCK_SIZE;
    }
}

#if defined(__x86_64__)

#define MORVIT_AVX512 __attribute__((target("avx512f")))

// GCC 12 reports the intrinsics' own undefined start vectors as uninitialized (GCC bug 105593).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

MORVIT_AVX512 __m512i widen16(const unsigned char* p) {
    return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// start + step * lane, as the scalar loop's running sum reaches it.
MORVIT_AVX512 __m512i ramp(int start, int step, __m512i lane) {
    return _mm512_add_epi32(_mm512_set1_epi32(start), _mm512_mullo_epi32(_mm512_set1_epi32(step), lane));
}

MORVIT_AVX512 __m512i lanes16() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

// Table indexes are worked out sixteen at a time for a whole tile or block,
// then read one by one: on some processors a gather is no faster than its
// sixteen loads, and reading back a vector just stored stalls.
MORVIT_AVX512 void store_indexes(uint16_t* at, __m512i indexes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm512_cvtepi32_epi16(indexes));
}

// Four indexes in one load: loads are what the look-up loops have least of.
uint64_t four_indexes(const uint16_t* indexes) {
    uint64_t v;
    std::memcpy(&v, indexes, sizeof v);
    return v;
}

uint16_t index_in(uint64_t four, int n) { return static_cast<uint16_t>(four >> (16 * n)); }

// out[y * out_pitch + x] = table[indexes[y * width + x]] for rows rows of
// width a multiple of 4.
void look_up(unsigned char* out, int out_pitch, const uint16_t* indexes, int width, int rows,
             const unsigned char* table) {
    for (int y = 0; y < rows; ++y, out += out_pitch, indexes += width) {
#pragma GCC unroll 2
        for (int x = 0; x < width; x += 4) {
            const uint64_t four = four_indexes(indexes + x);
            for (int n = 0; n < 4; ++n) out[x + n] = table[index_in(four, n)];
        }
    }
}

// Each pixel lit at the level of its gradient_table index, in one pass.
// Kept out of line for the same reason as sum_light below.
__attribute__((noinline)) void shade_at(unsigned char* tile, const uint16_t* indexes) {
    const unsigned char* const levels = gradient_table[0];  // indexed across its rows
#pragma GCC unroll 2
    for (int i = 0; i < TILE_PIXELS; i += 4) {
        const uint64_t four = four_indexes(indexes + i);
        for (int n = 0; n < 4; ++n) tile[i + n] = shade_table[levels[index_in(four, n)]][tile[i + n]];
    }
}

MORVIT_AVX512 __m512i light_pair_index(__m512i p, __m512i q) {
    return _mm512_or_si512(_mm512_slli_epi32(_mm512_srai_epi32(q, 5), 8), _mm512_srai_epi32(p, 5));
}

// Each row's pixels 0..15, then 16..31, of which 24..31 the next row
// overwrites; then the tile's colours at the levels of the pairs.
MORVIT_AVX512 void light24_avx512(unsigned char* tile, const LightRow (&rows)[TILE_SIZE]) {
    uint16_t indexes[TILE_PIXELS + 8];
    const __m512i lane = lanes16();
    for (int r = 0; r < TILE_SIZE; ++r) {
        const LightRow& l = rows[r];
        for (int x = 0; x < TILE_SIZE; x += 16)
            store_indexes(indexes + r * TILE_SIZE + x, light_pair_index(ramp(l.p + x * l.step_p, l.step_p, lane),
                                                                        ramp(l.q + x * l.step_q, l.step_q, lane)));
    }
    shade_at(tile, indexes);
}

// The packed sums of the tile's pixels from their light_rgb indexes in the
// four planes (planes TILE_PIXELS apart).
// Kept out of line: inlined into the vector kernel, the compiler turns it
// into vector element moves, which are slower than the loads they feed.
__attribute__((noinline)) void sum_light(uint32_t* sums, const uint16_t* indexes) {
#pragma GCC unroll 2
    for (int i = 0; i < TILE_PIXELS; i += 4) {
        uint64_t plane[4];
        for (int k = 0; k < 4; ++k) plane[k] = four_indexes(indexes + k * TILE_PIXELS + i);
        for (int n = 0; n < 4; ++n) {
            uint32_t sum = 0;
            for (const uint64_t four : plane) sum += light_rgb[index_in(four, n)];
            sums[i + n] = sum;
        }
    }
}

// The light_rgb indexes of the four planes, their sums, the colour keys of
// the sums, and the colours.
MORVIT_AVX512 void blend4_avx512(unsigned char* out, const unsigned char* weights, const unsigned char* t0,
                                 const unsigned char* t1, const unsigned char* t2, const unsigned char* t3) {
    uint16_t indexes[4 * TILE_PIXELS];
    const unsigned char* textures[4] = {t0, t1, t2, t3};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < TILE_PIXELS; i += 16)
            store_indexes(indexes + k * TILE_PIXELS + i,
                          _mm512_or_si512(_mm512_slli_epi32(widen16(weights + k * TILE_PIXELS + i), 8),
                                          widen16(textures[k] + i)));
    alignas(64) uint32_t sums[TILE_PIXELS];
    sum_light(sums, indexes);
    for (int i = 0; i < TILE_PIXELS; i += 16) {
        const __m512i sum = _mm512_load_si512(sums + i);
        const __m512i low = _mm512_and_si512(_mm512_srli_epi32(sum, 5), _mm512_set1_epi32(0x7C1F));
        const __m512i high = _mm512_and_si512(_mm512_srli_epi32(sum, 22), _mm512_set1_epi32(0x3E0));
        store_indexes(indexes + i, _mm512_or_si512(low, high));
    }
    look_up(out, 0, indexes, TILE_PIXELS, 1, rgb_to_index);
}

// The level at pixel x: first_step for the pixels before split, second_step after.
MORVIT_AVX512 __m512i gradient_levels(__m512i x, const GradientRow& r) {
    const __m512i split = _mm512_set1_epi32(r.split);
    const __m512i before = _mm512_min_epi32(x, split);
    const __m512i after = _mm512_max_epi32(_mm512_sub_epi32(x, split), _mm512_setzero_si512());
    const __m512i sum = _mm512_add_epi32(_mm512_mullo_epi32(before, _mm512_set1_epi32(r.first_step)),
                                         _mm512_mullo_epi32(after, _mm512_set1_epi32(r.second_step)));
    return _mm512_srai_epi32(_mm512_add_epi32(_mm512_set1_epi32(r.level), sum), 13);
}

MORVIT_AVX512 void gradient_avx512(unsigned char* dst, int dst_pitch, const unsigned char* src,
                                   const GradientRow (&rows)[LIGHT_BLOCK_SIZE]) {
    uint16_t shade[LIGHT_BLOCK_SIZE * LIGHT_BLOCK_SIZE];
    for (int i = 0; i < LIGHT_BLOCK_SIZE * LIGHT_BLOCK_SIZE; i += 16) {
        const __m512i x = _mm512_add_epi32(lanes16(), _mm512_set1_epi32(i % LIGHT_BLOCK_SIZE));
        const __m512i level = gradient_levels(x, rows[i / LIGHT_BLOCK_SIZE]);
        store_indexes(shade + i, _mm512_or_si512(_mm512_slli_epi32(level, 8), widen16(src + i)));
    }
    look_up(dst, dst_pitch, shade, LIGHT_BLOCK_SIZE, LIGHT_BLOCK_SIZE, shade_table[0]);
}

#pragma GCC diagnostic pop
#undef MORVIT_AVX512

#endif

const light_private::PixelPaths& pixel_paths() {
    static const light_private::PixelPaths paths = [] {
        const light_private::PixelPaths vector = light_private::vector_pixel_paths();
        return vector.blend4 ? vector : light_private::scalar_pixel_paths();
    }();
    return paths;
}

}  // namespace

void Tile_Blend4(unsigned char* out, int /*width*/, const unsigned char* weights, const unsigned char* t0,
                 const unsigned char* t1, const unsigned char* t2, const unsigned char* t3) {
    pixel_paths().blend4(out, weights, t0, t1, t2, t3);
}

int Tile_BlendColour4(const unsigned char* w, int c0, int c1, int c2, int c3) {
    const uint32_t sum =
        light_of(w[0], static_cast<unsigned>(c0) & 255) + light_of(w[1], static_cast<unsigned>(c1) & 255) +
        light_of(w[2], static_cast<unsigned>(c2) & 255) + light_of(w[3], static_cast<unsigned>(c3) & 255);
    return index_of_sum(sum);
}

void Tile_Light24(const unsigned char* corners, unsigned char* tile) {
    const int p0 = corners[0], q0 = corners[1], p1 = corners[2], q1 = corners[3];
    const int p2 = corners[4], q2 = corners[5], p3 = corners[6], q3 = corners[7];
    if (std::memcmp(corners, corners + 2, 2) == 0 && std::memcmp(corners, corners + 4, 2) == 0 &&
        std::memcmp(corners, corners + 6, 2) == 0) {
        const int level = gradient_table[q0][p0];
        if (level != 32) Blit_Lookup(tile, tile, TILE_PIXELS, shade_table[level]);
        return;
    }
    // Edge positions carry 5 fraction bits.
    const int left_p = div24(32 * (p3 - p0)), left_q = div24(32 * (q3 - q0));
    const int right_p = div24(32 * (p2 - p1)), right_q = div24(32 * (q2 - q1));
    int pl = 32 * p0, ql = 32 * q0, pr = 32 * p1, qr = 32 * q1;
    LightRow rows[TILE_SIZE];
    for (LightRow& row : rows) {
        row = {pl, ql, div24(pr - pl), div24(qr - ql)};
        pl += left_p, ql += left_q, pr += right_p, qr += right_q;
    }
    pixel_paths().light24(tile, rows);
}

// Upper-right triangle (x >= y): a, b, c; lower-left (x < y): a, d, c. Both
// planes agree on the diagonal, so a row steps by c - d up to it, then b - a.
void Light_Gradient32(unsigned char* dst, int dst_pitch, const unsigned char* src, int a, int b, int c, int d) {
    GradientRow rows[LIGHT_BLOCK_SIZE];
    for (int y = 0; y < LIGHT_BLOCK_SIZE; ++y) rows[y] = {32 * (a + 128) + (d - a) * y, y, c - d, b - a};
    pixel_paths().gradient(dst, dst_pitch, src, rows);
}

// Upper-left triangle (x + y < 32): a, b, d; lower-right: b, c, d. A row steps
// by b - a up to the anti-diagonal, then by c - d.
void Light_Gradient32Anti(unsigned char* dst, int dst_pitch, const unsigned char* src, int a, int b, int c, int d) {
    GradientRow rows[LIGHT_BLOCK_SIZE];
    for (int y = 0; y < LIGHT_BLOCK_SIZE; ++y)
        rows[y] = {32 * (a + 128) + (d - a) * y, LIGHT_BLOCK_SIZE - y, b - a, c - d};
    pixel_paths().gradient(dst, dst_pitch, src, rows);
}

light_private::PixelPaths light_private::scalar_pixel_paths() {
    return {blend4_scalar, light24_scalar, gradient_scalar};
}

light_private::PixelPaths light_private::vector_pixel_paths() {
#if defined(__x86_64__)
    if (pc_vector_paths() & PC_VECTOR_AVX512F) return {blend4_avx512, light24_avx512, gradient_avx512};
#endif
    return {nullptr, nullptr, nullptr};
}
