// SPDX-License-Identifier: Zlib
// Run tables: building them from the coded rows, the registry that finds a
// table by its image's address, and the writers of a row's runs (a scalar
// reference, and masked 64-byte loads and stores where the processor has
// them, chosen at run time through pc_vector_paths).
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "lib/blit/blit.h"
#include "lib/blit/blit_private.h"
#include "pc/pc.h"

namespace {

// The table's parts in its one block: the header, the row index, the runs.
struct Layout {
    size_t row_runs_at;
    size_t runs_at;
    size_t bytes;
};

Layout layout(int height, size_t runs) {
    const size_t row_runs_at = (sizeof(BLIT_RUN_TABLE) + alignof(uint32_t) - 1) / alignof(uint32_t) * alignof(uint32_t);
    const size_t index_end = row_runs_at + sizeof(uint32_t) * (static_cast<size_t>(height) + 1);
    const size_t runs_at = (index_end + alignof(BLIT_RUN) - 1) / alignof(BLIT_RUN) * alignof(BLIT_RUN);
    return {row_runs_at, runs_at, runs_at + sizeof(BLIT_RUN) * runs};
}

// Calls run(column, colours, count, remapped) for every run of every row
// as a drawing of the whole image reads them; runs of no pixels are left out.
template <class Run>
void for_each_image_run(const unsigned char* image, int width, int height, Run&& run) {
    for (int row = 0; row < height; ++row) {
        Blit_ReadRleRow(Blit_RleRow(image, row), 0, width,
                        [&](int column, const unsigned char* colours, int count, bool remapped) {
                            if (count > 0) run(row, column, colours, count, remapped);
                        });
    }
}

#ifndef NDEBUG
// The end of the bytes a whole drawing reads: the row offsets and every
// row's groups up to its last visible pixel.
uint32_t bytes_read(const unsigned char* image, int width, int height) {
    size_t end = 2 * static_cast<size_t>(height);
    for (int row = 0; row < height; ++row) {
        const unsigned char* p = Blit_RleRow(image, row);
        for (int column = 0; column < width;) {
            column += p[0];
            if (column >= width || p[1] == BLIT_RLE_END_OF_ROW) {
                p += column >= width ? 1 : 2;
                break;
            }
            const int n = p[1] & BLIT_RLE_LENGTH_MASK;
            const int drawn = n < width - column ? n : width - column;
            p += 2 + drawn;
            column += n;
        }
        end = std::max(end, static_cast<size_t>(p - image));
    }
    return static_cast<uint32_t>(end);
}

uint32_t checksum(const unsigned char* bytes, uint32_t count) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (uint32_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}
#endif

// Decodes the table's image into its row index and runs.
void build_runs(BLIT_RUN_TABLE* table) {
    uint32_t next = 0;
    int row_of_next = 0;
    table->row_runs[0] = 0;
    for_each_image_run(table->image, table->width, table->height,
                       [&](int row, int column, const unsigned char* colours, int count, bool remapped) {
                           while (row_of_next < row) table->row_runs[++row_of_next] = next;
                           table->runs[next++] = {static_cast<uint32_t>(column),
                                                  static_cast<uint16_t>(colours - table->image),
                                                  static_cast<uint16_t>(row), static_cast<uint8_t>(count),
                                                  static_cast<uint8_t>(remapped ? 1 : 0)};
                       });
    while (row_of_next < table->height) table->row_runs[++row_of_next] = next;
#ifndef NDEBUG
    table->image_bytes = bytes_read(table->image, table->width, table->height);
    table->checksum = checksum(table->image, table->image_bytes);
#endif
    table->built = 1;
}

// ---------------------------------------------------------------------------
// The registry: open addressing by address, linear probing, a power-of-two
// number of slots at most half full.

struct Registry {
    std::vector<BLIT_RUN_TABLE*> slots;
    size_t count = 0;
    size_t mask() const { return slots.size() - 1; }
    size_t home(const unsigned char* image) const {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(image) * 0x9E3779B97F4A7C15ull) >> 32) & mask();
    }
    // The slot holding image, or the empty slot where it would go.
    size_t find(const unsigned char* image) const {
        size_t i = home(image);
        while (slots[i] != nullptr && slots[i]->image != image) i = (i + 1) & mask();
        return i;
    }
    void grow() {
        std::vector<BLIT_RUN_TABLE*> old(std::max<size_t>(64, 2 * slots.size()), nullptr);
        old.swap(slots);
        for (BLIT_RUN_TABLE* table : old)
            if (table != nullptr) slots[find(table->image)] = table;
    }
    // Backward-shift deletion: later entries of the probe run move up into
    // the hole when their home slot allows it.
    void remove_at(size_t hole) {
        slots[hole] = nullptr;
        for (size_t i = (hole + 1) & mask(); slots[i] != nullptr; i = (i + 1) & mask()) {
            const size_t want = home(slots[i]->image);
            if (((i - want) & mask()) >= ((i - hole) & mask())) {
                slots[hole] = slots[i];
                slots[i] = nullptr;
                hole = i;
            }
        }
    }
};

