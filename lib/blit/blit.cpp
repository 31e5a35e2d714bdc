// SPDX-License-Identifier: Zlib
// The inner block loops. Opaque rows go through memset/memcpy, a contiguous
// fill through 64-byte stores where the processor has them; the
// transparent copy tests sixteen bytes at a time and blends with a byte mask;
// the table paths permute 64 bytes at a time where the processor can, else
// look up eight at a time.
#include "lib/blit/blit.h"
#include "lib/blit/blit_private.h"
#include "pc/pc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Sixteen bytes as one vector (GCC and Clang vector extension; SSE2 or NEON).
typedef unsigned char Vector16 __attribute__((vector_size(16)));

Vector16 load16(const unsigned char* p) {
    Vector16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store16(unsigned char* p, Vector16 v) { std::memcpy(p, &v, sizeof v); }

uint64_t load64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store64(unsigned char* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// 0xFF in every zero byte of v, 0x00 in every other byte.
uint64_t zero_byte_mask(uint64_t v) {
    constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    const uint64_t nonzero_high = (((v & kLowBits) + kLowBits) | v) & kHighBits;
    return ((nonzero_high >> 7) * 0xFF) ^ ~0ULL;
}

// Where the source byte is 0 the destination byte stays: dest & (src == 0) | src.
void copy_transparent_row(const unsigned char* src, unsigned char* dest, int width) {
    int i = 0;
    for (; i + 16 <= width; i += 16) {
        const Vector16 s = load16(src + i);
        const Vector16 keep = reinterpret_cast<Vector16>(s == Vector16{});
        store16(dest + i, (load16(dest + i) & keep) | s);
    }
    for (; i < width; ++i)
        if (src[i] != 0) dest[i] = src[i];
}

// Eight table look-ups at a time, blended in with the zero mask of the source.
void remap_row_scalar(unsigned char* dest, const unsigned char* src, int width, const unsigned char* remap) {
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        const uint64_t s = load64(src + i);
        uint64_t mapped = 0;
        for (int b = 0; b < 8; ++b) mapped |= static_cast<uint64_t>(remap[(s >> (8 * b)) & 0xFF]) << (8 * b);
        const uint64_t keep = zero_byte_mask(s);
        store64(dest + i, (load64(dest + i) & keep) | (mapped & ~keep));
    }
    for (; i < width; ++i) {
        const unsigned char p = src[i];
        if (p != 0) dest[i] = remap[p];
    }
}

// Eight look-ups read before their one eight-byte store, so src may be dest.
void lookup_scalar(unsigned char* dest, const unsigned char* src, int count, const unsigned char* table) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint64_t s = load64(src + i);
        uint64_t mapped = 0;
        for (int b = 0; b < 8; ++b) mapped |= static_cast<uint64_t>(table[(s >> (8 * b)) & 0xFF]) << (8 * b);
        store64(dest + i, mapped);
    }
    for (; i < count; ++i) dest[i] = table[src[i]];
}

#if defined(__x86_64__)

using blit_private::first_lanes;
using blit_private::load_table;
using blit_private::lookup64;
using blit_private::Table64;

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void remap_row_vbmi(unsigned char* dest,
                                                                           const unsigned char* src, int width,
                                                                           const unsigned char* remap) {
    const Table64 t = load_table(remap);
    for (int i = 0; i < width; i += 64) {
        const __mmask64 lanes = first_lanes(width - i);
        const __m512i s = _mm512_maskz_loadu_epi8(lanes, src + i);
        _mm512_mask_storeu_epi8(dest + i, _mm512_test_epi8_mask(s, s), lookup64(t, s));
    }
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void lookup_vbmi(unsigned char* dest, const unsigned char* src,
                                                                        int count, const unsigned char* table) {
    const Table64 t = load_table(table);
    for (int i = 0; i < count; i += 64) {
        const __mmask64 lanes = first_lanes(count - i);
        _mm512_mask_storeu_epi8(dest + i, lanes, lookup64(t, _mm512_maskz_loadu_epi8(lanes, src + i)));
    }
}

// 64-byte stores, aligned but for the first and the last, which may overlap
// the aligned ones. The C library's memset writes a long block with
// `rep stosb`, which some processors run slower than these stores; for short
// rows its own vector stores are as fast.
__attribute__((target("avx512f"))) void fill_avx512(unsigned char* dest, unsigned char value, size_t count) {
    if (count < 64) {
        std::memset(dest, value, count);
        return;
    }
    const __m512i v = _mm512_set1_epi8(static_cast<char>(value));
    unsigned char* const last = dest + count - 64;
    _mm512_storeu_si512(dest, v);
    auto* at = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(dest) + 64) & ~uintptr_t{63});
