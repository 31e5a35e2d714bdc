// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lib/debug/debug.h"
#include "lib/light/light.h"
#include "lib/log/log.h"
#include "lib/tile/tile.h"
#include "tests/light/light_fixture.h"
#include "tools/datagen/tilefile/tile_writer.h"

namespace {

// Tile code of corner values v0..v3, mask variation m and set s.
int code_of(int v0, int v1, int v2, int v3, int m, int s) {
    // Each corner takes three bits, the mask variation two and the set three, so a code fills bits
    // 0 to 16. Nothing is masked here: a corner value of 8 would spill into the next corner. For
    // example, corners 3, 0, 3, 5 with m 0 and s 6 give 3 + 192 + 2560 + 98304 = 101059.
    return v0 | v1 << 3 | v2 << 6 | v3 << 9 | m << 12 | s << 14;
}

// Noise textures and pixmaps; every mask takes all of corner 0, except the
// masks of zero pattern 2 (only corner 1 is 0), which take all of corner 1.
std::unique_ptr<TileSetData> fixture_data() {
    auto data = std::make_unique<TileSetData>();
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(42);
    auto noise = [&](auto& block) {
        for (auto& v : block) v = static_cast<uint8_t>(rng());
    };
    for (auto& t : data->texture) noise(t);
    for (auto& t : data->replacement) noise(t);
    for (auto& t : data->mask_pixmap) noise(t);
    noise(data->texture_colour);
    noise(data->replacement_colour);
    // Mask i belongs to variation i / 16 and zero pattern i % 16, and holds four planes of 576
    // weights, one per corner. Mask 18 is variation 1 with pattern 2, so its plane 1, bytes 576 to
    // 1151, is filled. The colour weights choose the same corner, so that pixels and colour agree
    // on which corner wins.
    for (int i = 0; i < 64; ++i) {
        const int plane = i % 16 == 2 ? 1 : 0;
        std::fill(data->mask[i].begin() + plane * 576, data->mask[i].begin() + (plane + 1) * 576, 32);
        data->mask_weights[i][plane] = 32;
    }
    return data;
}

// Looks only at the four pointer tables; the colour and weight tables hold values, not blocks, and
// are not checked.
bool tables_empty() {
    auto null = [](const auto& table) {
        return std::all_of(std::begin(table), std::end(table), [](auto* p) { return p == nullptr; });
    };
    return null(tile_rgbntexture) && null(tile_ns_rgbntexture) && null(tile_mask) && null(tile_mask_pixmap);
}

// Copies raw memory into a vector so that the assertions compare contents; comparing the pointers
// would compare addresses.
std::vector<uint8_t> block(const unsigned char* p, size_t n) { return {p, p + n}; }
template <class Array>
std::vector<uint8_t> block(const Array& a) {
    return {a.begin(), a.end()};
}

class TileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() / ("morvit-tile-" + std::to_string(::getpid()) + "-" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // Taken before anything is loaded, so later counts can be compared with it whatever was
        // allocated earlier in the process.
        baseline_ = Debug_Outstanding();
        data_ = fixture_data();
        light_tables::reproducing();
    }
    void TearDown() override {
        // Must come before the count, since a test may leave its tables loaded. Tests that already
        // called Tile_Done, or never loaded a set, reach this too, so Tile_Done has to accept
        // having nothing to release.
        Tile_Done();
        EXPECT_EQ(Debug_Outstanding(), baseline_);
        std::filesystem::remove_all(dir_);
    }
    std::string write(const std::string& name, std::vector<uint8_t> bytes) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before its path is returned. An existing file of that name is
        // replaced.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::string write_fixture(const std::string& name = "set.til") { return write(name, tile_file_bytes(*data_)); }
    int init(const std::string& path, std::string* printed) {
        // Only one capture of standard output can be active at a time, so it is ended here before
        // returning, whether the load succeeded or not.
        testing::internal::CaptureStdout();
        const int result = Tile_Init(path.c_str());
        *printed = testing::internal::GetCapturedStdout();
        return result;
    }
    // A failed ASSERT leaves only this function, not the test that called it.
    void load_fixture() {
        std::string printed;
        ASSERT_EQ(init(write_fixture(), &printed), 1);
        ASSERT_EQ(printed, "");
    }

