// SPDX-License-Identifier: Zlib
// Tile sets: loading the tile info file and composing tiles from codes.
#include "lib/tile/tile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "lib/debug/debug.h"
#include "lib/light/light.h"
#include "lib/log/log.h"
#include "pc/dos_files.h"
#include "pc/pc.h"

// Parses a tile set from a block of bytes into module-wide tables of heap blocks, then builds
// ground tiles from those tables by tile code. Loading from a path first reads the whole file into
// memory and hands it to the memory entry, which walks it with one cursor. The two composing
// functions split a code in the same way and use the same indices, one for images and one for
// single colours. The image pointers are null until a load succeeds, so composing must come after
// it. A load clears the pointers without freeing them, so the release comes before the next load.
unsigned char* tile_rgbntexture[64];
unsigned char tile_rgbntexture_colour[64];
unsigned char* tile_ns_rgbntexture[64];
unsigned char tile_ns_rgbntexture_colour[64];
unsigned char* tile_mask[64];
unsigned char tile_mask_weights[64][4];
unsigned char* tile_mask_pixmap[TILEMAXMASKVARIATIONS];

namespace {

constexpr char kMagic[4] = {'T', 'I', 'L', 'E'};

// Source lines the allocation and release traces name for each table.
constexpr int kTextureAllocLine = 183;
constexpr int kReplacementAllocLine = 196;
constexpr int kMaskAllocLine = 209;
constexpr int kPixmapAllocLine = 222;
constexpr int kTextureFreeLine = 258;
constexpr int kReplacementFreeLine = 266;
constexpr int kMaskFreeLine = 276;
constexpr int kPixmapFreeLine = 284;

alignas(64) unsigned char compose_buffer[TILE_IMAGE_SIZE];
int tile_zero;  // nothing sets it

// The tile info file's bytes, read in order. Whatever the file does not hold
// reads as zero, and marks the file as cut short.
struct TileFile {
    const unsigned char* bytes;
    size_t size;
    size_t at = 0;
    bool complete = true;

