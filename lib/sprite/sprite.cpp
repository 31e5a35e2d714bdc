// SPDX-License-Identifier: Zlib
// Loading and releasing run-length sprite files ("RSPR", version 0x100).
//
// File layout, little-endian, no padding: "RSPR", version, fsize, rsize,
// xsize, ysize (signed 32-bit each); a size table of fsize x rsize unsigned
// 16-bit byte counts, frame-major; the image data blocks back to back in that
// order; optionally hsize (signed 32-bit) and hsize x fsize x rsize hot-spot
// entries of 3 bytes (x, y, infront), hot-spot-major, then frame, rotation.
//
// Sprite_Validate walks the file as the loader reads it, so the loader takes
// exactly the files it passes. Every image block is checked against its size:
// the drawers read blocks unchecked, so a block whose row offsets or runs
// reach outside it is rejected. The size table and the hot-spot table are
// checked against the file's size before they are allocated, and a header
// cut short is reported as such.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "lib/blit/blit.h"
#include "lib/debug/debug.h"
#include "lib/log/log.h"
#include "lib/sprite/sprite.h"
#include "lib/strings/strings.h"
#include "pc/dos_files.h"
#include "pc/pc.h"

namespace {

constexpr long long kMaxAllocation = 0x7FFFFFFF;  // the byte count must fit the message's int
constexpr int kEndOfRow = 0x80;
constexpr long long kHeaderBytes = 24;
constexpr long long kSizeTableAt = kHeaderBytes;

SPRITE* list_head = nullptr;

bool same_name(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

// The loaded sprite of that name with one holder more, or null.
SPRITE* share_loaded(const char* name) {
    for (SPRITE* s = list_head; s != nullptr; s = s->next) {
        if (same_name(s->name, name)) {
            s->refcount += 1;
            return s;
        }
    }
    return nullptr;
}

int32_t field(const unsigned char* bytes, long long at) { return static_cast<int32_t>(pc_get_le32(bytes + at)); }

// Byte count from file fields: the product of the factors, saturated at
// LLONG_MAX when it does not fit, so that it fails as an allocation.
long long byte_count(std::initializer_list<long long> factors) {
    long long product = 1;
    for (long long factor : factors)
        if (__builtin_mul_overflow(product, factor, &product)) return LLONG_MAX;
    return product;
}

[[noreturn]] void allocation_failed(long long bytes, const char* name) {
    std::printf("Error allocating %lld bytes for sprite %s\n", bytes, name);
    std::exit(1);
}

// An allocation the loader cannot do without ends the program. 0 bytes and
// products that do not fit count as failures.
bool allocatable(long long bytes) { return bytes > 0 && bytes <= kMaxAllocation; }

// zeroed: the block comes from calloc, whose pages a large block does not
// touch until they are used.
void* allocate(long long bytes, const char* name, int line, bool zeroed = false) {
    if (!allocatable(bytes)) allocation_failed(bytes, name);
    void* block = zeroed ? Debug_Calloc(1, static_cast<int>(bytes), __FILE__, line)
                         : Debug_Malloc(static_cast<unsigned>(bytes), __FILE__, line);
    if (block == nullptr) allocation_failed(bytes, name);
    return block;
}

// The grid as the header gives it, and which cells a load with skips reads:
// every frame_step-th frame and, in those, every rotation_step-th rotation.
// The others share the data of the cell read before them.
struct Grid {
    int32_t fsize, rsize, xsize, ysize;
    long long frame_step, rotation_step;
    bool reads(int f, int r) const { return f % frame_step == 0 && r % rotation_step == 0; }
    long long row_table_bytes() const { return byte_count({fsize, sizeof(unsigned char**)}); }
    long long pointer_block_bytes() const { return byte_count({fsize, rsize, sizeof(unsigned char*)}); }
    long long size_table_bytes() const { return byte_count({2, fsize, rsize}); }
};

Grid read_grid(const unsigned char* bytes, int frame_skip, int rotation_skip) {
    return {field(bytes, 8),
            field(bytes, 12),
            field(bytes, 16),
            field(bytes, 20),
            frame_skip > 0 ? frame_skip + 1LL : 1,
            rotation_skip > 0 ? rotation_skip + 1LL : 1};
}

// Calls visit(f, r, offset, size) for each cell, frame-major, with its block's
// file offset and size from the size table, until visit returns false.
// Returns the file offset just after the image data, or -1 when stopped.
template <class Visit>
long long walk_cells(const unsigned char* bytes, const Grid& grid, Visit visit) {
    long long offset = kSizeTableAt + grid.size_table_bytes();
    long long k = 0;
    for (int f = 0; f < grid.fsize; ++f)
        for (int r = 0; r < grid.rsize; ++r, ++k) {
            const unsigned size = pc_get_le16(bytes + kSizeTableAt + 2 * k);
            if (!visit(f, r, offset, size)) return -1;
            offset += size;
        }
    return offset;
}

// ---------------------------------------------------------------------------
// Validation

// Fills fault with kind, place and reason (the place's cell and row, then the
// formatted text) and returns kind.
[[gnu::format(printf, 8, 9)]] int report(SPRITE_FAULT* fault, int kind, int frame, int rotation, int row,
                                         long long byte, long long file_offset, const char* format, ...) {
    *fault = SPRITE_FAULT{kind, frame, rotation, row, byte, file_offset, fault->value, {}};
    int used = 0;
    if (frame >= 0) {
        used =
            std::snprintf(fault->reason, sizeof fault->reason,
                          row >= 0 ? "frame %d rotation %d row %d: " : "frame %d rotation %d: ", frame, rotation, row);
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(fault->reason + used, sizeof fault->reason - static_cast<size_t>(used), format, args);
    va_end(args);
    return kind;
}

// Checks that drawing the block of cell (f, r) at file offset start (coded as
// lib/blit/blit.h describes under "Run-length rows"), at any clipping, reads
// only its own bytes: every row's offset and every group the drawer can reach
// lie inside it.
int check_block(const unsigned char* block, long long size, const Grid& grid, int f, int r, long long start,
                SPRITE_FAULT* fault) {
    const int width = grid.xsize, height = grid.ysize;
    if (width <= 0 || height <= 0) return SPRITE_SOUND;  // the drawers draw nothing
    if (2LL * height > size)
        return report(fault, SPRITE_BAD_IMAGE_DATA, f, r, -1, 0, start,
                      "the table of %d row offsets does not fit in the %lld-byte block (file offset %lld)", height,
                      size, start);
    for (int row = 0; row < height; ++row) {
        long long at = pc_get_le16(block + 2 * row);
        if (at >= size)
            return report(fault, SPRITE_BAD_IMAGE_DATA, f, r, row, 2LL * row, start + 2LL * row,
                          "row offset %lld lies outside the %lld-byte block", at, size);
        long long column = 0;
        while (column < width) {
            if (at >= size)
                return report(fault, SPRITE_BAD_IMAGE_DATA, f, r, row, at, start + at,
                              "the row runs past the end of the %lld-byte block at byte %lld (file offset %lld)", size,
                              at, start + at);
            column += block[at++];  // transparent count
            if (column >= width) break;
            if (at >= size)
                return report(fault, SPRITE_BAD_IMAGE_DATA, f, r, row, at - 1, start + at - 1,
                              "a run code is missing after the transparent count at byte %lld (file offset %lld)",
                              at - 1, start + at - 1);
            const int code = block[at++];
            if (code == kEndOfRow) break;
            const int run = code & 0x7F;
            const long long drawn = run < width - column ? run : width - column;
            if (at + drawn > size)
                return report(fault, SPRITE_BAD_IMAGE_DATA, f, r, row, at - 1, start + at - 1,
                              "a run of %d colour bytes at byte %lld (file offset %lld) reaches past the end of the "
                              "%lld-byte block",
                              run, at - 1, start + at - 1, size);
            at += run;
            column += run;
        }
    }
    return SPRITE_SOUND;
}

// The magic, version and grid fields.
int check_header(const unsigned char* bytes, long long size, SPRITE_FAULT* fault) {
    if (size < 4 || std::memcmp(bytes, "RSPR", 4) != 0)
        return report(fault, SPRITE_NOT_SPRITE_FILE, -1, -1, -1, -1, 0,
                      "not a run-length sprite file (no \"RSPR\" header of 24 bytes)");
    if (size < 8)
        return report(fault, SPRITE_FILE_TOO_SHORT, -1, -1, -1, -1, size,
                      "the file ends inside the 24-byte header (%lld bytes)", size);
    const int32_t version = field(bytes, 4);
    if (version != SPRITE_VERSION) {
        fault->value = version;
        return report(fault, SPRITE_BAD_VERSION, -1, -1, -1, -1, 4, "version %04x not supported (file offset 4)",
                      static_cast<unsigned>(version));
    }
    if (size < kHeaderBytes)
        return report(fault, SPRITE_FILE_TOO_SHORT, -1, -1, -1, -1, size,
                      "the file ends inside the 24-byte header (%lld bytes)", size);
    return SPRITE_SOUND;
}

// A grid whose size table is not in the file is refused before the grid is
// allocated, so a few header bytes cannot ask for gigabytes. Sizes that no
// allocation could meet still fail as allocations, in the loader's order:
// row table, pointer block, size table.
int check_grid(const Grid& grid, long long size, SPRITE_FAULT* fault) {
    for (long long bytes : {grid.row_table_bytes(), grid.pointer_block_bytes(), grid.size_table_bytes()}) {
        if (!allocatable(bytes)) {
            fault->value = bytes;
            return report(fault, SPRITE_UNALLOCATABLE, -1, -1, -1, -1, 8,
                          "the loader cannot allocate %lld bytes for a grid of %d x %d cells", bytes, grid.fsize,
                          grid.rsize);
        }
    }
    if (grid.size_table_bytes() > size - kSizeTableAt)
        return report(fault, SPRITE_NO_SIZE_TABLE, -1, -1, -1, -1, kSizeTableAt,
                      "the size table of %d x %d cells does not fit in the file (%lld bytes)", grid.fsize, grid.rsize,
                      size);
    return SPRITE_SOUND;
}

// The image blocks the load reads, in order. Returns the file offset of the
// hot-spot part, or -1 after a fault.
long long check_cells(const unsigned char* bytes, long long size, const Grid& grid, SPRITE_FAULT* fault) {
    return walk_cells(bytes, grid, [&](int f, int r, long long offset, unsigned block_size) {
        if (!grid.reads(f, r)) return true;
        if (block_size == 0) {
            fault->value = 0;
            const long long entry = kSizeTableAt + 2 * (static_cast<long long>(f) * grid.rsize + r);
            report(fault, SPRITE_UNALLOCATABLE, f, r, -1, -1, entry,
                   "the size table gives an empty block (size table entry at file offset %lld)", entry);
            return false;
        }
        if (offset + block_size > size) {
            report(fault, SPRITE_BLOCK_PAST_END, f, r, -1, -1, offset,
                   "the %u-byte block at file offset %lld runs past the end of the file (%lld bytes)", block_size,
                   offset, size);
            return false;
        }
        return check_block(bytes + offset, block_size, grid, f, r, offset, fault) == SPRITE_SOUND;
    });
}

// The optional hot-spot part at position: a count (none when the file ends
// before it or it is not above 0) and count x cells entries. A table larger
// than the whole file cannot be real; one that fits but is cut short loads
// with its missing entries 0. Returns the table's byte count, 0 without one,
// -1 after a fault.
long long check_hotspots(const unsigned char* bytes, long long size, const Grid& grid, long long position,
                         SPRITE_FAULT* fault) {
    if (position + 4 > size) return 0;
    const int32_t count = field(bytes, position);
    if (count <= 0) return 0;
    const long long table = byte_count({3, count, grid.fsize, grid.rsize});
    if (table > size) {
        report(fault, SPRITE_BAD_HOTSPOT_COUNT, -1, -1, -1, -1, position,
               "the hot-spot table of %d entries per cell (count at file offset %lld) is larger than the file (%lld "
               "bytes)",
               count, position, size);
        return -1;
    }
    if (!allocatable(table)) {
        fault->value = table;
        report(fault, SPRITE_UNALLOCATABLE, -1, -1, -1, -1, position,
               "the loader cannot allocate %lld bytes for %d hot spots per cell (file offset %lld)", table, count,
               position);
        return -1;
    }
    return table;
}

// ---------------------------------------------------------------------------
// Loading

void link_at_head(SPRITE* sprite) {
    sprite->next = list_head;
    sprite->prev = nullptr;
    if (list_head != nullptr) list_head->prev = sprite;
    list_head = sprite;
}

void unlink(SPRITE* sprite) {
    if (sprite->prev != nullptr) sprite->prev->next = sprite->next;
    if (sprite->next != nullptr) sprite->next->prev = sprite->prev;
    if (list_head == sprite) list_head = sprite->next;
}

// A block read with its run table (lib/blit/blit.h, "Run tables") in the
// same allocation, after the block's bytes; the drawers find the table by
// the block's address. An image the drawers draw nothing of has none.
unsigned char* read_block(const unsigned char* source, unsigned size, const Grid& grid, const char* name) {
    const bool drawable = grid.xsize > 0 && grid.ysize > 0;
    const long long table_at = (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                               static_cast<long long>(alignof(std::max_align_t));
    const long long table_bytes =
        drawable ? static_cast<long long>(Blit_RunTableBytes(source, grid.xsize, grid.ysize)) : 0;
    auto* block = static_cast<unsigned char*>(allocate(drawable ? table_at + table_bytes : size, name, __LINE__));
    std::memcpy(block, source, size);
    if (drawable) Blit_AddRunTable(Blit_PrepareRunTable(block + table_at, block, grid.xsize, grid.ysize));
    return block;
}

// Unlinks the record and releases it with everything it owns. Cells shared
// through skips are cleared first, so each block is released once, through
// the cell that was read; cells never filled are null.
void release(SPRITE* sprite) {
    unlink(sprite);
    if (sprite->frames != nullptr) {
        unsigned char*** frames = sprite->frames;
        for (int f = sprite->fsize - 1; f >= 0; --f) {
            for (int r = sprite->rsize - 1; r >= 0; --r) {
                if ((f > 0 && frames[f][r] == frames[f - 1][r]) || (r > 0 && frames[f][r] == frames[f][r - 1])) {
                    frames[f][r] = nullptr;
                }
            }
        }
        for (int f = sprite->fsize - 1; f >= 0; --f) {
            for (int r = sprite->rsize - 1; r >= 0; --r) {
                if (frames[f][r] == nullptr) continue;
                Blit_RemoveRunTable(frames[f][r]);
                DEBUG_FREE(frames[f][r]);
            }
        }
    }
    if (sprite->hotspots != nullptr) DEBUG_FREE(sprite->hotspots);
    if (sprite->frames != nullptr) {
        DEBUG_FREE(sprite->frames[0]);
        DEBUG_FREE(sprite->frames);
    }
    DEBUG_FREE(sprite);
}

// Prints the loader's message for a fault; an allocation no loader could make
// ends the program.
void refuse(const char* name, const SPRITE_FAULT& fault) {
    if (fault.kind == SPRITE_UNALLOCATABLE) allocation_failed(fault.value, name);
    std::printf("Error reading sprite file %s : ", name);
    switch (fault.kind) {
        case SPRITE_NOT_SPRITE_FILE:
            std::printf("not a rle sprite file\n");
            break;
        case SPRITE_FILE_TOO_SHORT:
            std::printf("file too short\n");
            break;
        case SPRITE_BAD_VERSION:
            std::printf("version %04x not supported\n", static_cast<unsigned>(fault.value));
            break;
        case SPRITE_NO_SIZE_TABLE:
            std::printf("couldn't load size table\n");
            break;
        case SPRITE_BLOCK_PAST_END:
            std::printf("couldn't load frame %d rotation %d\n", fault.frame, fault.rotation);
            break;
        case SPRITE_BAD_IMAGE_DATA:
            std::printf("bad image data in frame %d rotation %d\n", fault.frame, fault.rotation);
            break;
        default:  // SPRITE_BAD_HOTSPOT_COUNT
            std::printf("bad hot spot count\n");
            break;
    }
}

// Builds the row table and the pointer block (all cells empty).
void build_frame_table(SPRITE* sprite, const Grid& grid, const char* name) {
    const long long block_bytes = grid.pointer_block_bytes();
    auto** rows = static_cast<unsigned char***>(allocate(grid.row_table_bytes(), name, __LINE__));
    auto** block = static_cast<unsigned char**>(allocate(block_bytes, name, __LINE__));
    std::memset(block, 0, static_cast<size_t>(block_bytes));
    for (int f = 0; f < sprite->fsize; ++f) rows[f] = block + static_cast<long long>(f) * sprite->rsize;
    sprite->frames = rows;
}

// Copies the cells the load reads into blocks of their own; the others share
// the data of the cell read before them in their frame, or of the frame before.
long long read_images(SPRITE* sprite, const unsigned char* bytes, const Grid& grid, const char* name) {
    unsigned char*** frames = sprite->frames;
    return walk_cells(bytes, grid, [&](int f, int r, long long offset, unsigned size) {
        if (f % grid.frame_step != 0) {
            frames[f][r] = frames[f - 1][r];
        } else if (r % grid.rotation_step != 0) {
            frames[f][r] = frames[f][r - 1];
        } else {
            frames[f][r] = read_block(bytes + offset, size, grid, name);
        }
        return true;
    });
}

// Entries of a table cut short read as 0: the table is allocated zeroed and
// only the bytes the file holds are copied into it.
void read_hotspots(SPRITE* sprite, const unsigned char* bytes, long long size, long long position, long long table,
                   const char* name) {
    sprite->hsize = field(bytes, position);
    sprite->hotspots = static_cast<unsigned char*>(allocate(table, name, __LINE__, true));
    const long long held = size - position - 4;
    std::memcpy(sprite->hotspots, bytes + position + 4, static_cast<size_t>(held < table ? held : table));
}

// Loads a file the list does not hold yet.
SPRITE* load_new(const char* name, const unsigned char* bytes, size_t size, int frame_skip, int rotation_skip) {
    SPRITE_FAULT fault;
    if (Sprite_Validate(bytes, size, frame_skip, rotation_skip, &fault) != SPRITE_SOUND) {
        refuse(name, fault);
        return nullptr;
    }
    const auto file_size = static_cast<long long>(size);
    const Grid grid = read_grid(bytes, frame_skip, rotation_skip);
    auto* sprite = static_cast<SPRITE*>(allocate(sizeof(SPRITE), name, __LINE__));
    std::memset(sprite, 0, sizeof(SPRITE));
    Str_Copy(sprite->name, name, SPRITE_NAME_SIZE);
    sprite->refcount = 1;
    sprite->fsize = grid.fsize;
    sprite->rsize = grid.rsize;
    sprite->xsize = grid.xsize;
    sprite->ysize = grid.ysize;
    build_frame_table(sprite, grid, name);
    const long long hotspots_at = read_images(sprite, bytes, grid, name);
    const long long table = check_hotspots(bytes, file_size, grid, hotspots_at, &fault);
    if (table > 0) read_hotspots(sprite, bytes, file_size, hotspots_at, table, name);
    link_at_head(sprite);
    return sprite;
}

}  // namespace

int Sprite_Validate(const unsigned char* bytes, size_t size, int frame_skip, int rotation_skip, SPRITE_FAULT* fault) {
    *fault = SPRITE_FAULT{SPRITE_SOUND, -1, -1, -1, -1, -1, 0, {}};
    const auto file_size = static_cast<long long>(size);
    if (check_header(bytes, file_size, fault) != SPRITE_SOUND) return fault->kind;
    const Grid grid = read_grid(bytes, frame_skip, rotation_skip);
    if (check_grid(grid, file_size, fault) != SPRITE_SOUND) return fault->kind;
    const long long hotspots_at = check_cells(bytes, file_size, grid, fault);
    if (hotspots_at < 0 || check_hotspots(bytes, file_size, grid, hotspots_at, fault) < 0) return fault->kind;
    return SPRITE_SOUND;
}

SPRITE* Sprite_LoadFromMemory(const char* name, const unsigned char* bytes, size_t size, int frame_skip,
                              int rotation_skip) {
    if (SPRITE* loaded = share_loaded(name)) return loaded;
    return load_new(name, bytes, size, frame_skip, rotation_skip);
}

SPRITE* Sprite_Load(const char* name, int frame_skip, int rotation_skip) {
    if (SPRITE* loaded = share_loaded(name)) return loaded;
    std::vector<uint8_t> bytes;
    if (!Log_ReadLoaderFile(name, SPRITE_MAX_FILE_SIZE, "sprite", "reading", &bytes)) return nullptr;
    return load_new(name, bytes.data(), bytes.size(), frame_skip, rotation_skip);
}

void Sprite_Free(SPRITE* sprite) {
    PC_ASSERT(sprite);
    sprite->refcount -= 1;
    if (sprite->refcount > 0) return;
    release(sprite);
}

void Sprite_FreeAll() {
    while (list_head != nullptr) {
        SPRITE* sprite = list_head;
        SPRITE* next = sprite->next;
        Log_Print(LOG_WARN, "%08lx Freeing sprite %s(%d), next is %s",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(sprite)), sprite->name, sprite->refcount,
                  next != nullptr ? next->name : "LAST IN LIST");
        sprite->refcount = 1;
        Sprite_Free(sprite);
        list_head = next;
    }
}

void Sprite_Done() { Sprite_FreeAll(); }

SPRITE* Sprite_ListHead() { return list_head; }