    std::filesystem::path dir_;
    int baseline_ = 0;
    // The source of the fixture file and the expected values for comparisons. A change to it
    // reaches a file only if made before write_fixture or tile_file_bytes is called.
    std::unique_ptr<TileSetData> data_;
};

TEST_F(TileTest, EmptyPathLoadsNothing) {
    // An empty path counts as success although nothing is loaded. It is tried again after a load
    // and a release, when stale pointers would show.
    EXPECT_EQ(Tile_Init(""), 1);
    EXPECT_TRUE(tables_empty());
    load_fixture();
    Tile_Done();
    EXPECT_TRUE(tables_empty());
    EXPECT_EQ(Tile_Init(""), 1);
    EXPECT_TRUE(tables_empty());
}

TEST_F(TileTest, LoadsEveryTableInIndexOrderAndDoneReleasesThem) {
    load_fixture();
    // 64 textures, 64 replacements, 64 masks and 4 mask pixmaps make 196 blocks.
    EXPECT_EQ(Debug_Outstanding(), baseline_ + 196);
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(block(tile_rgbntexture[i], 576), block(data_->texture[i]));
        ASSERT_EQ(tile_rgbntexture_colour[i], data_->texture_colour[i]);
        ASSERT_EQ(block(tile_ns_rgbntexture[i], 576), block(data_->replacement[i]));
        ASSERT_EQ(tile_ns_rgbntexture_colour[i], data_->replacement_colour[i]);
        ASSERT_EQ(block(tile_mask[i], 2304), block(data_->mask[i]));
        ASSERT_EQ(block(tile_mask_weights[i], 4), block(data_->mask_weights[i]));
    }
    for (int m = 0; m < TILEMAXMASKVARIATIONS; ++m)
        EXPECT_EQ(block(Tile_GetMaskPixmap(m), 576), block(data_->mask_pixmap[m]));
    Tile_Done();
    EXPECT_TRUE(tables_empty());
    EXPECT_EQ(Debug_Outstanding(), baseline_);
}

