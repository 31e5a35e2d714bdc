// SPDX-License-Identifier: Zlib
// Loading and releasing run-length sprite files ("RSPR", version 0x100).
//
// File layout, little-endian, no padding: "RSPR", version, fsize, rsize,
// xsize, ysize (signed 32-bit each); a size table of fsize x rsize unsigned
// 16-bit byte counts, frame-major; the image data blocks back to back in that
// order; optionally hsize (signed 32-bit) and hsize x fsize x rsize hot-spot
// entries of 3 bytes (x, y, infront), hot-spot-major, then frame, rotation.
//
// Every image block is checked at load against its size: the drawers read
// blocks unchecked, so a block whose row offsets or runs reach outside it is
// rejected here. The size table and the hot-spot table are checked against
// the file's size before they are allocated, and a header cut short is
// reported as such.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "lib/debug/debug.h"
#include "lib/log/log.h"
#include "lib/sprite/sprite.h"
#include "lib/strings/strings.h"
#include "pc/dos_files.h"
#include "pc/pc.h"

namespace {

constexpr long long kMaxAllocation = 0x7FFFFFFF;  // the byte count must fit the message's int
constexpr int kEndOfRow = 0x80;

SPRITE* list_head = nullptr;

bool same_name(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

// Reads a little-endian 32-bit value; complete tells whether the file held
// all four bytes.
int32_t read_int32(int handle, bool* complete) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    *complete = pc_dos_read(handle, bytes, 4) == 4;
    return static_cast<int32_t>(pc_get_le32(bytes));
}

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

// True when drawing the block (coded as lib/blit/blit.h describes under "Run-length rows"), at any
// clipping, reads only its own bytes: every row's offset and every group the
// drawer can reach lie inside it.
bool image_block_valid(const unsigned char* block, long long size, int width, int height) {
    if (width <= 0 || height <= 0) return true;  // the drawers draw nothing
    if (2LL * height > size) return false;
    for (int row = 0; row < height; ++row) {
        long long at = pc_get_le16(block + 2 * row);
        long long column = 0;
        while (column < width) {
            if (at >= size) return false;
            column += block[at++];  // transparent count
            if (column >= width) break;
            if (at >= size) return false;
            const int code = block[at++];
            if (code == kEndOfRow) break;
            const int run = code & 0x7F;
            const long long drawn = run < width - column ? run : width - column;
            if (at + drawn > size) return false;
            at += run;
            column += run;
        }
    }
    return true;
}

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
                if (frames[f][r] != nullptr) DEBUG_FREE(frames[f][r]);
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

struct Loader {
    int handle;
    const char* name;
    SPRITE* sprite;
    long long file_size;
};

SPRITE* fail(Loader& loader) {
    close(loader.handle);
    if (loader.sprite != nullptr) release(loader.sprite);
    return nullptr;
}

SPRITE* file_too_short(Loader& loader) {
    std::printf("Error reading sprite file %s : file too short\n", loader.name);
    return fail(loader);
}

long long row_table_bytes(const SPRITE* sprite) { return byte_count({sprite->fsize, sizeof(unsigned char**)}); }
long long pointer_block_bytes(const SPRITE* sprite) {
    return byte_count({sprite->fsize, sprite->rsize, sizeof(unsigned char*)});
}

// Builds the row table and the pointer block (all cells empty).
void build_frame_table(Loader& loader) {
    SPRITE* sprite = loader.sprite;
    const long long row_bytes = row_table_bytes(sprite);
    const long long block_bytes = pointer_block_bytes(sprite);
    auto** rows = static_cast<unsigned char***>(allocate(row_bytes, loader.name, __LINE__));
    auto** block = static_cast<unsigned char**>(allocate(block_bytes, loader.name, __LINE__));
    std::memset(block, 0, static_cast<size_t>(block_bytes));
    for (int f = 0; f < sprite->fsize; ++f) rows[f] = block + static_cast<long long>(f) * sprite->rsize;
    sprite->frames = rows;
}

// Reads one image of size bytes at position into cell (f, r). Prints the reason and returns false when
// the file ends inside it or its data reach outside the block.
bool read_image(Loader& loader, long long position, unsigned size, int f, int r) {
    SPRITE* sprite = loader.sprite;
    auto* block = static_cast<unsigned char*>(allocate(size, loader.name, __LINE__));
    sprite->frames[f][r] = block;
    if (lseek(loader.handle, static_cast<off_t>(position), SEEK_SET) < 0 ||
        pc_dos_read(loader.handle, block, size) < size) {
        std::printf("Error reading sprite file %s : couldn't load frame %d rotation %d\n", loader.name, f, r);
        return false;
    }
    if (!image_block_valid(block, size, sprite->xsize, sprite->ysize)) {
        std::printf("Error reading sprite file %s : bad image data in frame %d rotation %d\n", loader.name, f, r);
        return false;
    }
    return true;
}

// Reads the images by the size table, sharing skipped frames and rotations.
// Returns the offset of the end of the image data from data_start, or -1.
long long read_images(Loader& loader, const unsigned char* sizes, long long data_start, int frame_skip,
                      int rotation_skip) {
    SPRITE* sprite = loader.sprite;
    unsigned char*** frames = sprite->frames;
    long long offset = 0;
    long long k = 0;
    auto next_size = [&]() { return pc_get_le16(sizes + 2 * k++); };
    int f = 0;
    while (f < sprite->fsize) {
        int r = 0;
        while (r < sprite->rsize) {
            const unsigned size = next_size();
            if (!read_image(loader, data_start + offset, size, f, r)) return -1;
            offset += size;
            ++r;
            for (int skip = 0; skip < rotation_skip && r < sprite->rsize; ++skip, ++r) {
                frames[f][r] = frames[f][r - 1];
                offset += next_size();
            }
        }
        ++f;
        for (int skip = 0; skip < frame_skip && f < sprite->fsize; ++skip, ++f) {
            for (r = 0; r < sprite->rsize; ++r) {
                frames[f][r] = frames[f - 1][r];
                offset += next_size();
            }
        }
    }
    return offset;
}

// Reads the optional hot-spot table at position. A table larger than the
// whole file cannot be real: the reason is printed and false returned.
// Entries of a table that fits but is cut short read as 0: the table is
// allocated zeroed and only the bytes the file holds are read into it.
bool read_hotspots(Loader& loader, long long position) {
    SPRITE* sprite = loader.sprite;
    if (lseek(loader.handle, static_cast<off_t>(position), SEEK_SET) < 0) return true;
    bool complete = false;
    const int32_t count = read_int32(loader.handle, &complete);
    if (!complete || count <= 0) return true;
    const long long bytes = byte_count({3, count, sprite->fsize, sprite->rsize});
    if (bytes > loader.file_size) {
        std::printf("Error reading sprite file %s : bad hot spot count\n", loader.name);
        return false;
    }
    sprite->hsize = count;
    sprite->hotspots = static_cast<unsigned char*>(allocate(bytes, loader.name, __LINE__, true));
    pc_dos_read(loader.handle, sprite->hotspots, bytes);
    return true;
}

}  // namespace