#pragma GCC unroll 4
    for (; at < last; at += 64) _mm512_store_si512(at, v);
    _mm512_storeu_si512(last, v);
}

#endif

void fill_memset(unsigned char* dest, unsigned char value, size_t count) { std::memset(dest, value, count); }

blit_private::FillBytes fill_block() {
    static const blit_private::FillBytes fill = [] {
        const blit_private::FillBytes vector = blit_private::vector_fill_bytes();
        return vector ? vector : fill_memset;
    }();
    return fill;
}

const blit_private::TablePaths& table_paths() {
    static const blit_private::TablePaths paths = [] {
        const blit_private::TablePaths vector = blit_private::vector_table_paths();
        return vector.remap_row ? vector : blit_private::scalar_table_paths();
    }();
    return paths;
}

// Runs row(src, dest) height times, stepping both pointers by width plus
// their skip between rows (never past the last row: mirrored walks go
// upwards and must not step in front of the buffer).
template <typename Src, typename Row>
void for_each_row(Src* src, unsigned char* dest, int src_skip, int dest_skip, int width, int height, Row row) {
    const std::ptrdiff_t src_step = static_cast<std::ptrdiff_t>(width) + src_skip;
    const std::ptrdiff_t dest_step = static_cast<std::ptrdiff_t>(width) + dest_skip;
    for (int left = height;;) {
        row(src, dest);
        if (--left <= 0) break;
        src += src_step;
        dest += dest_step;
    }
}

}  // namespace

void Blit_Fill(unsigned char* dest, int dest_skip, int width, int height, int colour) {
    const auto value = static_cast<unsigned char>(colour);
    const auto length = static_cast<size_t>(width);
    if (dest_skip == 0) {  // contiguous rows: one run
        fill_block()(dest, value, length * static_cast<size_t>(height));
        return;
    }
    for_each_row(dest, dest, dest_skip, dest_skip, width, height,
                 [&](unsigned char*, unsigned char* d) { std::memset(d, value, length); });
}

// memmove: a bitmap copied onto itself (scrolling) must not be garbled.
void Blit_Copy(const unsigned char* src, unsigned char* dest, int src_skip, int dest_skip, int width, int height) {
    const auto length = static_cast<size_t>(width);
    if (src_skip == 0 && dest_skip == 0) {  // both contiguous: one run
        std::memmove(dest, src, length * static_cast<size_t>(height));
        return;
    }
    for_each_row(src, dest, src_skip, dest_skip, width, height,
                 [&](const unsigned char* s, unsigned char* d) { std::memmove(d, s, length); });
}

void Blit_CopyTransparent(const unsigned char* src, unsigned char* dest, int src_skip, int dest_skip, int width,
                          int height) {
    for_each_row(src, dest, src_skip, dest_skip, width, height,
                 [&](const unsigned char* s, unsigned char* d) { copy_transparent_row(s, d, width); });
}

void Blit_CopyRemap(unsigned char* dest, const unsigned char* src, int width, int height, int dest_skip, int src_skip,
                    const unsigned char* remap) {
    for_each_row(src, dest, src_skip, dest_skip, width, height,
                 [&, remap_row = table_paths().remap_row](const unsigned char* s, unsigned char* d) {
                     remap_row(d, s, width, remap);
                 });
}

void Blit_Lookup(unsigned char* dest, const unsigned char* src, int count, const unsigned char* table) {
    table_paths().lookup(dest, src, count, table);
}

blit_private::TablePaths blit_private::scalar_table_paths() { return {remap_row_scalar, lookup_scalar}; }

blit_private::FillBytes blit_private::vector_fill_bytes() {
#if defined(__x86_64__)
    if (pc_vector_paths() & PC_VECTOR_AVX512F) return fill_avx512;
#endif
    return nullptr;
}

blit_private::TablePaths blit_private::vector_table_paths() {
#if defined(__x86_64__)
    if (pc_vector_paths() & PC_VECTOR_AVX512VBMI) return {remap_row_vbmi, lookup_vbmi};
#endif
    return {nullptr, nullptr};
}
