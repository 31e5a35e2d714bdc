// SPDX-License-Identifier: Zlib
#include <cstring>

#include "app/viewer.h"
#include "kit/kit.h"
#include "lib/palette/palette.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"
#include "tools/programs/morvit-sprite/morvit_sprite_private.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/output_file.h"

namespace morvit_sprite_private {

namespace {

// Loads sprites, draws their cells into pictures and works out where a file's blocks lie.
// draw_cells prepares the remap tables and one CellSurface for all cells; draw_cell then draws
// each block four times and compares the results, since a finished drawing alone does not tell
// which pixels were skipped or remapped. The surface works through the kit's current buffer, clip
// rectangle and position, which are global state, so drawings have to follow one another on one
// open surface.
constexpr int kHeaderBytes = 24;
// The two must differ, or draw_cell could not find the untouched pixels. Background A is also what
// those pixels hold in the finished picture.
constexpr uint8_t kBackgroundA = 0, kBackgroundB = 255;

unsigned le16(const uint8_t* p) { return p[0] | unsigned(p[1]) << 8; }
// The top byte is widened to unsigned before the shift, as a byte of 128 or more shifted by 24
// would not fit an int. Reading byte by byte works at any alignment.
int32_t le32(const uint8_t* p) { return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// Remap tables for the drawer start on a 256-byte boundary.
struct AlignedTable {
    alignas(256) uint8_t bytes[256];
};

// The surface the cells are drawn on: a virtual buffer of the kit.
class CellSurface {
public:
    // The kit draws straight into memory_, so the vector must not be resized while the buffer is
    // defined.
    CellSurface(int width, int height) : width_(width), height_(height), memory_(size_t(width) * height) {
        pc_reset();
        kit_init_protected_mode();
        kit_init_virtual_buffers();
        handle_ = kit_define_virtual_buffer(memory_.data(), width, height);
        kit_open_virtual_buffer(handle_);
        kit_set_clip_rect(0, width - 1, 0, height - 1);
    }
    ~CellSurface() {
        kit_close_virtual_buffer();
        kit_release_virtual_buffer(handle_);
    }
    // A copy would hold the same handle and release it a second time.
    CellSurface(const CellSurface&) = delete;
    CellSurface& operator=(const CellSurface&) = delete;

    // The reference is to the one shared buffer, which the next draw overwrites.
    const std::vector<uint8_t>& draw(const uint8_t* block, uint8_t background, const uint8_t* remap) {
        std::memset(memory_.data(), background, memory_.size());
        // The drawer takes no position of its own, so the current one is set to the first column
        // of the last row before each drawing.
        kit_move_to(0, height_ - 1);
        Vid_DrawRleFrame(block, width_, height_, remap);
        return memory_;
    }

private:
    int width_, height_, handle_ = -1;
    std::vector<uint8_t> memory_;
};

DrawnCell draw_cell(CellSurface& surface, const uint8_t* block, int width, int height, const uint8_t* identity,
                    const uint8_t* shifted, const uint8_t* remap) {
    DrawnCell cell;
    // Held by value, not by reference, because each further draw reuses the same memory.
    const std::vector<uint8_t> plain = surface.draw(block, kBackgroundA, identity);
    const std::vector<uint8_t> other_background = surface.draw(block, kBackgroundB, identity);
    const std::vector<uint8_t> other_table = surface.draw(block, kBackgroundA, shifted);
    cell.picture = {width, height, surface.draw(block, kBackgroundA, remap)};
    cell.transparent.resize(plain.size());
    cell.remapped.resize(plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        // A pixel the drawer skips shows the background, 0 in one drawing and 255 in the other; a
        // drawn pixel is equal in both.
        cell.transparent[i] = plain[i] != other_background[i];
        // Only pixels that go through the table change with it: a remapped 32 comes out as 32 and
        // then 33. Skipped pixels are 0 in both drawings and so never count as remapped.
        cell.remapped[i] = plain[i] != other_table[i];
    }
    return cell;
}

}  // namespace

bool read_sprite_file(const std::string& path, std::vector<uint8_t>* bytes) {
    return Toolkit_ReadInput(path, TOOLKIT_MAX_SPRITE_FILE, bytes);
}

SPRITE* load_sprite(const std::string& path) {
    std::vector<uint8_t> bytes;
    return read_sprite_file(path, &bytes) ? load_sprite(path, bytes) : nullptr;
}

SPRITE* load_sprite(const std::string& path, const std::vector<uint8_t>& bytes) {
    // A named object, so that it lasts until the load has returned.
    TOOLKIT_MESSAGES_TO_STDERR to_stderr;
    return Sprite_LoadFromMemory(path.c_str(), bytes.data(), bytes.size(), 0, 0);
}

std::vector<uint8_t> viewer_bank(int bank) {
    if (bank < 0) {
        std::vector<uint8_t> identity(256);
        for (int c = 0; c < 256; ++c) identity[c] = static_cast<uint8_t>(c);
        return identity;
    }
    const unsigned char* table = Viewer_RemapBank(bank);
    return std::vector<uint8_t>(table, table + 256);
}

bool draw_cells(SPRITE* s, const uint8_t* remap, std::vector<DrawnCell>* cells, std::string* error) {
    const int width = Sprite_Width(s), height = Sprite_Height(s);
    // Tested before the surface allocates width x height bytes.
    if (width <= 0 || height <= 0 || width > TOOLKIT_MAX_IMAGE_SIDE || height > TOOLKIT_MAX_IMAGE_SIDE) {
        *error = "images of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels cannot be drawn as pictures";
        return false;
    }
    AlignedTable identity, shifted, table;
    for (int c = 0; c < 256; ++c) {
        identity.bytes[c] = static_cast<uint8_t>(c);
        // 255 wraps to 0, so every entry differs from the identity table, as the comparison in
        // draw_cell requires.
        shifted.bytes[c] = static_cast<uint8_t>(c + 1);
    }
    // Copied because the caller's table may have any alignment.
    std::memcpy(table.bytes, remap, sizeof table.bytes);
    CellSurface surface(width, height);
    cells->clear();
    for (int f = 0; f < Sprite_Frames(s); ++f)
        for (int r = 0; r < Sprite_Rotations(s); ++r)
            cells->push_back(draw_cell(surface, Sprite_FrameData(s, f, r), width, height, identity.bytes, shifted.bytes,
                                       table.bytes));
    return true;
}

void read_layout(const std::vector<uint8_t>& file, FileLayout* layout, std::vector<std::string>* faults) {
    SPRITE_FAULT fault;
    // Comes before any read at a fixed offset, so a refused file leaves the layout as it was.
    if (Sprite_Validate(file.data(), file.size(), 0, 0, &fault) != SPRITE_SOUND) {
        faults->push_back(fault.reason);
        return;
    }
    layout->fsize = le32(&file[8]);
    layout->rsize = le32(&file[12]);
    layout->xsize = le32(&file[16]);
    layout->ysize = le32(&file[20]);
    const long long cells = static_cast<long long>(layout->fsize) * layout->rsize;
    // The size table holds two bytes a cell. Two cells of 100 and 50 bytes start at 28 and 128,
    // and the hot-spot table follows at 178.
    long long offset = kHeaderBytes + 2 * cells;
    for (long long k = 0; k < cells; ++k) {
        const unsigned size = le16(&file[kHeaderBytes + 2 * k]);
        layout->block_offsets.push_back(offset);
        layout->block_sizes.push_back(size);
        offset += size;
    }
    layout->hotspot_table = offset;
}

}  // namespace morvit_sprite_private