SPRITE* Sprite_Load(const char* name, int frame_skip, int rotation_skip) {
    for (SPRITE* s = list_head; s != nullptr; s = s->next) {
        if (same_name(s->name, name)) {
            s->refcount += 1;
            return s;
        }
    }

    Loader loader{Log_Open(name, O_RDONLY | O_BINARY), name, nullptr, 0};
    if (loader.handle < 0) {
        std::printf("Error opening sprite file %s : %s\n", name, pc_dos_strerror(errno));
        return nullptr;
    }
    const off_t end = lseek(loader.handle, 0, SEEK_END);
    loader.file_size = end < 0 ? 0 : end;
    lseek(loader.handle, 0, SEEK_SET);

    char magic[4];
    if (pc_dos_read(loader.handle, magic, 4) < 4 || std::memcmp(magic, "RSPR", 4) != 0) {
        std::printf("Error reading sprite file %s : not a rle sprite file\n", name);
        return fail(loader);
    }
    bool complete = false;
    const int32_t version = read_int32(loader.handle, &complete);
    if (!complete) return file_too_short(loader);
    if (version != SPRITE_VERSION) {
        std::printf("Error reading sprite file %s : version %04x not supported\n", name,
                    static_cast<unsigned>(version));
        return fail(loader);
    }

    auto* sprite = static_cast<SPRITE*>(allocate(sizeof(SPRITE), name, __LINE__));
    std::memset(sprite, 0, sizeof(SPRITE));
    Str_Copy(sprite->name, name, SPRITE_NAME_SIZE);
    sprite->refcount = 1;
    link_at_head(sprite);
    loader.sprite = sprite;

    for (int* field : {&sprite->fsize, &sprite->rsize, &sprite->xsize, &sprite->ysize}) {
        *field = read_int32(loader.handle, &complete);
        if (!complete) return file_too_short(loader);
    }

    // A grid whose size table is not in the file is refused before the grid
    // is allocated, so a few header bytes cannot ask for gigabytes. Sizes that
    // no allocation could meet still fail as allocations, in the loader's order.
    const long long size_bytes = byte_count({2, sprite->fsize, sprite->rsize});
    const off_t here = lseek(loader.handle, 0, SEEK_CUR);
    const long long data_start = here < 0 ? loader.file_size : here;
    const bool grid_allocatable =
        allocatable(row_table_bytes(sprite)) && allocatable(pointer_block_bytes(sprite)) && allocatable(size_bytes);
    if (grid_allocatable && size_bytes > loader.file_size - data_start) {
        std::printf("Error reading sprite file %s : couldn't load size table\n", name);
        return fail(loader);
    }
    build_frame_table(loader);
    auto* sizes = static_cast<unsigned char*>(allocate(size_bytes, name, __LINE__));
    if (pc_dos_read(loader.handle, sizes, size_bytes) < size_bytes) {
        std::printf("Error reading sprite file %s : couldn't load size table\n", name);
        DEBUG_FREE(sizes);
        return fail(loader);
    }
    const long long images_start = data_start + size_bytes;
    const long long images_size = read_images(loader, sizes, images_start, frame_skip, rotation_skip);
    DEBUG_FREE(sizes);
    if (images_size < 0) return fail(loader);

    sprite->hsize = 0;
    sprite->hotspots = nullptr;
    if (!read_hotspots(loader, images_start + images_size)) return fail(loader);
    close(loader.handle);
    return sprite;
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
