// The inner block loops. Opaque rows go through memset/memcpy; the
// transparent copy tests eight bytes at a time and blends with a byte mask.
#include "lib/blit/blit.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t load64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store64(unsigned char* p, uint64_t v)
{
    std::memcpy(p, &v, sizeof v);
}

// 0xFF in every byte of v that is not zero, 0x00 in every zero byte.
uint64_t nonzero_byte_mask(uint64_t v)
{
    const uint64_t high = (((v & kLowBits) + kLowBits) | v) & kHighBits;
    return (high >> 7) * 0xFF;
}

void copy_transparent_row(const unsigned char* src, unsigned char* dest, int width)
{
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const uint64_t s = load64(src + i);
        if (s == 0)
            continue;
        const uint64_t mask = nonzero_byte_mask(s);
        if (mask == ~0ULL)
            store64(dest + i, s);
        else
            store64(dest + i, (load64(dest + i) & ~mask) | (s & mask));
    }
    for (; i < width; ++i)
        if (src[i] != 0)
            dest[i] = src[i];
}

void copy_remap_row(unsigned char* dest, const unsigned char* src, int width,
                    const unsigned char* remap)
{
    for (int i = 0; i < width; ++i) {
        const unsigned char p = src[i];
        if (p != 0)
            dest[i] = remap[p];
    }
}

// Runs row(src, dest) height times, stepping both pointers by width plus
// their skip between rows (never past the last row: mirrored walks go
// upwards and must not step in front of the buffer).
template <typename Src, typename Row>
void for_each_row(Src* src, unsigned char* dest, int src_skip, int dest_skip, int width,
                  int height, Row row)
{
    const std::ptrdiff_t src_step = static_cast<std::ptrdiff_t>(width) + src_skip;
    const std::ptrdiff_t dest_step = static_cast<std::ptrdiff_t>(width) + dest_skip;
    for (int left = height;;) {
        row(src, dest);
        if (--left <= 0)
            break;
        src += src_step;
        dest += dest_step;
    }
}

}  // namespace

void Blit_Fill(unsigned char* dest, int dest_skip, int width, int height, int colour)
{
    const auto value = static_cast<unsigned char>(colour);
    const auto length = static_cast<size_t>(width);
    if (dest_skip == 0) {  // contiguous rows: one run
        std::memset(dest, value, length * static_cast<size_t>(height));
        return;
    }
    for_each_row(dest, dest, dest_skip, dest_skip, width, height,
                 [&](unsigned char*, unsigned char* d) { std::memset(d, value, length); });
}

// memmove: a bitmap copied onto itself (scrolling) must not be garbled.
void Blit_Copy(const unsigned char* src, unsigned char* dest, int src_skip, int dest_skip,
               int width, int height)
{
    const auto length = static_cast<size_t>(width);
    if (src_skip == 0 && dest_skip == 0) {  // both contiguous: one run
        std::memmove(dest, src, length * static_cast<size_t>(height));
        return;
    }
    for_each_row(src, dest, src_skip, dest_skip, width, height,
                 [&](const unsigned char* s, unsigned char* d) { std::memmove(d, s, length); });
}

void Blit_CopyTransparent(const unsigned char* src, unsigned char* dest, int src_skip,
                          int dest_skip, int width, int height)
{
    for_each_row(src, dest, src_skip, dest_skip, width, height,
                 [&](const unsigned char* s, unsigned char* d) { copy_transparent_row(s, d, width); });
}

void Blit_CopyRemap(unsigned char* dest, const unsigned char* src, int width, int height,
                    int dest_skip, int src_skip, const unsigned char* remap)
{
    for_each_row(src, dest, src_skip, dest_skip, width, height,
                 [&](const unsigned char* s, unsigned char* d) { copy_remap_row(d, s, width, remap); });
}
