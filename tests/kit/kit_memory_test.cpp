// SPDX-License-Identifier: Zlib
// The kit's memory entries against its path entries, the file size bounds,
// and the PCX run decoder that every PCX reader shares.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/kit/kit_fixture.h"
#include "tests/kit/pcx_fixture.h"

namespace {

using KitMemoryTest = KitTest;
using Bytes = std::vector<uint8_t>;

// Uses TEST and not TEST_F, as the decoder works only on its own state and the memory it is given.
// Example: {0xC5, 9} is a run of five 9s, so a fill of 3 takes three of them and the next fill of
// 2 takes the rest.
TEST(PcxRuns, FillsDecodeRunsThatCarryAcrossCalls) {
    const struct {
        const char* what;
        Bytes coded;
        std::vector<Bytes> fills;  // what each fill gives, as rows of one image
        bool complete;             // false: the last fill runs out of coded bytes
    } cases[] = {
        {"pixels", {1, 2, 3}, {{1, 2, 3}}, true},
        {"a run crossing rows", {0xC5, 9}, {{9, 9, 9}, {9, 9}}, true},
        {"a run ending with its row", {0xC3, 7, 4}, {{7, 7, 7}, {4}}, true},
        {"a run past the last row is dropped", {0xC4, 6}, {{6, 6}}, true},
        {"odd rows of a padded line", {0xC2, 1, 2, 0xC3, 3}, {{1, 1, 2}, {3, 3, 3}}, true},
        {"a run of none", {0xC0, 5, 1}, {{1}}, true},
        {"a pixel of 0xC0 or more is escaped", {0xC1, 0xC8}, {{0xC8}}, true},
        {"nothing asked of nothing", {}, {{}}, true},
        {"a run code without its value", {1, 0xC3}, {{1, 0}}, false},
        {"pixels that end early", {1}, {{1, 0}}, false},
        {"a row after the bytes ran out", {0xC2, 4}, {{4, 4}, {0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One decoder state serves all fills of a case, because the unspent part of a run has to
        // survive from one fill to the next. A new one for each case keeps leftovers out of the
        // next.
        KIT_PCX_RUNS runs;
        kit_pcx_runs_begin(&runs, c.coded.data(), c.coded.size());
        for (size_t i = 0; i < c.fills.size(); ++i) {
            Bytes out(c.fills[i].size(), 0);
            // Only the last fill of an incomplete case may return 0. With {0xC2, 4} the first fill
            // gets its two 4s and returns 1; the second finds no coded byte.
            const bool last = i + 1 == c.fills.size();
            const int result = kit_pcx_runs_fill(&runs, out.data(), out.size());
            EXPECT_EQ(result, last && !c.complete ? 0 : 1) << "fill " << i;
            // What a failed fill leaves in its row is not checked; the expected row then only sets
            // how many bytes are asked for.
            if (result) {
                EXPECT_EQ(out, c.fills[i]) << "fill " << i;
            }
        }
    }
}

// What a PCX file gives through the kit: the header call, then the decoding
// at the cursor into a buffer of the given size with the palette loaded.
struct PcxLoad {
    int header_result = 0;
    // Starts as zeros in every load, so that bytes a refused header call leaves unwritten still
    // compare equal.
    Bytes header = Bytes(128);
    int show_result = 0;
    Bytes pixels;
    Bytes dac = Bytes(768);
    // Compares every member, so a single EXPECT_EQ of two loads covers both return values, the
    // header, the pixels and the DAC.
    bool operator==(const PcxLoad&) const = default;
};

// From the file at path, or (with file) from those bytes in memory.
PcxLoad load_pcx(const std::string& path, const Bytes* file, int width, int height) {
    PcxLoad load;
    // A null file selects the path entries here and at the show call below; otherwise path is not
    // used.
    load.header_result = file ? kit_read_pcx_header_memory(file->data(), file->size(), load.header.data())
                              : kit_read_pcx_header(path.c_str(), load.header.data());
    // Black in all 256 entries first, or the palette left by the load before could pass for one
    // loaded here.
    const Bytes black(768, 0);
    kit_write_dac(0, 256, black.data());
    // 0xEE marks the pixels that the decoder did not write. The vector must keep its size until
    // the handle is released, as the buffer draws straight into its memory.
    load.pixels.assign(size_t(width) * size_t(height), 0xEE);
    const int handle = kit_define_virtual_buffer(load.pixels.data(), width, height);
    kit_open_virtual_buffer(handle);
    kit_move_to(0, 0);
    // Flags 2 places the picture at the cursor and lets the palette load; 3 would keep the DAC as
    // it is.
    load.show_result = file ? kit_show_pcx_memory(file->data(), file->size(), 2) : kit_show_pcx(path.c_str(), 2);
    kit_close_virtual_buffer();
    kit_release_virtual_buffer(handle);
    kit_read_dac(0, 256, load.dac.data());
    return load;
}

PcxSpec pcx_spec(int width, int height, int bits, int planes) {
    PcxSpec s;
    s.width = width;
    s.height = height;
    s.bits = bits;
    s.planes = planes;
    // The pattern's value count follows from the pixel depth: 1 bit in 4 planes gives 1 << 4 = 16
    // colours, 8 bits in 1 plane gives 256.
    s.pixels = pcx_pattern(width, height, 1 << (bits * planes));
    return s;
}

TEST_F(KitMemoryTest, PcxMemoryEntriesGiveWhatThePathEntriesGive) {
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 5);
    PcxSpec with_palette = pcx_spec(5, 3, 8, 1);
    with_palette.palette = palette;
    PcxSpec offset = pcx_spec(4, 2, 8, 1);
    // The header places this picture at x = 10, outside the 9 pixel wide buffer, so it shows there
    // only because flags 2 goes by the cursor.
    offset.xmin = 10;
    Bytes short_data = pcx_file(pcx_spec(64, 2, 8, 1));
    short_data.pop_back();
    Bytes not_pcx = pcx_file(pcx_spec(4, 2, 8, 1));
    not_pcx[0] = 0;
    Bytes header_only = pcx_file(pcx_spec(4, 2, 8, 1));
    header_only.resize(128);
    const struct {
        const char* what;
        Bytes file;
        int show_result;
    } cases[] = {
        {"8 bits with a palette", pcx_file(with_palette), 0},
        {"4 bits", pcx_file(pcx_spec(7, 3, 4, 1)), 0},
        {"1 bit in 4 planes", pcx_file(pcx_spec(9, 2, 1, 4)), 0},
        {"placed away from the origin", pcx_file(offset), 0},
        {"short data", short_data, 2},
        {"not PCX", not_pcx, 2},
        {"header only", header_only, 2},
        {"empty", {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch_file("m.pcx");
        write_bytes(path, c.file);
        const PcxLoad from_memory = load_pcx(path, &c.file, 9, 3);
        EXPECT_EQ(from_memory.show_result, c.show_result);
        // The memory load has been held to the expected result just above, so equality here binds
        // the path entries to the same result.
        EXPECT_EQ(from_memory, load_pcx(path, nullptr, 9, 3));
    }
}

TEST_F(KitMemoryTest, FontMemoryEntryLoadsWhatThePathEntryLoads) {
    Bytes font{2, 10};
    font.insert(font.end(), 96, uint8_t(8));
    font.insert(font.end(), 96, uint8_t(10));
    // 96 glyphs of 2 * 10 = 20 bytes each. With the 2 size bytes, 96 widths and 96 heights the
    // file has 2114 bytes, the least that loads.
    font.insert(font.end(), 96 * 20, uint8_t(0x55));
    Bytes longer = font;
    longer.push_back(0xEE);
    Bytes short_by_one = font;
    short_by_one.pop_back();
    const struct {
        const char* what;
        Bytes file;
        bool loads;
    } cases[] = {
        {"exact", font, true},          {"longer", longer, true}, {"one byte short", short_by_one, false},
        {"sizes only", {2, 10}, false}, {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch_file("m.fgf");
        write_bytes(path, c.file);
        const int from_path = kit_load_font(path.c_str());
        const int from_memory = kit_load_font_memory(c.file.data(), c.file.size());
        EXPECT_EQ(from_path != 0, c.loads);
        EXPECT_EQ(from_memory != 0, c.loads);
        if (c.loads) {
            EXPECT_EQ(from_memory, from_path + 1);  // the next free slot
        }
        // Empties all slots, so that the two loads of each case start again from slot 1.
        kit_unload_font(-1);
    }
    for (int id = 1; id <= KIT_MAX_FONTS; ++id) EXPECT_EQ(kit_load_font_memory(font.data(), font.size()), id);
    EXPECT_EQ(kit_load_font_memory(font.data(), font.size()), 0);  // no free slot
}

// A file of the given size whose bytes the loaders must not read: sparse.
std::string sparse_file(const char* name, size_t size) {
    const std::string path = scratch_file(name);
    write_bytes(path, {0x0A, 5, 1, 8});
    // Extends the four bytes written above to the full size; the added part reads as zeros.
    EXPECT_EQ(truncate(path.c_str(), off_t(size)), 0);
    return path;
}

TEST_F(KitMemoryTest, FilesOverTheBoundsAreRefusedBeforeTheyAreRead) {
    // The largest font the format describes loads; one byte more is refused.
    Bytes largest{255, 255};
    largest.resize(KIT_FONT_MAX_FILE_BYTES, 1);
    const std::string font = scratch_file("largest.fgf");
    write_bytes(font, largest);
    EXPECT_EQ(kit_load_font(font.c_str()), 1);
    // Grows the same file by one byte. An ASSERT, since the checks below mean nothing if the size
    // did not change.
    ASSERT_EQ(truncate(font.c_str(), off_t(KIT_FONT_MAX_FILE_BYTES + 1)), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kit_load_font(font.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kit: font file \"" + font + "\" too large\n");

    const std::string pcx = sparse_file("huge.pcx", KIT_PCX_MAX_FILE_BYTES + 1);
    uint8_t header[128];
    // The header call reports an oversized file with -2, the same result as for a malformed
    // header; -1 stands for a file that is missing.
    EXPECT_EQ(kit_read_pcx_header(pcx.c_str(), header), -2);
    EXPECT_EQ(kit_show_pcx(pcx.c_str(), 3), 2);
    std::remove(pcx.c_str());
}

}  // namespace