// The expected numbers are source lines of lib/tile/tile.cpp as the memory log reports them, so
// moving an allocation or release there to another reported line fails this test.
TEST_F(TileTest, AllocationsAndReleasesNameTheirFixedLines) {
    const std::string path = write_fixture();
    const auto old = std::filesystem::current_path();
    // The log is opened below by a bare name, so the current folder is changed before logging
    // starts to have it written in the test's own folder.
    std::filesystem::current_path(dir_);
    Log_ChannelOn(LOG_MEM);
    Tile_Init(path.c_str());
    Tile_Done();
    Log_ChannelOff(LOG_MEM);
    std::ifstream log("halvard.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    // The old folder is restored before TearDown removes dir_, which is the current folder until
    // then.
    std::filesystem::current_path(old);
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const struct {
        const char* kind;
        int line;
        size_t times;
    } cases[] = {{"ALLOC", 183, 64}, {"ALLOC", 196, 64}, {"ALLOC", 209, 64}, {"ALLOC", 222, 4},
                 {"FREE ", 258, 64}, {"FREE ", 266, 64}, {"FREE ", 276, 64}, {"FREE ", 284, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(count("in [lib/tile/tile.cpp] @ line [" + std::to_string(c.line) + "]"), c.times) << c.line;
    // 0x240 is 576, the size of a texture, and 0x900 is 2304, the size of a mask with its four
    // planes.
    EXPECT_EQ(count("size [0x000240] in [lib/tile/tile.cpp] @ line [183]"), 64u);
    EXPECT_EQ(count("size [0x000900] in [lib/tile/tile.cpp] @ line [209]"), 64u);
    EXPECT_EQ(count("ALLOC"), 196u);

    // The blocks are allocated in file order and released table by table.
    std::string order;
    std::istringstream lines(text);
    const std::string module = "in [lib/tile/tile.cpp] @ line [";
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(module);
        if (at == std::string::npos) continue;
        const std::string kind = line.find("ALLOC Address") != std::string::npos ? "ALLOC" : "FREE ";
        const size_t number = at + module.size();
        const std::string entry = kind + line.substr(number, line.find(']', number) - number) + " ";
        // Adds an entry only when order does not already end with it, so 64 equal lines in a row
        // shrink to one. If textures and replacements were allocated in turn, ALLOC183 and
        // ALLOC196 would alternate in the result and the comparison would fail.
        if (order.size() < entry.size() || order.compare(order.size() - entry.size(), entry.size(), entry) != 0)
            order += entry;
    }
    EXPECT_EQ(order, "ALLOC183 ALLOC196 ALLOC209 ALLOC222 FREE 258 FREE 266 FREE 276 FREE 284 ");
}

// Every byte of the file differs from its neighbours' (and stays a valid
// weight), so each table entry shows the offset it was read from.
TEST_F(TileTest, ReadsEachBlockFromItsFileOffset) {
    std::vector<uint8_t> file(TILE_FILE_SIZE);
    // The mask with 63 keeps each byte below 64, the first weight that the loader rejects.
    for (size_t at = 0; at < file.size(); ++at) file[at] = static_cast<uint8_t>((at * 2654435761u >> 13) & 63);
    // After the magic comes the version in little-endian order: 0x20, 0x02 is 0x220.
    std::memcpy(file.data(), "TILE\x20\x02\0\0", 8);
    std::string printed;
    ASSERT_EQ(init(write("offsets.til", file), &printed), 1);
    auto at = [&](size_t offset, size_t n) { return block(file.data() + offset, n); };
    for (int value = 0; value < 8; ++value)
        for (int set = 0; set < 8; ++set) {
            // The file orders textures by value and then set, while the table is indexed by set
            // and then value. Value 1 of set 2 is record 10 at offset 8 + 10 * 577 = 5778, but
            // table entry 17. Each record is one colour byte followed by 576 pixels.
            const size_t record = 8 + size_t(value * 8 + set) * 577;
            ASSERT_EQ(tile_rgbntexture_colour[set * 8 + value], file[record]) << value << " " << set;
            ASSERT_EQ(block(tile_rgbntexture[set * 8 + value], 576), at(record + 1, 576)) << value << " " << set;
        }
    for (int i = 0; i < 64; ++i) {
        // Replacements start after 64 texture records, at 8 + 64 * 577 = 36936, and masks after 64
        // more, at 73864. A mask record is 4 colour weights and 2304 mask bytes, so the pixmaps
        // start at 73864 + 64 * 2308 = 221576. Unlike the textures, these tables keep the file's
        // order.
        const size_t record = 36936 + size_t(i) * 577, mask = 73864 + size_t(i) * 2308;
        ASSERT_EQ(tile_ns_rgbntexture_colour[i], file[record]) << i;
        ASSERT_EQ(block(tile_ns_rgbntexture[i], 576), at(record + 1, 576)) << i;
        ASSERT_EQ(block(tile_mask_weights[i], 4), at(mask, 4)) << i;
        ASSERT_EQ(block(tile_mask[i], 2304), at(mask + 4, 2304)) << i;
    }
    for (int m = 0; m < TILEMAXMASKVARIATIONS; ++m)
        EXPECT_EQ(block(Tile_GetMaskPixmap(m), 576), at(221576 + size_t(m) * 576, 576));
    // Ties the size the test writer produces to TILE_FILE_SIZE.
    EXPECT_EQ(tile_file_bytes(*data_).size(), file.size());
}

TEST_F(TileTest, EqualCornersGiveAnExactCopyOfTheTexture) {
    light_tables::random(1);  // no blend could give back the texture by chance
    load_fixture();
    for (int s : {0, 3, 7})
        for (int v : {0, 1, 5, 7})
            for (int m = 0; m < 4; ++m) {
                SCOPED_TRACE(testing::Message() << s << " " << v << " " << m);
                ASSERT_EQ(block(Tile_Compose(code_of(v, v, v, v, m, s)), 576), block(data_->texture[s * 8 + v]));
            }
}

TEST_F(TileTest, ZeroCornersTakeTheReplacementOfTheirPatternAndSetGroup) {
    load_fixture();
    for (int m = 0; m < 4; ++m) {
        // Only corner 1 is 0, which gives zero pattern 2, and set 6 falls in group 6 & 3 = 2, so
        // the replacement is number 34. The fixture's masks for pattern 2 take all of corner 1, so
        // the blend returns that replacement unmixed for every mask variation.
        const int code = code_of(3, 0, 3, 5, m, 6);
        EXPECT_EQ(block(Tile_Compose(code), 576), block(data_->replacement[2 * 16 + 2])) << m;
        EXPECT_EQ(Tile_ComposeColour(code), data_->replacement_colour[2 * 16 + 2]) << m;
        // The added bits lie above bit 16, the last one a tile code uses, and must not change the
        // result.
        EXPECT_EQ(block(Tile_Compose(code | 0x7FFE0000), 576), block(data_->replacement[34])) << "high bits";
    }
    // Corner values 0, 0, 0, 0: pattern 15 takes no replacement.
    EXPECT_EQ(Tile_ComposeColour(code_of(0, 0, 0, 0, 1, 6)), data_->texture_colour[6 * 8]);
}

TEST_F(TileTest, MixedCornersBlendTheirTexturesThroughTheMaskOfTheirPattern) {
    light_tables::random(2);
    load_fixture();
    std::mt19937 rng(3);
    // The fixture's masks each take a single corner, which would hide a mix-up among the others.
    // Random weights, kept below 64, are written straight into the loaded tables so that all four
    // corners count.
    for (auto& m : tile_mask)
        for (int i = 0; i < 2304; ++i) m[i] = static_cast<uint8_t>(rng() % 64);
    for (auto& w : tile_mask_weights)
        for (auto& v : w) v = static_cast<uint8_t>(rng() % 64);
    struct Case {
        int v[4], m, s;
    };
    for (const Case& c :
         {Case{{1, 2, 0, 4}, 3, 5}, Case{{1, 2, 3, 4}, 0, 7}, Case{{0, 7, 0, 7}, 2, 2}, Case{{6, 6, 6, 1}, 1, 0}}) {
        int z = 0;
        // Bit k of the zero pattern is set when corner k is 0. Corners 1, 2, 0, 4 give z = 4; with
        // set 5 the replacement is (5 & 3) * 16 + 4 = 20, and with variation 3 the mask is 3 * 16
        // + 4 = 52.
        for (int k = 0; k < 4; ++k) z |= (c.v[k] == 0) << k;
        const int ns = (c.s & 3) * 16 + z;
        const unsigned char* t[4];
        int colour[4];
        for (int k = 0; k < 4; ++k) {
            t[k] = c.v[k] == 0 ? tile_ns_rgbntexture[ns] : tile_rgbntexture[c.s * 8 + c.v[k]];
            colour[k] = c.v[k] == 0 ? tile_ns_rgbntexture_colour[ns] : tile_rgbntexture_colour[c.s * 8 + c.v[k]];
        }
        unsigned char expected[576];
        // The expected pixels come from the library's own blend, so this test checks which
        // textures, mask and corner order Tile_Compose picks, not the blend's arithmetic.
        Tile_Blend4(expected, 24, tile_mask[c.m * 16 + z], t[0], t[1], t[2], t[3]);
        const int code = code_of(c.v[0], c.v[1], c.v[2], c.v[3], c.m, c.s);
        EXPECT_EQ(block(Tile_Compose(code), 576), block(expected, 576)) << c.s;
        EXPECT_EQ(Tile_ComposeColour(code),
                  Tile_BlendColour4(tile_mask_weights[c.m * 16 + z], colour[0], colour[1], colour[2], colour[3]));
    }
    // Equal corners still blend their colour with the weights of pattern 0.
    const int code = code_of(4, 4, 4, 4, 2, 1);
    const int c = tile_rgbntexture_colour[1 * 8 + 4];
    EXPECT_EQ(Tile_ComposeColour(code), Tile_BlendColour4(tile_mask_weights[2 * 16], c, c, c, c));
}

TEST_F(TileTest, ComposeReusesOneBuffer) {
    load_fixture();
    unsigned char* first = Tile_Compose(code_of(1, 1, 1, 1, 0, 0));
    // Copied before the second call, which overwrites the same buffer. A caller that needs a
    // composed tile for longer must copy it too.
    const auto first_copy = block(first, 576);
    unsigned char* second = Tile_Compose(code_of(2, 2, 2, 2, 0, 0));
    EXPECT_EQ(first, second);
    EXPECT_NE(block(first, 576), first_copy);
    EXPECT_EQ(block(first, 576), block(data_->texture[2]));
}

TEST_F(TileTest, MissingAndForeignFilesFailWithTheirMessages) {
    std::string printed;
    const std::string missing = (dir_ / "none.til").string();
    EXPECT_EQ(init(missing, &printed), 0);
    EXPECT_EQ(printed, "Error opening tile info file " + missing + " : No such file or directory\n");
    // A file shorter than the magic, or empty, is reported as foreign rather than as too short;
    // the length message applies once the four magic bytes match.
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{'T', 'I', 'L'}, std::vector<uint8_t>{'T', 'I', 'L', 'F', 0x20, 2, 0, 0},
          std::vector<uint8_t>{}}) {
        const std::string path = write("foreign.til", bytes);
        EXPECT_EQ(init(path, &printed), 0);
        EXPECT_EQ(printed, "Error loading tile info file " + path + " : not a tile info file\n");
        EXPECT_TRUE(tables_empty());
    }
}