// Never destroyed: sprites may be freed from exit handlers.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// ---------------------------------------------------------------------------
// Writers

// Each writer walks the runs with a cursor: BLIT_WHOLE_RUNS when no column
// is hidden, BLIT_RUN_CURSOR otherwise.
bool whole_width(const BLIT_RUN_TABLE* table, int hidden, int width) { return hidden == 0 && width >= table->width; }

// Runs kernel over the visible runs with the cursor the clip calls for.
template <class Kernel>
void with_cursor(const BLIT_RUN_TABLE* table, int first_row, int rows, int hidden, int width, unsigned char* dest,
                 std::ptrdiff_t pitch, Kernel kernel) {
    if (whole_width(table, hidden, width)) return kernel(BLIT_WHOLE_RUNS(table, first_row, rows, dest, pitch));
    kernel(BLIT_RUN_CURSOR(table, first_row, rows, hidden, width, dest, pitch));
}

template <class Cursor>
void write_scalar(Cursor c, const unsigned char* remap) {
    while (c.next()) Blit_PutRun(c.at, c.colours, static_cast<size_t>(c.count), c.remapped, remap);
}

template <class Cursor>
void shade_scalar(Cursor c, const unsigned char* shades) {
    while (c.next()) Blit_LookupRun(c.at, c.at, static_cast<size_t>(c.count), shades);
}

void write_runs_scalar(const BLIT_RUN_TABLE* table, int first_row, int rows, int hidden, int width, unsigned char* dest,
                       std::ptrdiff_t pitch, const unsigned char* remap) {
    with_cursor(table, first_row, rows, hidden, width, dest, pitch,
                [remap](auto cursor) { write_scalar(cursor, remap); });
}

void shade_runs_scalar(const BLIT_RUN_TABLE* table, int first_row, int rows, int hidden, int width, unsigned char* dest,
                       std::ptrdiff_t pitch, const unsigned char* shades) {
    with_cursor(table, first_row, rows, hidden, width, dest, pitch,
                [shades](auto cursor) { shade_scalar(cursor, shades); });
}

#if defined(__x86_64__)

// One masked load and store a run of up to 64 pixels, with no length
// branch; a remapped run stores the looked-up bytes (two permutes).
template <class Cursor>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void write_vbmi(Cursor c, const unsigned char* remap) {
    const blit_private::Table64 t = blit_private::load_table(remap);
    while (c.next()) {
        for (int i = 0; i < c.count; i += 64) {
            const __mmask64 lanes = blit_private::first_lanes(c.count - i);
            const __m512i s = _mm512_maskz_loadu_epi8(lanes, c.colours + i);
            _mm512_mask_storeu_epi8(c.at + i, lanes, c.remapped ? blit_private::lookup64(t, s) : s);
        }
    }
}

template <class Cursor>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void shade_vbmi(Cursor c, const unsigned char* shades) {
    const blit_private::Table64 t = blit_private::load_table(shades);
    while (c.next()) {
        for (int i = 0; i < c.count; i += 64) {
            const __mmask64 lanes = blit_private::first_lanes(c.count - i);
            _mm512_mask_storeu_epi8(c.at + i, lanes,
                                    blit_private::lookup64(t, _mm512_maskz_loadu_epi8(lanes, c.at + i)));
        }
    }
}

