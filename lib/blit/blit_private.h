// SPDX-License-Identifier: Zlib
// Private to lib/blit and its tests: the row kernels of the table paths, one
// written for every processor (the reference) and one for processors with
// 64-byte table permutes, chosen at run time; and the vector fill beside memset.
#pragma once

#include <cstddef>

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

// count bytes of dest set to value (Blit_Fill's contiguous block).
using FillBytes = void (*)(unsigned char* dest, unsigned char value, size_t count);
// The vector fill, or null when pc_vector_paths does not allow it (memset then).
FillBytes vector_fill_bytes();

}  // namespace blit_private