TEST_F(TileTest, OutOfRangeWeightsAreRejected) {
    for (int which = 0; which < 2; ++which) {
        // Starts from fresh data so that the second round has only the bad colour weight, not the
        // bad mask byte of the first.
        data_ = fixture_data();
        // The last byte of the fourth plane, index 2303, holding the smallest value that is
        // refused.
        if (which == 0)
            data_->mask[37][3 * 576 + 575] = 64;
        else
            data_->mask_weights[63][2] = 255;
        std::string printed;
        const std::string path = write_fixture();
        EXPECT_EQ(init(path, &printed), 0);
        EXPECT_EQ(printed, "Error loading tile info file " + path + " : mask weight out of range\n");
        EXPECT_TRUE(tables_empty());
        // Checked without calling Tile_Done first: a refused load must release its own blocks.
        EXPECT_EQ(Debug_Outstanding(), baseline_);
    }
}

// A file that ends anywhere after its magic, in the version or in any
// table, loads nothing.
TEST_F(TileTest, AFileThatEndsEarlyIsRefused) {
    const auto whole = tile_file_bytes(*data_);
    // The cuts fall right after the magic, inside the version, before the first table, 99 pixels
    // into texture record 10, and one byte before the end.
    for (size_t size : {size_t{4}, size_t{6}, size_t{8}, size_t{8 + 10 * 577 + 1 + 99}, whole.size() - 1}) {
        SCOPED_TRACE(size);
        const std::string path = write("short.til", std::vector<uint8_t>(whole.begin(), whole.begin() + long(size)));
        std::string printed;
        EXPECT_EQ(init(path, &printed), 0);
        EXPECT_EQ(printed, "Error loading tile info file " + path + " : file too short\n");
        EXPECT_TRUE(tables_empty());
        EXPECT_EQ(Debug_Outstanding(), baseline_);
    }
}

