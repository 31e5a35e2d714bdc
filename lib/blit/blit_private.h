// SPDX-License-Identifier: Zlib
// Private to lib/blit and its tests: the row kernels of the table paths and
// the run writers of the run tables, one written for every processor (the
// reference) and one for processors with 64-byte table permutes and masked
// byte stores, chosen at run time; and the vector fill beside memset.
#pragma once

#include <cstddef>

#include "lib/blit/blit.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace blit_private {

// Source 0 skipped, any other p writes remap[p] (Blit_CopyRemap's row).
using RemapRow = void (*)(unsigned char* dest, const unsigned char* src, int width, const unsigned char* remap);
// dest[i] = table[src[i]] for count bytes; src may be dest (Blit_Lookup).
using LookupBytes = void (*)(unsigned char* dest, const unsigned char* src, int count, const unsigned char* table);

struct TablePaths {
    RemapRow remap_row;
    LookupBytes lookup;
};
TablePaths scalar_table_paths();
// The vector kernels, or nulls when pc_vector_paths does not allow them.
TablePaths vector_table_paths();

// Blit_WriteRuns and Blit_ShadeRuns.
using RunWriter = void (*)(const BLIT_RUN_TABLE* table, int first_row, int rows, int hidden, int width,
                           unsigned char* dest, std::ptrdiff_t pitch, const unsigned char* lookup);

struct RunWriters {
    RunWriter write;
    RunWriter shade;
};
RunWriters scalar_run_writers();
// The vector writers, or nulls when pc_vector_paths does not allow them.
RunWriters vector_run_writers();

#if defined(__x86_64__)

// A 256-byte table as four vectors; lookup64 maps 64 bytes through it: two
// 128-entry permutes, the high bit of each index choosing between them.
// Lanes past the end of a row are masked off in the loads and stores.
struct Table64 {
    __m512i quarters[4];
};

inline __attribute__((target("avx512f,avx512bw,avx512vbmi"))) Table64 load_table(const unsigned char* table) {
    Table64 t;
    for (int k = 0; k < 4; ++k) t.quarters[k] = _mm512_loadu_si512(table + 64 * k);
    return t;
}

inline __attribute__((target("avx512f,avx512bw,avx512vbmi"))) __m512i lookup64(const Table64& t, __m512i indices) {
    const __m512i low = _mm512_permutex2var_epi8(t.quarters[0], indices, t.quarters[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.quarters[2], indices, t.quarters[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

inline __mmask64 first_lanes(int n) { return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1; }

#endif

// count bytes of dest set to value (Blit_Fill's contiguous block).
using FillBytes = void (*)(unsigned char* dest, unsigned char value, size_t count);
// The vector fill, or null when pc_vector_paths does not allow it (memset then).
FillBytes vector_fill_bytes();

}  // namespace blit_private