void write_runs_vbmi(const BLIT_RUN_TABLE* table, int first_row, int rows, int hidden, int width, unsigned char* dest,
                     std::ptrdiff_t pitch, const unsigned char* remap) {
    with_cursor(table, first_row, rows, hidden, width, dest, pitch,
                [remap](auto cursor) { write_vbmi(cursor, remap); });
}

void shade_runs_vbmi(const BLIT_RUN_TABLE* table, int first_row, int rows, int hidden, int width, unsigned char* dest,
                     std::ptrdiff_t pitch, const unsigned char* shades) {
    with_cursor(table, first_row, rows, hidden, width, dest, pitch,
                [shades](auto cursor) { shade_vbmi(cursor, shades); });
}

#endif

const blit_private::RunWriters& run_writers() {
    static const blit_private::RunWriters writers = [] {
        const blit_private::RunWriters vector = blit_private::vector_run_writers();
        return vector.write ? vector : blit_private::scalar_run_writers();
    }();
    return writers;
}

}  // namespace

size_t Blit_RunTableBytes(const unsigned char* image, int width, int height) {
    size_t runs = 0;
    for_each_image_run(image, width, height, [&](int, int, const unsigned char*, int, bool) { ++runs; });
    return layout(height, runs).bytes;
}

BLIT_RUN_TABLE* Blit_PrepareRunTable(void* memory, const unsigned char* image, int width, int height) {
    auto* bytes = static_cast<unsigned char*>(memory);
    const Layout at = layout(height, 0);  // the runs follow the row index, however many they are
    return new (bytes) BLIT_RUN_TABLE{image,
                                      width,
                                      height,
                                      reinterpret_cast<uint32_t*>(bytes + at.row_runs_at),
                                      reinterpret_cast<BLIT_RUN*>(bytes + at.runs_at),
                                      0,
                                      0,
                                      0};
}

const BLIT_RUN_TABLE* Blit_BuildRunTable(void* memory, const unsigned char* image, int width, int height) {
    BLIT_RUN_TABLE* table = Blit_PrepareRunTable(memory, image, width, height);
    build_runs(table);
    return table;
}

void Blit_AddRunTable(BLIT_RUN_TABLE* table) {
    Registry& r = registry();
    if (2 * (r.count + 1) > r.slots.size()) r.grow();
    const size_t slot = r.find(table->image);
    if (r.slots[slot] == nullptr) r.count += 1;
    r.slots[slot] = table;
}

void Blit_RemoveRunTable(const unsigned char* image) {
    Registry& r = registry();
    if (r.count == 0) return;
    const size_t slot = r.find(image);
    if (r.slots[slot] == nullptr) return;
    r.remove_at(slot);
    r.count -= 1;
}

const BLIT_RUN_TABLE* Blit_FindRunTable(const unsigned char* image, int width, int height) {
    const Registry& r = registry();
    if (r.count == 0) return nullptr;
    BLIT_RUN_TABLE* table = r.slots[r.find(image)];
    if (table == nullptr || width > table->width || height > table->height) return nullptr;
    if (!table->built) build_runs(table);
#ifndef NDEBUG
    const bool frame_unchanged = checksum(image, table->image_bytes) == table->checksum;
    PC_ASSERT(frame_unchanged);
#endif
    return table;
}

void Blit_WriteRuns(const BLIT_RUN_TABLE* table, int first_row, int rows, int hidden, int width, unsigned char* dest,
                    std::ptrdiff_t pitch, const unsigned char* remap) {
    run_writers().write(table, first_row, rows, hidden, width, dest, pitch, remap);
}

void Blit_ShadeRuns(const BLIT_RUN_TABLE* table, int first_row, int rows, int hidden, int width, unsigned char* dest,
                    std::ptrdiff_t pitch, const unsigned char* shades) {
    run_writers().shade(table, first_row, rows, hidden, width, dest, pitch, shades);
}

blit_private::RunWriters blit_private::scalar_run_writers() { return {write_runs_scalar, shade_runs_scalar}; }

blit_private::RunWriters blit_private::vector_run_writers() {
#if defined(__x86_64__)
    if (pc_vector_paths() & PC_VECTOR_AVX512VBMI) return {write_runs_vbmi, shade_runs_vbmi};
#endif
    return {nullptr, nullptr};
}
