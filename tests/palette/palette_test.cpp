// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "lib/palette/palette.h"
#include "pc/pc.h"

namespace {

// Checks how the global colour tables travel to and from palettestuff files, memory images and the
// display. fill_tables writes a pattern that depends on a seed and Snapshot copies the tables into
// one byte string, so a test can save under one seed, refill with another, load and compare. load
// and load_memory wrap the two loaders and catch standard output, where the reason for a refusal
// is printed. Nothing resets the tables between tests, so the first test relies on running before
// they are filled.
std::filesystem::path scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name together keep parallel runs and the tests of one run in separate
    // directories.
    auto dir = std::filesystem::temp_directory_path() / ("morvit-pal-" + std::to_string(::getpid()) + info->name());
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Fills every table with a pattern depending on seed.
void fill_tables(int seed) {
    for (int i = 0; i < 256; ++i) {
        // The pal_ channels stay within 0..63, the range of a 6-bit DAC: entry 70 with seed 1
        // gives 71 & 63 = 7. The alt_ channels use the full byte.
        pal_red[i] = uint8_t((i + seed) & 63);
        pal_green[i] = uint8_t((i * 3 + seed) & 63);
        pal_blue[i] = uint8_t((i * 7 + seed) & 63);
        alt_red[i] = uint8_t(i ^ seed);
        alt_green[i] = uint8_t(i + 1 + seed);
        alt_blue[i] = uint8_t(i * 5 + seed);
    }
    for (int i = 0; i < 32768; ++i) rgb_to_index[i] = uint8_t(i * 13 + seed);
    // The unsigned product wraps modulo 2^32 and fills all four bytes, so a wrong byte order in
    // the file shows.
    for (int i = 0; i < 16384; ++i) light_rgb[i] = uint32_t(i) * 2654435761u + uint32_t(seed);
    for (int v = 0; v < SHADE_LEVELS; ++v)
        for (int c = 0; c < 256; ++c) shade_table[v][c] = uint8_t(v * 31 + c + seed);
}

struct Snapshot {
    std::vector<uint8_t> bytes;
    // The copy leaves out dac_buffer, div24_table and gradient_table, so equal snapshots say
    // nothing about those.
    static Snapshot take() {
        Snapshot s;
        auto add = [&](const void* p, size_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            s.bytes.insert(s.bytes.end(), b, b + n);
        };
        add(pal_red, 256), add(pal_green, 256), add(pal_blue, 256);
        add(alt_red, 256), add(alt_green, 256), add(alt_blue, 256);
        add(rgb_to_index, sizeof rgb_to_index), add(light_rgb, sizeof light_rgb), add(shade_table, sizeof shade_table);
        return s;
    }
};

int load(const std::string& path, std::string* printed) {
    ::testing::internal::CaptureStdout();
    // Loaders return 1 on success and 0 on failure, unlike PaletteStuff_Save, which returns 0 on
    // success and -1 on a failed write.
    const int result = PaletteStuff_Load(path.c_str());
    *printed = ::testing::internal::GetCapturedStdout();
    return result;
}

int load_memory(const std::string& name, const std::vector<uint8_t>& bytes, std::string* printed) {
    ::testing::internal::CaptureStdout();
    const int result = PaletteStuff_LoadFromMemory(name.c_str(), bytes.data(), bytes.size());
    *printed = ::testing::internal::GetCapturedStdout();
    return result;
}

TEST(PaletteTest, ApplyBeforeAnyLoadWritesBlackAndReadDacReadsTheDisplay) {
    pc_reset();
    kit_init_protected_mode();
    kit_set_video_mode(KIT_MODE_640X480);
    // The tables still hold the zeros of static storage, so all 768 DAC bytes must be black.
    PaletteStuff_Apply();
    const PC_DISPLAY d = pc_display();
    for (int i = 0; i < 768; ++i) ASSERT_EQ(d.dac[i], 0) << i;
    fill_tables(5);
    PaletteStuff_Apply();
    // No 6-bit channel can be 0xFF, so leftovers in the buffer cannot pass for values read from
    // the display.
    std::memset(dac_buffer, 0xFF, sizeof dac_buffer);
    PaletteStuff_ReadDac();
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(pc_display().dac[3 * c], pal_red[c]);
        EXPECT_EQ(dac_buffer[3 * c + 1], pal_green[c]);
        EXPECT_EQ(dac_buffer[3 * c + 2], pal_blue[c]);
    }
    // On a 256-byte boundary with rows of 256 colours, the low byte of an entry's address is its
    // colour index.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(shade_table) % 256, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gradient_table) % 256, 0u);
}