    void read(void* buffer, size_t count) {
        // The cursor never passes size, so the subtraction cannot wrap. With 10 bytes left and 576
        // asked for, 10 are copied and 566 are set to zero.
        const size_t done = std::min(count, size - at);
        if (done > 0) std::memcpy(buffer, bytes + at, done);
        std::memset(static_cast<unsigned char*>(buffer) + done, 0, count - done);
        at += done;
        // Once false this stays false, so a caller can make many reads and check once at the end.
        complete = complete && done == count;
    }
};

// Allocates a block for the table entry at line, or ends the program with message.
unsigned char* allocate(unsigned size, int line, const char* message) {
    auto* block = static_cast<unsigned char*>(Debug_Malloc(size, __FILE__, line));
    // Ending the program here lets callers fill the block without a null check.
    if (block == nullptr) {
        std::printf("%s", message);
        std::exit(1);
    }
    return block;
}

// A colour record: one colour byte, then an image block.
void read_image_record(TileFile& file, unsigned char* colour, unsigned char** image, int line, const char* message) {
    // A record takes 1 + 576 = 577 bytes, so 64 of them after the 8-byte header end at offset
    // 36936.
    file.read(colour, 1);
    *image = allocate(TILE_IMAGE_SIZE, line, message);
    file.read(*image, TILE_IMAGE_SIZE);
}

// The bytes are unsigned, so only the upper bound needs a test: 63 passes, 64 fails.
bool weights_in_range(const unsigned char* weights, size_t count) {
    return std::all_of(weights, weights + count, [](unsigned char w) { return w <= TILE_MAX_WEIGHT; });
}

// Reads the four tables in file order. False when a weight lies outside the
// light levels of the blend table.
bool read_tables(TileFile& file) {
    for (int value = 0; value < TILE_VALUES; ++value) {
        for (int set = 0; set < TILE_SETS; ++set) {
            // The file runs through the sets first, the table through the values first. The second
            // record on file (value 0, set 1) therefore lands at index 8, not 1.
            const int index = set * TILE_VALUES + value;
            read_image_record(file, &tile_rgbntexture_colour[index], &tile_rgbntexture[index], kTextureAllocLine,
                              "Error allocing rgbntexture in Tile_Init\n");
        }
    }
    // Here the file order is the index order, so a single loop does.
    for (int index = 0; index < TILE_GROUPS * TILE_PATTERNS; ++index)
        read_image_record(file, &tile_ns_rgbntexture_colour[index], &tile_ns_rgbntexture[index], kReplacementAllocLine,
                          "Error allocing ns rgbntexture in Tile_Init\n");
    bool valid = true;
    for (int index = 0; index < TILEMAXMASKVARIATIONS * TILE_PATTERNS; ++index) {
        file.read(tile_mask_weights[index], 4);
        tile_mask[index] = allocate(TILE_MASK_SIZE, kMaskAllocLine, "Error allocing mask in Tile_Init\n");
        file.read(tile_mask[index], TILE_MASK_SIZE);
        // After the first bad weight the scans are skipped, but the reads above still run, so the
        // cursor stays on record boundaries and every entry gets its block. Zeros standing for
        // absent bytes pass this test; a short file shows only in file.complete.
        valid = valid && weights_in_range(tile_mask_weights[index], 4) &&
                weights_in_range(tile_mask[index], TILE_MASK_SIZE);
    }
    for (unsigned char*& pixmap : tile_mask_pixmap) {
        pixmap = allocate(TILE_IMAGE_SIZE, kPixmapAllocLine, "Error allocing mask pixmap in Tile_Init\n");
        file.read(pixmap, TILE_IMAGE_SIZE);
    }
    return valid;
}

uint32_t read_version(TileFile& file) {
    unsigned char bytes[4];
    file.read(bytes, 4);
    return pc_get_le32(bytes);
}

// The parts of a tile code.
struct TileCode {
    int set, variation, zero_pattern;
    int value[4];
    bool uniform() const { return value[0] == value[1] && value[1] == value[2] && value[2] == value[3]; }
    // Zero corners take the replacement only when some, not all, corners are 0
    // (so never for equal corners).
    bool replaces() const { return zero_pattern != 0 && zero_pattern != 15; }
    int texture_index(int corner) const { return set * TILE_VALUES + value[corner]; }
    // Sets 4 to 7 share the groups of sets 0 to 3: set 5 with pattern 3 gives 1 * 16 + 3 = 19.
    int replacement_index() const { return (set & 3) * TILE_PATTERNS + zero_pattern; }
    int mask_index() const { return variation * TILE_PATTERNS + zero_pattern; }
};

// Code 0x6143 gives set 1, variation 2 and corner values 3, 0, 5, 0. Corners 1 and 3 are zero, so
// zero_pattern is 2 + 8 = 10, the replacement index is 26 and the mask index 42. Each field is
// masked, so the indices stay within 0 to 63 for any code.
TileCode split_code(int code) {
    // The pattern bits are ORed in below, so zero_pattern has to start at 0.
    TileCode t{};
    t.set = (code >> 14) & 7;
    t.variation = (code >> 12) & 3;
    for (int k = 0; k < 4; ++k) {
        t.value[k] = (code >> (3 * k)) & 7;
        if (t.value[k] == 0) t.zero_pattern |= 1 << k;
    }
    return t;
}

// Empties the table pointers without releasing them.
void reset_tables() {
    std::fill(std::begin(tile_rgbntexture), std::end(tile_rgbntexture), nullptr);
    std::fill(std::begin(tile_ns_rgbntexture), std::end(tile_ns_rgbntexture), nullptr);
    std::fill(std::begin(tile_mask), std::end(tile_mask), nullptr);
    std::fill(std::begin(tile_mask_pixmap), std::end(tile_mask_pixmap), nullptr);
}

}  // namespace