// The memory entry gives the path entry's result, tables and message.
TEST_F(TileTest, MemoryEntryLoadsAndRefusesAsThePathEntry) {
    const auto whole = tile_file_bytes(*data_);
    // Changed only after whole was built, so that copy stays valid. The change touches a mask
    // byte, so the textures and pixmaps compared below still match data_.
    data_->mask[63][4 * 576 - 1] = 64;
    const auto weight = tile_file_bytes(*data_);
    const struct {
        const char* label;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {{"whole", whole, 1},
                 {"short", std::vector<uint8_t>(whole.begin(), whole.end() - 1), 0},
                 {"foreign", {'T', 'I', 'L'}, 0},
                 {"weight", weight, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = write("set.til", c.bytes);
        std::string by_path;
        EXPECT_EQ(init(path, &by_path), c.result);
        // Releases the first load, so the tables checked below can only come from the memory
        // entry.
        Tile_Done();
        testing::internal::CaptureStdout();
        // The path serves the messages here; passing the same one lets the two outputs be compared
        // exactly.
        EXPECT_EQ(Tile_InitFromMemory(path.c_str(), c.bytes.data(), c.bytes.size()), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), by_path);
        if (c.result == 1) {  // the first table and the last
            EXPECT_EQ(block(tile_rgbntexture[9], 576), block(data_->texture[9]));
            EXPECT_EQ(block(tile_mask_pixmap[3], 576), block(data_->mask_pixmap[3]));
        }
        EXPECT_EQ(tables_empty(), c.result == 0);
        Tile_Done();
    }
}

TEST_F(TileTest, BytesAfterATileSetAreIgnoredAndAFileOverTheBoundIsRefused) {
    std::vector<uint8_t> longer = tile_file_bytes(*data_);
    longer.push_back(0);
    const std::string path = write("long.til", longer);
    std::string printed;
    EXPECT_EQ(init(path, &printed), 1);
    Tile_Done();
    // Growing the file leaves the valid tile set at its front in place, so its size is the only
    // reason left to refuse it.
    std::filesystem::resize_file(path, TILE_MAX_READ + 1);
    EXPECT_EQ(init(path, &printed), 0);
    EXPECT_EQ(printed, "Error loading tile info file " + path + " : file too large\n");
    EXPECT_TRUE(tables_empty());
}

TEST_F(TileTest, WrongVersionAndFailedAllocationEndTheProgram) {
    const std::string path = write("v221.til", tile_file_bytes(*data_, 0x221));
    // The statement runs in a child process, so its exit does not end the test program. The
    // matcher reads standard error while the message goes to standard output, hence the dup2 that
    // sends the latter to the former.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Tile_Init(path.c_str());
        },
        testing::ExitedWithCode(1), "^Error loading tile info file " + path + " : unknown version number 0x0221\n$");
    // The blocks are allocated in file order: 64 textures, 64 replacements, 64 masks, then the pixmaps.
    const std::string good = write_fixture();
    // successes is the number of allocations that work before one fails: after 64 the first
    // replacement fails, after 128 the first mask, and after 192 the first pixmap.
    const struct {
        int successes;
        const char* message;
    } failures[] = {{0, "Error allocing rgbntexture in Tile_Init\n$"},
                    {64, "Error allocing ns rgbntexture in Tile_Init\n$"},
                    {128, "Error allocing mask in Tile_Init\n$"},
                    {192, "Error allocing mask pixmap in Tile_Init\n$"}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.message);
        EXPECT_EXIT(
            {
                dup2(2, 1);
                Debug_SimulateFailuresAfter(failure.successes, 1);
                Tile_Init(good.c_str());
            },
            testing::ExitedWithCode(1), failure.message);
    }
}

TEST_F(TileTest, MaskPixmapNumberIsChecked) {
    load_fixture();
    // The nearest bad numbers on either side of the valid range.
    for (int bad : {-1, TILEMAXMASKVARIATIONS})
        EXPECT_DEATH(
            Tile_GetMaskPixmap(bad),
            "Assertion failed: masknr>=0 && masknr<TILEMAXMASKVARIATIONS, file lib/tile/tile.cpp, line [0-9]+");
}

TEST(TileTrivia, PassThroughIgnoreAndZero) {
    for (int v : {0, -7, 123456, 0x7FFFFFFF}) {
        EXPECT_EQ(Tile_PassThrough(v), v);
        EXPECT_EQ(Tile_PassThrough2(v), v);
        Tile_Ignore(v);
        // Asked after each Tile_Ignore, so a value kept by that call would show up here.
        EXPECT_EQ(Tile_GetZero(), 0);
    }
}

}  // namespace