TEST(PaletteTest, SaveThenLoadGivesIdenticalTablesInTheFileLayout) {
    const std::string path = (scratch() / "round.pal").string();
    fill_tables(1);
    const Snapshot saved = Snapshot::take();
    ASSERT_EQ(PaletteStuff_Save(path.c_str()), 0);
    const std::vector<uint8_t> bytes = read_file(path);
    ASSERT_EQ(bytes.size(), size_t(PALETTESTUFF_FILE_SIZE));
    EXPECT_EQ(std::memcmp(bytes.data(), "PALS\x01\x01\x00\x00", 8), 0);
    // Offsets follow from the sizes: the 8-byte header and six channels of 256 bytes end at 1544,
    // 32768 bytes of rgb_to_index at 34312, and 16384 four-byte light_rgb entries at 99848, where
    // shade_table starts.
    EXPECT_EQ(bytes[8 + 5], pal_red[5]);
    EXPECT_EQ(bytes[1544 + 100], rgb_to_index[100]);
    // With seed 1, light_rgb[3] is 0xDAA66D14, stored as 14 6D A6 DA, so this byte is 6D.
    EXPECT_EQ(bytes[34312 + 4 * 3 + 1], uint8_t(light_rgb[3] >> 8));  // little-endian
    EXPECT_EQ(bytes[99848 + 256 * 64 + 255], shade_table[64][255]);
    // Another seed makes the tables differ from the file, so a loader that does nothing fails the
    // comparison.
    fill_tables(2);
    std::string printed;
    EXPECT_EQ(load(path, &printed), 1);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Snapshot::take().bytes, saved.bytes);
    fill_tables(2);
    EXPECT_EQ(load_memory("round.pal", bytes, &printed), 1);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Snapshot::take().bytes, saved.bytes);
}

TEST(PaletteTest, LoadBuildsTheLightHelpers) {
    const std::string path = (scratch() / "helpers.pal").string();
    // What the tables hold at this point does not matter, as the helper values expected below are
    // constants.
    ASSERT_EQ(PaletteStuff_Save(path.c_str()), 0);
    std::string printed;
    ASSERT_EQ(load(path, &printed), 1);
    auto div24 = [](int i) { return div24_table[i + DIV24_OFFSET]; };
    // Quotients are cut toward zero: -4096 / 24 is -170.67 and gives -170, where rounding down
    // would give -171. This is also why -23..23 all give 0.
    EXPECT_EQ(div24(-4096), -170);
    for (int i = -23; i <= 23; ++i) EXPECT_EQ(div24(i), 0) << i;
    EXPECT_EQ(div24(-25), -1);
    EXPECT_EQ(div24(24), 1);
    EXPECT_EQ(div24(4095), 170);
    struct Case {
        int j, k, level;
    };
    // The levels here fall as j + k grows. Pairs sit on both sides of each limit: a sum of 71
    // gives 63 and 72 gives 62, while 184 gives 1 and 185 gives 0.
    for (const Case c : {Case{0, 0, 63}, Case{64, 64, 32}, Case{127, 127, 0}, Case{64, 63, 32}, Case{70, 78, 21},
                         Case{80, 88, 10}, Case{35, 36, 63}, Case{36, 36, 62}, Case{92, 93, 0}, Case{92, 92, 1}}) {
        EXPECT_EQ(gradient_table[c.j][c.k], c.level) << c.j << "," << c.k;
    }
    for (int j = 0; j < GRADIENT_ROWS; ++j)
        for (int k = 128; k < 256; ++k) ASSERT_EQ(gradient_table[j][k], 0);
}