int Tile_InitFromMemory(const char* name, const unsigned char* bytes, size_t size) {
    // Comes before the first check, so that an early return leaves the pointers null.
    reset_tables();
    TileFile file{bytes, size};
    unsigned char magic[4];
    file.read(magic, 4);
    // A file of fewer than 4 bytes is filled up with zeros and fails here, with this message
    // rather than the one for short files.
    if (std::memcmp(magic, kMagic, 4) != 0) {
        std::printf("Error loading tile info file %s : not a tile info file\n", name);
        return 0;
    }
    const uint32_t version = read_version(file);
    // Tested before the version, because a version padded with zeros would otherwise end the
    // program instead of returning 0.
    if (!file.complete) {
        std::printf("Error loading tile info file %s : file too short\n", name);
        return 0;
    }
    if (version != TILE_VERSION) {
        std::printf("Error loading tile info file %s : unknown version number 0x%04x\n", name, version);
        std::exit(1);
    }
    const bool valid = read_tables(file);
    const char* fault = !file.complete ? "file too short" : !valid ? "mask weight out of range" : nullptr;
    if (fault != nullptr) {
        std::printf("Error loading tile info file %s : %s\n", name, fault);
        // Whatever the fault, read_tables has given every entry a block by now, so the full
        // release applies.
        Tile_Done();
        return 0;
    }
    return 1;
}

int Tile_Init(const char* path) {
    reset_tables();
    // All pointers are null after this return, so the 1 does not mean that tiles can be composed.
    if (path == nullptr || *path == '\0') return 1;

    std::vector<uint8_t> bytes;
    if (!Log_ReadLoaderFile(path, TILE_MAX_READ, "tile info", "loading", &bytes)) return 0;
    // The tables hold copies, so the vector may go when this function returns.
    return Tile_InitFromMemory(path, bytes.data(), bytes.size());
}

void Tile_Done() {
    for (unsigned char*& texture : tile_rgbntexture) Debug_FreeVariable(texture, __FILE__, kTextureFreeLine);
    for (unsigned char*& texture : tile_ns_rgbntexture) Debug_FreeVariable(texture, __FILE__, kReplacementFreeLine);
    for (unsigned char*& weights : tile_mask) Debug_FreeVariable(weights, __FILE__, kMaskFreeLine);
    for (unsigned char*& pixmap : tile_mask_pixmap)
        if (pixmap != nullptr) Debug_FreeVariable(pixmap, __FILE__, kPixmapFreeLine);
}

unsigned char* Tile_Compose(int code) {
    const TileCode t = split_code(code);
    // Four zero corners also come this way: replaces() is false for pattern 15, so they show the
    // set's own texture for value 0. Copying keeps the result in compose_buffer, so a caller never
    // gets a pointer into the tables.
    if (t.uniform()) {
        std::memcpy(compose_buffer, tile_rgbntexture[t.texture_index(0)], TILE_IMAGE_SIZE);
        return compose_buffer;
    }
    const unsigned char* textures[4];
    for (int k = 0; k < 4; ++k) {
        // All replaced corners of a tile share one texture, since its index depends on the pattern
        // and not on the corner.
        const bool replaced = t.replaces() && t.value[k] == 0;
        textures[k] = replaced ? tile_ns_rgbntexture[t.replacement_index()] : tile_rgbntexture[t.texture_index(k)];
    }
    // The textures must stay in corner order, as each is paired with the weight plane of its
    // number. Without zero corners the pattern is 0 and the variation alone picks the mask.
    Tile_Blend4(compose_buffer, TILE_SIZE, tile_mask[t.mask_index()], textures[0], textures[1], textures[2],
                textures[3]);
    return compose_buffer;
}

int Tile_ComposeColour(int code) {
    const TileCode t = split_code(code);
    int colours[4];
    // Equal corners take no shortcut here: they go through the blend with the weights of pattern
    // 0, or of pattern 15 when all are zero.
    for (int k = 0; k < 4; ++k) {
        const bool replaced = t.replaces() && t.value[k] == 0;
        colours[k] =
            replaced ? tile_ns_rgbntexture_colour[t.replacement_index()] : tile_rgbntexture_colour[t.texture_index(k)];
    }
    return Tile_BlendColour4(tile_mask_weights[t.mask_index()], colours[0], colours[1], colours[2], colours[3]);
}

unsigned char* Tile_GetMaskPixmap(int masknr) {
    // The expressions are printed as written.
    // clang-format off
    PC_ASSERT(masknr>=0 && masknr<TILEMAXMASKVARIATIONS);
    // clang-format on
    return tile_mask_pixmap[masknr];
}

int Tile_PassThrough(int value) { return value; }
int Tile_PassThrough2(int value) { return value; }
void Tile_Ignore(int /*value*/) {}
int Tile_GetZero() { return tile_zero; }
