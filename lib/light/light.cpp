// Tile blends, tile lighting and the 32 x 32 light gradients.
#include "lib/light/light.h"

#include <cstdint>
#include <cstring>

#include "lib/blit/blit.h"
#include "lib/palette/palette.h"

namespace {

// Blue sits in bits 0..9 of a packed sum, red in 10..19, green in 22..31,
// each with 5 fraction bits: the integer parts form the 15-bit colour.
inline uint8_t index_of_sum(uint32_t sum) { return rgb_to_index[((sum >> 5) & 0x7C1F) | ((sum >> 22) & 0x3E0)]; }

inline uint32_t light_of(unsigned level, unsigned colour) { return light_rgb[level * 256 + colour]; }

// n / 24 toward zero, for n in -4096..4095.
inline int div24(int n) { return div24_table[n + DIV24_OFFSET]; }

// One row of a gradient block: the 8.13 level starts at level and advances by
// first_step for the first split pixels, then by second_step.
inline void gradient_row(unsigned char* dst, const unsigned char* src, int level, int split, int first_step,
                         int second_step) {
    int x = 0;
    for (; x < split; ++x, level += first_step) dst[x] = shade_table[level >> 13][src[x]];
    for (; x < LIGHT_BLOCK_SIZE; ++x, level += second_step) dst[x] = shade_table[level >> 13][src[x]];
}

}  // namespace

void Tile_Blend4(unsigned char* out, int /*width*/, const unsigned char* weights, const unsigned char* t0,
                 const unsigned char* t1, const unsigned char* t2, const unsigned char* t3) {
    const unsigned char* w1 = weights + TILE_PIXELS;
    const unsigned char* w2 = weights + 2 * TILE_PIXELS;
    const unsigned char* w3 = weights + 3 * TILE_PIXELS;
    for (int i = 0; i < TILE_PIXELS; ++i) {
        const uint32_t sum =
            light_of(weights[i], t0[i]) + light_of(w1[i], t1[i]) + light_of(w2[i], t2[i]) + light_of(w3[i], t3[i]);
        out[i] = index_of_sum(sum);
    }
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
    // Edge and pixel positions carry 5 fraction bits; >> 5 is the floor.
    const int left_p = div24(32 * (p3 - p0)), left_q = div24(32 * (q3 - q0));
    const int right_p = div24(32 * (p2 - p1)), right_q = div24(32 * (q2 - q1));
    int pl = 32 * p0, ql = 32 * q0, pr = 32 * p1, qr = 32 * q1;
    for (int r = 0; r < TILE_SIZE; ++r) {
        const int step_p = div24(pr - pl), step_q = div24(qr - ql);
        unsigned char* row = tile + r * TILE_SIZE;
        int p = pl, q = ql;
        for (int x = 0; x < TILE_SIZE; ++x, p += step_p, q += step_q)
            row[x] = shade_table[gradient_table[q >> 5][p >> 5]][row[x]];
        pl += left_p, ql += left_q, pr += right_p, qr += right_q;
    }
}

// Upper-right triangle (x >= y): a, b, c; lower-left (x < y): a, d, c. Both
// planes agree on the diagonal, so a row steps by c - d up to it, then b - a.
void Light_Gradient32(unsigned char* dst, int dst_pitch, const unsigned char* src, int a, int b, int c, int d) {
    const int start = 32 * (a + 128);
    for (int y = 0; y < LIGHT_BLOCK_SIZE; ++y, dst += dst_pitch, src += LIGHT_BLOCK_SIZE)
        gradient_row(dst, src, start + (d - a) * y, y, c - d, b - a);
}

// Upper-left triangle (x + y < 32): a, b, d; lower-right: b, c, d. A row steps
// by b - a up to the anti-diagonal, then by c - d.
void Light_Gradient32Anti(unsigned char* dst, int dst_pitch, const unsigned char* src, int a, int b, int c, int d) {
    const int start = 32 * (a + 128);
    for (int y = 0; y < LIGHT_BLOCK_SIZE; ++y, dst += dst_pitch, src += LIGHT_BLOCK_SIZE)
        gradient_row(dst, src, start + (d - a) * y, LIGHT_BLOCK_SIZE - y, b - a, c - d);
}