TEST(PaletteTest, RejectedFilesPrintTheReasonAndChangeNoTable) {
    const auto dir = scratch();
    fill_tables(3);
    const std::string good = (dir / "good.pal").string();
    ASSERT_EQ(PaletteStuff_Save(good.c_str()), 0);
    std::vector<uint8_t> version = read_file(good);
    // The version is a little-endian word after the four magic bytes, so clearing its low byte
    // turns 0101 into 0100.
    version[4] = 0x00;  // 0x100
    std::vector<uint8_t> magic = read_file(good);
    magic[0] = 'p';
    // A palettestuff file has one size: the header alone, a cut in the
    // tables and one byte missing are all too short.
    const std::vector<uint8_t> whole = read_file(good);
    const std::vector<uint8_t> header(whole.begin(), whole.begin() + 8);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 1000);
    const std::vector<uint8_t> one_short(whole.begin(), whole.end() - 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The good file carries seed 3 and the tables now seed 4, so even a partial load before a
    // refusal would change the snapshot.
    fill_tables(4);
    const Snapshot before = Snapshot::take();
    for (const Case& c :
         {Case{"version.pal", version, "version 0100 not supported"},
          Case{"magic.pal", magic, "not a palettestuff file"},
          Case{"short.pal", {'P', 'A', 'L'}, "not a palettestuff file"}, Case{"header.pal", header, "file too short"},
          Case{"cut.pal", cut, "file too short"}, Case{"one-short.pal", one_short, "file too short"}}) {
        const std::string path = (dir / c.name).string();
        write_file(path, c.bytes);
        std::string printed, from_memory;
        EXPECT_EQ(load(path, &printed), 0);
        EXPECT_EQ(printed, "Error reading palettestuff file " + path + " : " + c.reason + "\n");
        // The path is passed as the name, so both loaders must print the same message.
        EXPECT_EQ(load_memory(path, c.bytes, &from_memory), 0);
        EXPECT_EQ(from_memory, printed);
        EXPECT_EQ(Snapshot::take().bytes, before.bytes);
    }
    // Bytes after the tables are ignored; a file over the read bound is
    // refused before it is read.
    std::vector<uint8_t> longer = whole;
    longer.push_back(0);
    const std::string path = (dir / "longer.pal").string();
    write_file(path, longer);
    std::string printed;
    EXPECT_EQ(load(path, &printed), 1);
    EXPECT_EQ(printed, "");
    // The accepted file has replaced the seed 4 tables, so a new reference is needed for the next
    // refusal.
    const Snapshot loaded = Snapshot::take();
    // Growing the file keeps its valid start and appends zeros, so only the size can be the reason
    // for refusal.
    std::filesystem::resize_file(path, PALETTESTUFF_MAX_READ + 1);
    EXPECT_EQ(load(path, &printed), 0);
    EXPECT_EQ(printed, "Error reading palettestuff file " + path + " : file too large\n");
    EXPECT_EQ(Snapshot::take().bytes, loaded.bytes);
    const std::string missing = (dir / "missing.pal").string();
    EXPECT_EQ(load(missing, &printed), 0);
    EXPECT_EQ(printed, "Error opening palettestuff file " + missing + " : No such file or directory\n");
}

TEST(PaletteTest, SaveReportsFailedWritesAndEndsWhenTheFileCannotBeCreated) {
    // On Linux this device opens normally but fails each write for lack of space, which separates
    // a failed write from a failed open.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(PaletteStuff_Save("/dev/full"), -1);
    }
    const std::string path = (scratch() / "no" / "such" / "dir.pal").string();
    // A file that cannot be created ends the process with code 1, so the call runs in a child.
    // EXPECT_EXIT matches only standard error, hence the dup2 that sends standard output there.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            PaletteStuff_Save(path.c_str());
        },
        ::testing::ExitedWithCode(1), "Error opening palettestuff file " + path + " : No such file or directory");
}

}  // namespace
