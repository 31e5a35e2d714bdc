// SPDX-License-Identifier: Zlib
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lib/debug/debug.h"
#include "lib/sprite/sprite.h"
#include "tests/sprite/sprite_fixture.h"

namespace {

// Brackets a test with two readings of Debug_Outstanding, so sprite memory left behind fails the
// test that left it. The tests write or build a fixture, load it through load or load_memory, then
// look at the returned sprite, the printed text and the global sprite list. That list outlives a
// test, which is why teardown empties it: a sprite still in it would turn up at the head, or be
// found by name, in the next test.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override { baseline_ = Debug_Outstanding(); }
    void TearDown() override {
        // Has to come before the count is compared, since many tests end while still holding
        // sprites.
        Sprite_FreeAll();
        EXPECT_EQ(Debug_Outstanding(), baseline_) << "sprite memory left over";
        // With an error_code, remove_all reports failure through it instead of throwing, so a
        // directory that can't be removed doesn't fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(sprite_scratch_dir(), ignored);
    }
    // Blocks outstanding when the test starts; teardown compares with this count, not with zero.
    int baseline_ = 0;
};

// Loads path, returning the sprite and what the loader printed.
SPRITE* load(const std::string& path, std::string* printed, int frame_skip = 0, int rotation_skip = 0) {
    ::testing::internal::CaptureStdout();
    // googletest allows one capture of standard output at a time, so neither loader helper may run
    // inside another capture. Loads that end the program are left to the death tests, which call
    // Sprite_Load directly.
    SPRITE* s = Sprite_Load(path.c_str(), frame_skip, rotation_skip);
    *printed = ::testing::internal::GetCapturedStdout();
    return s;
}

// The same through the memory entry, bytes named name.
SPRITE* load_memory(const std::string& name, const std::vector<uint8_t>& bytes, std::string* printed,
                    int frame_skip = 0, int rotation_skip = 0) {
    ::testing::internal::CaptureStdout();
    // bytes may be empty, and data() may then be null; the sharing test relies on this to show
    // that a name already loaded is found before the bytes matter.
    SPRITE* s = Sprite_LoadFromMemory(name.c_str(), bytes.data(), bytes.size(), frame_skip, rotation_skip);
    *printed = ::testing::internal::GetCapturedStdout();
    return s;
}

// Overwrites four bytes in place, lowest byte first: 0x101 at offset 4 becomes 01 01 00 00. The
// vector must already reach at + 4, because nothing is grown or checked here. Going through
// uint32_t keeps the shifts well defined for negative values.
void put32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// ---------------------------------------------------------------------------
// Loading and access

TEST_F(SpriteTest, LoadsGridImagesAndHotspots) {
    const SPRITE_FILE_LAYOUT layout = fixture_layout(3, 2, 5, 3, 2);
    const std::string path = write_fixture("robot.spr", layout);
    std::string printed;
    SPRITE* s = load(path, &printed);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(printed, "");
    EXPECT_STREQ(s->name, path.c_str());
    EXPECT_EQ(s->refcount, 1);
    EXPECT_EQ(Sprite_Frames(s), 3);
    EXPECT_EQ(Sprite_Rotations(s), 2);
    EXPECT_EQ(Sprite_Width(s), 5);
    EXPECT_EQ(Sprite_Height(s), 3);
    EXPECT_EQ(Sprite_Hotspots(s), 2);
    EXPECT_EQ(Sprite_Check(s), s);
    EXPECT_EQ(Sprite_ListHead(), s);
    for (int f = 0; f < 3; ++f)
        for (int r = 0; r < 2; ++r) {
            // Cells are stored row by row with the rotation running fastest, so frame 2 rotation 1
            // of this 3 x 2 grid is image 2 * 2 + 1 = 5.
            const auto& image = layout.images[size_t(f * 2 + r)];
            EXPECT_EQ(std::memcmp(Sprite_FrameData(s, f, r), image.data(), image.size()), 0) << f << "," << r;
        }
    int x = -1, y = -1;
    // The return value is the third byte of the entry, and x and y are the first two. The fixture
    // stores (1, 33, 4) for hot spot 1, frame 2, rotation 1, so a swapped index gives a different
    // result.
    EXPECT_EQ(Sprite_Hotspot(s, 1, 2, 1, &x, &y), 1 + 2 + 1);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2 * 16 + 1);
}

TEST_F(SpriteTest, MissingHotspotGivesTheCentreWithoutCheckingFrameAndRotation) {
    std::string printed;
    SPRITE* none = load(write_fixture("none.spr", fixture_layout(1, 1, 33, 20)), &printed);
    SPRITE* two = load(write_fixture("two.spr", fixture_layout(1, 1, 33, 20, 2)), &printed);
    ASSERT_NE(none, nullptr);
    ASSERT_NE(two, nullptr);
    struct Case {
        SPRITE* s;
        int h, f, r;
    };
    // The first sprite has no hot spots at all; the second has two, so -1 and 2 lie just outside
    // its range on either side. Frames and rotations such as 99 and -7 would end the program if
    // they were checked before the hot-spot number.
    for (const Case c : {Case{none, 0, 0, 0}, Case{two, -1, 99, -7}, Case{two, 2, 5, 5}}) {
        int x = -1, y = -1;
        EXPECT_EQ(Sprite_Hotspot(c.s, c.h, c.f, c.r, &x, &y), 1);
        // Half the size, rounded down: 33 / 2 = 16 and 20 / 2 = 10. Both start at -1 so that an
        // output left unwritten is noticed.
        EXPECT_EQ(x, 16);
        EXPECT_EQ(y, 10);
    }
}

TEST_F(SpriteTest, NamesAreSharedIgnoringCaseAndLaterSkipsAreIgnored) {
    const std::string path = write_fixture("A.SPR", fixture_layout(2, 4));
    std::string printed;
    SPRITE* first = load(path, &printed);
    ASSERT_NE(first, nullptr);
    std::string lower = path;
    lower.replace(lower.size() - 5, 5, "a.spr");
    SPRITE* second = load(lower, &printed, 1, 1);  // no such file: found by name
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->refcount, 2);
    // Had the second load applied its skips of 1, rotation 1 would share the block of rotation 0.
    // Different pointers show that the sprite keeps the grid of its first load.
    EXPECT_NE(Sprite_FrameData(first, 0, 1), Sprite_FrameData(first, 0, 0));
    // Two loads hold the sprite, so the first free lowers the count to 1 and leaves it listed; the
    // second takes it off the list.
    Sprite_Free(first);
    EXPECT_EQ(Sprite_ListHead(), first);
    EXPECT_EQ(first->refcount, 1);
    Sprite_Free(first);
    EXPECT_EQ(Sprite_ListHead(), nullptr);
}

TEST_F(SpriteTest, RotationSkipReadsEveryOtherRotationAndFreesEachBlockOnce) {
    const SPRITE_FILE_LAYOUT layout = fixture_layout(2, 4, 5, 3, 1);
    const std::string path = write_fixture("skip.spr", layout);
    const int before = Debug_Outstanding();
    std::string printed;
    // A rotation skip of 1 reads rotations 0 and 2 and points 1 and 3 at the same blocks. Two
    // frames with two blocks each make the 4 image blocks counted below.
    SPRITE* s = load(path, &printed, 0, 1);
    ASSERT_NE(s, nullptr);
    // record, row table, pointer block, hot spots and 4 image blocks
    EXPECT_EQ(Debug_Outstanding() - before, 8);
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(Sprite_FrameData(s, f, 1), Sprite_FrameData(s, f, 0));
        EXPECT_EQ(Sprite_FrameData(s, f, 3), Sprite_FrameData(s, f, 2));
        // Byte 8 of a block is its first colour: three rows take 6 bytes of row offsets, and two
        // code bytes come before the colour. Image (1, 2) is cell 1 * 4 + 2 = 6, so its colour is
        // 7. This tells a block read from the right place from one merely shared correctly.
        EXPECT_EQ(Sprite_FrameData(s, f, 2)[6 + 2], uint8_t(f * 4 + 2 + 1));  // first colour of image (f, 2)
    }
    int x, y;  // hot spots still come from the end of all the image data
    // Hot spots aren't thinned out with the images: rotation 3 keeps its own entry, (0, 19, 4),
    // although its image is that of rotation 2. Finding it also needs the skipped blocks to be
    // stepped over in the file.
    EXPECT_EQ(Sprite_Hotspot(s, 0, 1, 3, &x, &y), 4);
    EXPECT_EQ(y, 16 + 3);
    Sprite_Free(s);
    EXPECT_EQ(Debug_Outstanding(), before);
}

TEST_F(SpriteTest, FrameSkipSharesWholeRows) {
    const std::string path = write_fixture("frames.spr", fixture_layout(5, 2, 5, 3, 1));
    std::string printed;
    // A frame skip of 2 reads frames 0 and 3; frames 1 and 2 share the row of 0, and frame 4
    // shares the row of 3. The last group is shorter than the others because five frames don't
    // divide by three.
    SPRITE* s = load(path, &printed, 2, 0);
    ASSERT_NE(s, nullptr);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(Sprite_FrameData(s, 1, r), Sprite_FrameData(s, 0, r));
        EXPECT_EQ(Sprite_FrameData(s, 2, r), Sprite_FrameData(s, 0, r));
        EXPECT_EQ(Sprite_FrameData(s, 4, r), Sprite_FrameData(s, 3, r));
        EXPECT_NE(Sprite_FrameData(s, 3, r), Sprite_FrameData(s, 0, r));
        // Frame 3 must hold its own picture and not the next one in the file after frame 0: cells
        // 6 and 7 have first colours 7 and 8.
        EXPECT_EQ(Sprite_FrameData(s, 3, r)[6 + 2], uint8_t(3 * 2 + r + 1));
    }
    int x, y;
    EXPECT_EQ(Sprite_Hotspot(s, 0, 4, 1, &x, &y), 5);
    EXPECT_EQ(y, 4 * 16 + 1);
}

TEST_F(SpriteTest, HotspotPartIsOptional) {
    SPRITE_FILE_LAYOUT none = fixture_layout(1, 2);
    SPRITE_FILE_LAYOUT zero = none;
    zero.write_hotspots = true;
    SPRITE_FILE_LAYOUT negative = zero;
    // A negative count is treated as no hot spots and isn't an error.
    negative.hsize = -3;
    std::vector<uint8_t> two_bytes = SpriteEncoder_BuildFile(none);
    // Half of a four-byte count. The file ends inside it, which is read as no hot-spot part, even
    // though the bytes present would spell 7.
    two_bytes.push_back(7);
    two_bytes.push_back(0);
    int i = 0;
    for (const auto& bytes :
         {SpriteEncoder_BuildFile(none), SpriteEncoder_BuildFile(zero), SpriteEncoder_BuildFile(negative), two_bytes}) {
        std::string printed;
        // Every variant gets a file name of its own. The earlier sprites are still loaded, and a
        // repeated name would return one of them without reading the new file.
        const std::string number = std::to_string(i++);
        SPRITE* s = load(write_fixture("h" + number + ".spr", bytes), &printed);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Sprite_Hotspots(s), 0);
        EXPECT_EQ(s->hotspots, nullptr);
    }
}

TEST_F(SpriteTest, LongNamesAreStoredCutAndNoLongerMatch) {
    std::string name(150, 'n');
    name += ".spr";
    std::string path = write_fixture("x.spr", fixture_layout(1, 1));
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    const std::string long_path = (dir / name).string();
    // The file name alone has 154 characters, more than the 143 a sprite's name keeps, so the path
    // is cut whatever the temporary directory is called.
    std::filesystem::rename(path, long_path);
    std::string printed;
    SPRITE* first = load(long_path, &printed);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::strlen(first->name), 143u);
    EXPECT_EQ(std::string(first->name), long_path.substr(0, 143));
    // The lookup compares the full path with the cut name of the first sprite, so it finds nothing
    // and the file is loaded again as a separate sprite with its own count.
    SPRITE* second = load(long_path, &printed);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->refcount, 1);
    EXPECT_EQ(second->refcount, 1);
}

TEST_F(SpriteTest, FreeAllLogsEverySpriteAndEmptiesTheList) {
    // Lines left in the log by an earlier run could otherwise be found by the searches below.
    std::remove("halvard.log");
    std::string printed;
    SPRITE* a = load(write_fixture("a.spr", fixture_layout(1, 1)), &printed);
    SPRITE* b = load(write_fixture("b.spr", fixture_layout(1, 1)), &printed);
    SPRITE* c = load(write_fixture("c.spr", fixture_layout(1, 1)), &printed);
    ASSERT_TRUE(a && b && c);
    load(b->name, &printed);  // b held twice
    // Sprite_Done frees the sprites, so the names have to be copied before the call.
    const std::string an = a->name, bn = b->name, cn = c->name;
    Sprite_Done();
    EXPECT_EQ(Sprite_ListHead(), nullptr);
    std::ifstream log("halvard.log");
    std::stringstream text;
    text << log.rdbuf();
    const std::string lines = text.str();
    // New sprites go to the head of the list, so they are freed in the order c, b, a. The number
    // in brackets is the reference count: b is logged with 2 and freed all the same.
    const size_t first = lines.find("Freeing sprite " + cn + "(1), next is " + bn);
    const size_t second = lines.find("Freeing sprite " + bn + "(2), next is " + an);
    const size_t third = lines.find("Freeing sprite " + an + "(1), next is LAST IN LIST");
    EXPECT_NE(first, std::string::npos) << lines;
    EXPECT_NE(second, std::string::npos) << lines;
    EXPECT_NE(third, std::string::npos) << lines;
    EXPECT_TRUE(first < second && second < third);
}

// ---------------------------------------------------------------------------
// Rejected files: message on standard output, null, nothing left behind

struct BadFile {
    const char* label;
    std::vector<uint8_t> bytes;
    std::string message;  // after "Error reading sprite file <path> : "
};

// Builds files that the loader refuses with a message and a null result. A file that makes an
// allocation fail, such as one with an empty block, can't be listed here: the tests load these in
// their own process, and the loader would end it. Those belong in AllocationFailuresEndTheProgram.
std::vector<BadFile> bad_files() {
    const SPRITE_FILE_LAYOUT good = fixture_layout(2, 2, 5, 3, 1);
    const std::vector<uint8_t> bytes = SpriteEncoder_BuildFile(good);
    std::vector<BadFile> cases;
    cases.push_back({"short magic", {'R', 'S'}, "not a rle sprite file"});
    std::vector<uint8_t> magic = bytes;
    magic[3] = 'X';
    cases.push_back({"wrong magic", magic, "not a rle sprite file"});
    std::vector<uint8_t> version = bytes;
    put32(version, 4, 0x101);
    cases.push_back({"version", version, "version 0101 not supported"});
    cases.push_back(
        {"short size table", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 24 + 6), "couldn't load size table"});
    // The first block follows the 24-byte header and the size table, which has two bytes for each
    // of the four cells.
    const size_t images = 24 + 8;
    // The size of one block stands for all four, since the fixture images differ in colour values
    // but not in their codes.
    const size_t image_size = good.images[0].size();
    // Two whole blocks and one byte of the third are kept. The third is cell 2, which in a grid of
    // two rotations is frame 1 rotation 0.
    cases.push_back({"short image", std::vector<uint8_t>(bytes.begin(), bytes.begin() + images + 2 * image_size + 1),
                     "couldn't load frame 1 rotation 0"});
    std::vector<uint8_t> grid = bytes;  // a size table of 32 MiB in a file of a few bytes: refused
    put32(grid, 8, 0x1000);             // before the grid's 128 MiB are allocated
    put32(grid, 12, 0x1000);
    cases.push_back({"large grid", grid, "couldn't load size table"});
    // Image (0, 1) made bad in several ways.
    const size_t cell = images + image_size;
    std::vector<uint8_t> offset = bytes;
    // Row offsets are two bytes each, lowest first, so byte 2 is the low half of the offset of row
    // 1. The block is far shorter than 256 bytes, so the high half can stay 0.
    offset[cell + 2] = uint8_t(image_size);  // row 1 starts at the end of the block
    cases.push_back({"row offset outside", offset, "bad image data in frame 0 rotation 1"});
    std::vector<uint8_t> run = bytes;
    run[cell + image_size - 1] = 0x05;  // the last row's end code becomes a run past the block
    cases.push_back({"run outside", run, "bad image data in frame 0 rotation 1"});
    std::vector<uint8_t> tall = bytes;
    // The height is the header field at offset 20. With image_size rows the offset table needs
    // twice image_size bytes, so already the first cell is refused.
    put32(tall, 20, int32_t(image_size));  // the offset table alone fills more than a block
    cases.push_back({"offset table outside", tall, "bad image data in frame 0 rotation 0"});
    // One cell: the largest count the file can hold is taken, one more is not.
    SPRITE_FILE_LAYOUT one = fixture_layout(1, 1, 5, 3, 1);
    // An entry takes 3 bytes, so size / 3 + 1 entries need more than the whole file: for 100
    // bytes, 34 entries need 102. Changing the count doesn't change the file's size, as the
    // encoder writes the count it is given beside the entries it is given.
    one.hsize = int32_t(SpriteEncoder_BuildFile(one).size() / 3 + 1);
    cases.push_back({"hot spot count", SpriteEncoder_BuildFile(one), "bad hot spot count"});
    return cases;
}

TEST_F(SpriteTest, RejectedFilesPrintTheReasonAndLeaveNoTrace) {
    std::string printed;
    // With another sprite in the list, a refused one that stayed linked would show as a new head
    // or as held's prev pointer.
    SPRITE* held = load(write_fixture("held.spr", fixture_layout(1, 1)), &printed);
    ASSERT_NE(held, nullptr);
    const int before = Debug_Outstanding();
    for (const BadFile& c : bad_files()) {
        SCOPED_TRACE(c.label);
        const std::string path = write_fixture(std::string(c.label) + ".spr", c.bytes);
        EXPECT_EQ(load(path, &printed), nullptr);
        EXPECT_EQ(printed, "Error reading sprite file " + path + " : " + c.message + "\n");
        EXPECT_EQ(Sprite_ListHead(), held);
        EXPECT_EQ(held->prev, nullptr);
        EXPECT_EQ(Debug_Outstanding(), before);
    }
    // The file handle is closed each time: as many can be opened as before.
    const std::string missing = (sprite_scratch_dir() / "missing.spr").string();
    EXPECT_EQ(load(missing, &printed), nullptr);
    EXPECT_EQ(printed, "Error opening sprite file " + missing + " : No such file or directory\n");
}

TEST_F(SpriteTest, BlockWhoseLastRunEndsPastTheRowIsAcceptedWhenTheVisiblePartFits) {
    // 4 pixels wide, one row: a plain run of 6 whose last 2 bytes are not in
    // the block. The drawers stop at column 4, so the block is whole.
    SPRITE_FILE_LAYOUT layout;
    layout.fsize = layout.rsize = 1;
    layout.xsize = 4;
    layout.ysize = 1;
    // The row offset 2 in two bytes, a code of 0, the run code 6 and four colours, 8 bytes in all.
    // Columns 0 to 3 find their colours in the block; colours 5 and 6 of the run lie beyond both
    // the row and the block.
    layout.images = {{2, 0, 0, 6, 1, 2, 3, 4}};
    std::string printed;
    EXPECT_NE(load(write_fixture("long.spr", layout), &printed), nullptr);
    EXPECT_EQ(printed, "");
}

TEST_F(SpriteTest, EncoderRefusesImagesTheSizeTableCannotCount) {
    SPRITE_FILE_LAYOUT layout = fixture_layout(1, 2);
    // Block sizes are stored in 16 bits. 0x10000 is the first that doesn't fit, and the encoder
    // answers with an empty file; 0xFFFF is the last that does.
    layout.images[1].assign(0x10000, 0);
    EXPECT_TRUE(SpriteEncoder_BuildFile(layout).empty());
    layout.images[1].resize(0xFFFF);
    // The 24-byte header, a size table of two 2-byte entries, then both blocks; no hot-spot part
    // is written.
    EXPECT_EQ(SpriteEncoder_BuildFile(layout).size(), 24 + 4 + layout.images[0].size() + 0xFFFF);
}

// ---------------------------------------------------------------------------
// Loading from memory, and the validator

struct GoodFile {
    const char* label;
    std::vector<uint8_t> bytes;
};

// Builds files that the loader takes, including two that look damaged but are allowed: a hot-spot
// table missing its last 3-byte entry, and a last run that is longer than its row.
std::vector<GoodFile> good_files() {
    const std::vector<uint8_t> hot = SpriteEncoder_BuildFile(fixture_layout(2, 2, 5, 3, 2));
    SPRITE_FILE_LAYOUT long_run;  // a last run past the row whose visible part fits
    long_run.fsize = long_run.rsize = 1;
    long_run.xsize = 4;
    long_run.ysize = 1;
    long_run.images = {{2, 0, 0, 6, 1, 2, 3, 4}};
    return {{"grid", SpriteEncoder_BuildFile(fixture_layout(3, 2, 5, 3, 2))},
            {"plain", SpriteEncoder_BuildFile(fixture_layout(1, 1))},
            {"hot spots cut short", std::vector<uint8_t>(hot.begin(), hot.end() - 3)},
            {"long run", SpriteEncoder_BuildFile(long_run)}};
}

// Every cell's block (its size from the file's size table) and every hot spot.
void expect_same_sprite(SPRITE* a, SPRITE* b, const std::vector<uint8_t>& bytes) {
    // The counts are asserted because the loops below index both sprites with those of a. A failed
    // assertion leaves this helper, not the calling test. Both sprites must have been loaded
    // without skips: a shared cell would be compared over the size of a block it doesn't point to.
    ASSERT_EQ(Sprite_Frames(a), Sprite_Frames(b));
    ASSERT_EQ(Sprite_Rotations(a), Sprite_Rotations(b));
    EXPECT_EQ(Sprite_Width(a), Sprite_Width(b));
    EXPECT_EQ(Sprite_Height(a), Sprite_Height(b));
    ASSERT_EQ(Sprite_Hotspots(a), Sprite_Hotspots(b));
    size_t k = 0;
    for (int f = 0; f < Sprite_Frames(a); ++f)
        for (int r = 0; r < Sprite_Rotations(a); ++r, ++k) {
            // Entry k of the size table is two bytes, lowest first, starting at offset 24 + 2 * k.
            const size_t size = bytes[24 + 2 * k] | size_t(bytes[25 + 2 * k]) << 8;
            EXPECT_EQ(std::memcmp(Sprite_FrameData(a, f, r), Sprite_FrameData(b, f, r), size), 0) << f << "," << r;
            for (int h = 0; h < Sprite_Hotspots(a); ++h) {
                int ax, ay, bx, by;
                EXPECT_EQ(Sprite_Hotspot(a, h, f, r, &ax, &ay), Sprite_Hotspot(b, h, f, r, &bx, &by));
                EXPECT_EQ(ax, bx);
                EXPECT_EQ(ay, by);
            }
        }
}

TEST_F(SpriteTest, MemoryEntryLoadsAndRefusesAsThePathEntry) {
    for (const GoodFile& c : good_files()) {
        SCOPED_TRACE(c.label);
        std::string by_path, by_memory;
        SPRITE* a = load(write_fixture("good.spr", c.bytes), &by_path);
        // The name has to differ from that of the path load. With the same name the loader would
        // hand back a, and the comparison would set a sprite against itself.
        SPRITE* b = load_memory(std::string(c.label) + ".spr", c.bytes, &by_memory);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(by_memory, "");
        EXPECT_EQ(Sprite_ListHead(), b);
        expect_same_sprite(a, b, c.bytes);
        // good.spr is written again with other bytes in the next round, and a sprite still loaded
        // under that name would be returned in place of the new file.
        Sprite_FreeAll();
    }
    const int before = Debug_Outstanding();
    for (const BadFile& c : bad_files()) {
        SCOPED_TRACE(c.label);
        const std::string path = write_fixture(std::string(c.label) + ".spr", c.bytes);
        std::string by_path, by_memory;
        EXPECT_EQ(load(path, &by_path), nullptr);
        // Here both loads can use the same name, because a refused file leaves no sprite to be
        // found. It is also needed, since the message contains the name and the two texts are
        // compared.
        EXPECT_EQ(load_memory(path, c.bytes, &by_memory), nullptr);
        EXPECT_EQ(by_memory, by_path);
        EXPECT_EQ(Debug_Outstanding(), before);
    }
}

TEST_F(SpriteTest, MemoryEntrySharesByNameWithoutReadingTheBytes) {
    const std::string path = write_fixture("Shared.spr", fixture_layout(2, 1));
    std::string printed;
    SPRITE* first = load(path, &printed);
    ASSERT_NE(first, nullptr);
    std::string upper = path;
    upper.replace(upper.size() - 10, 10, "SHARED.SPR");
    // No bytes at all would be refused as not being a sprite file, so getting the first sprite
    // back without a message shows that the name is looked up first.
    EXPECT_EQ(load_memory(upper, {}, &printed), first);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(first->refcount, 2);
    SPRITE* in_memory = load_memory("memory.spr", SpriteEncoder_BuildFile(fixture_layout(1, 1)), &printed);
    ASSERT_NE(in_memory, nullptr);
    // No file of this name was written; the path entry finds the sprite that came from memory.
    EXPECT_EQ(load("MEMORY.SPR", &printed), in_memory);
    EXPECT_EQ(in_memory->refcount, 2);
}

TEST_F(SpriteTest, FileOverTheSizeBoundIsRefusedBeforeItIsRead) {
    const std::string path = (sprite_scratch_dir() / "huge.spr").string();
    ASSERT_TRUE(SpriteEncoder_WriteBytes(path, SpriteEncoder_BuildFile(fixture_layout(1, 1))));
    // The start of the file is still a valid sprite, so its size is the one thing left to refuse
    // it for.
    std::filesystem::resize_file(path, SPRITE_MAX_FILE_SIZE + 1);  // sparse: nothing written
    std::string printed;
    EXPECT_EQ(load(path, &printed), nullptr);
    EXPECT_EQ(printed, "Error reading sprite file " + path + " : file too large\n");
    EXPECT_EQ(Sprite_ListHead(), nullptr);
}

TEST_F(SpriteTest, ValidatorGivesTheFirstFaultAndItsPlace) {
    const SPRITE_FILE_LAYOUT good = fixture_layout(2, 2, 5, 3, 1);
    const std::vector<uint8_t> bytes = SpriteEncoder_BuildFile(good);
    const long long size = static_cast<long long>(good.images[0].size());  // every block's size
    const long long cell1 = 24 + 8 + size;                                 // block of frame 0 rotation 1
    const std::string block = std::to_string(size) + "-byte block";
    std::vector<uint8_t> offset = bytes, run = bytes, empty = bytes, version = bytes, twice = bytes;
    offset[cell1 + 2] = uint8_t(size);
    run[cell1 + size - 1] = 0x05;
    // Bytes 26 and 27 are the size table entry of cell 1, frame 0 rotation 1.
    empty[26] = empty[27] = 0;  // and the later blocks are read one block early
    put32(version, 4, 0x101);
    twice[cell1 + 2] = uint8_t(size);  // row 1 of (0, 1), then a fault in (1, 0): the first is given
    twice[cell1 + size + 2] = uint8_t(size);
    const long long hot = 24 + 8 + 4 * size;  // the hot-spot count
    std::vector<uint8_t> count = bytes;
    // As many entries per cell as the file has bytes: with four cells of 3 bytes each, the table
    // would be twelve times the size of the file.
    put32(count, size_t(hot), int32_t(bytes.size()));
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int rotation_skip;
        // A field that doesn't apply to a fault is -1, as are all of them for a sound file. byte
        // counts from the start of the cell's block and file_offset from the start of the file, so
        // the bad row offset has byte 2 and file offset cell1 + 2.
        int kind, frame, rotation, row;
        long long byte, file_offset;
        std::string reason;
    };
    // The damaged run appears twice. With a rotation skip of 1 its cell, frame 0 rotation 1, isn't
    // used, so the same bytes count as sound.
    const Case cases[] = {
        {"magic",
         {'R', 'S', 'P'},
         0,
         SPRITE_NOT_SPRITE_FILE,
         -1,
         -1,
         -1,
         -1,
         0,
         "not a run-length sprite file (no \"RSPR\" header of 24 bytes)"},
        {"version", version, 0, SPRITE_BAD_VERSION, -1, -1, -1, -1, 4, "version 0101 not supported (file offset 4)"},
        {"header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), 0, SPRITE_FILE_TOO_SHORT, -1, -1, -1, -1,
         20, "the file ends inside the 24-byte header (20 bytes)"},
        {"size table", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30), 0, SPRITE_NO_SIZE_TABLE, -1, -1, -1, -1,
         24, "the size table of 2 x 2 cells does not fit in the file (30 bytes)"},
        {"empty block", empty, 0, SPRITE_UNALLOCATABLE, 0, 1, -1, -1, 26,
         "frame 0 rotation 1: the size table gives an empty block (size table entry at file offset 26)"},
        {"row offset", offset, 0, SPRITE_BAD_IMAGE_DATA, 0, 1, 1, 2, cell1 + 2,
         "frame 0 rotation 1 row 1: row offset " + std::to_string(size) + " lies outside the " + block},
        {"first of two", twice, 0, SPRITE_BAD_IMAGE_DATA, 0, 1, 1, 2, cell1 + 2,
         "frame 0 rotation 1 row 1: row offset " + std::to_string(size) + " lies outside the " + block},
        {"run", run, 0, SPRITE_BAD_IMAGE_DATA, 0, 1, 2, size - 1, cell1 + size - 1,
         "frame 0 rotation 1 row 2: a run of 5 colour bytes at byte " + std::to_string(size - 1) + " (file offset " +
             std::to_string(cell1 + size - 1) + ") reaches past the end of the " + block},
        {"run in a skipped rotation", run, 1, SPRITE_SOUND, -1, -1, -1, -1, -1, ""},
        {"block past the end", std::vector<uint8_t>(bytes.begin(), bytes.begin() + cell1 + 2), 0, SPRITE_BLOCK_PAST_END,
         0, 1, -1, -1, cell1,
         "frame 0 rotation 1: the " + block + " at file offset " + std::to_string(cell1) +
             " runs past the end of the file (" + std::to_string(cell1 + 2) + " bytes)"},
        {"hot-spot count", count, 0, SPRITE_BAD_HOTSPOT_COUNT, -1, -1, -1, -1, hot,
         "the hot-spot table of " + std::to_string(bytes.size()) + " entries per cell (count at file offset " +
             std::to_string(hot) + ") is larger than the file (" + std::to_string(bytes.size()) + " bytes)"},
        {"sound", bytes, 0, SPRITE_SOUND, -1, -1, -1, -1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SPRITE_FAULT fault;
        EXPECT_EQ(Sprite_Validate(c.bytes.data(), c.bytes.size(), 0, c.rotation_skip, &fault), c.kind);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.frame, c.frame);
        EXPECT_EQ(fault.rotation, c.rotation);
        EXPECT_EQ(fault.row, c.row);
        EXPECT_EQ(fault.byte, c.byte);
        EXPECT_EQ(fault.file_offset, c.file_offset);
        EXPECT_EQ(fault.reason, c.reason);
    }
}

// The validator and the loader agree, skips included: the loader takes a
// file exactly when the validator finds it sound.
TEST_F(SpriteTest, ValidatorAndLoaderAgree) {
    std::vector<std::vector<uint8_t>> files;
    // Files whose fault is an allocation must stay out of both lists: for those the loader ends
    // the program instead of returning null.
    for (const GoodFile& c : good_files()) files.push_back(c.bytes);
    for (const BadFile& c : bad_files()) files.push_back(c.bytes);
    for (size_t i = 0; i < files.size(); ++i)
        for (const auto& [frame_skip, rotation_skip] : {std::pair{0, 0}, {0, 1}, {1, 0}, {2, 1}}) {
            SCOPED_TRACE(::testing::Message() << "file " << i << ", skips " << frame_skip << "," << rotation_skip);
            SPRITE_FAULT fault;
            const bool sound =
                Sprite_Validate(files[i].data(), files[i].size(), frame_skip, rotation_skip, &fault) == SPRITE_SOUND;
            std::string printed;
            SPRITE* s = load_memory("agree.spr", files[i], &printed, frame_skip, rotation_skip);
            EXPECT_EQ(s != nullptr, sound) << fault.reason;
            EXPECT_EQ(printed.empty(), sound) << printed;
            // The name agree.spr is used for every load, so without this a later file would be
            // answered with the sprite of an earlier one.
            Sprite_FreeAll();
        }
}

// ---------------------------------------------------------------------------
// Ending the program

// Runs statement with standard output sent to standard error, where the
// death test sees it.
#define EXPECT_EXIT_PRINTING(statement, regex) \
    EXPECT_EXIT(                               \
        {                                      \
            dup2(2, 1);                        \
            statement;                         \
        },                                     \
        ::testing::ExitedWithCode(1), regex)

TEST_F(SpriteTest, AllocationFailuresEndTheProgram) {
    SPRITE_FILE_LAYOUT no_frames = fixture_layout(1, 1);
    no_frames.fsize = 0;
    SPRITE_FILE_LAYOUT no_rotations = fixture_layout(1, 1);
    no_rotations.rsize = 0;
    SPRITE_FILE_LAYOUT empty_image = fixture_layout(1, 2);
    empty_image.images[1].clear();
    SPRITE_FILE_LAYOUT negative_grid = fixture_layout(1, 1);  // a 1-cell size table, but fsize -1
    negative_grid.fsize = negative_grid.rsize = -1;
    SPRITE_FILE_LAYOUT huge_grid = fixture_layout(1, 1);  // a 32 GiB pointer block
    huge_grid.fsize = huge_grid.rsize = 0x10000;
    SPRITE_FILE_LAYOUT overflowing_grid = fixture_layout(1, 1);    // 8 x fsize x rsize does not fit 64 bits:
    overflowing_grid.fsize = overflowing_grid.rsize = 0x7FFFFFFF;  // the row table fails first
    struct Case {
        const char* label;
        SPRITE_FILE_LAYOUT layout;
        const char* bytes;
    };
    // The third member is a regular expression for the byte count asked for: 0x10000 * 0x10000 * 8
    // = 34359738368 for the pointer block, and 0x7FFFFFFF * 8 = 17179869176 for the row table
    // alone. The negative grid allows -4 or -8, one pointer of either size times -1.
    for (const Case& c : {Case{"fsize 0", no_frames, "0"}, Case{"rsize 0", no_rotations, "0"},
                          Case{"size 0", empty_image, "0"}, Case{"negative", negative_grid, "-[48]"},
                          Case{"grid", huge_grid, "34359738368"}, Case{"overflow", overflowing_grid, "17179869176"}}) {
        SCOPED_TRACE(c.label);
        const std::string path = write_fixture("alloc.spr", c.layout);
        const std::vector<uint8_t> bytes = SpriteEncoder_BuildFile(c.layout);
        SPRITE_FAULT fault;
        EXPECT_EQ(Sprite_Validate(bytes.data(), bytes.size(), 0, 0, &fault), SPRITE_UNALLOCATABLE);
        // MatchesRegex has to match the whole number, whereas the exit check below searches for
        // its pattern anywhere in the output.
        EXPECT_THAT(std::to_string(fault.value), ::testing::MatchesRegex(c.bytes));
        // The load runs in a child process, so the test itself goes on to the next case.
        EXPECT_EXIT_PRINTING(Sprite_Load(path.c_str(), 0, 0),
                             std::string("Error allocating ") + c.bytes + " bytes for sprite " + path);
    }
}

// A header that ends anywhere after the magic, in the version or in the four
// sizes, is reported as too short (a complete header with a zero count is
// still an allocation of 0 bytes, above).
TEST_F(SpriteTest, HeaderCutShortIsTooShort) {
    const std::vector<uint8_t> bytes = SpriteEncoder_BuildFile(fixture_layout(3, 2));
    // The version takes bytes 4 to 7 and the four sizes bytes 8 to 23. The cuts fall inside the
    // version, after it, after the first and second sizes, and inside the last one; 23 is a single
    // byte short of a header.
    for (long size : {6, 8, 12, 16, 22, 23}) {
        SCOPED_TRACE(size);
        const std::string cut = write_fixture("cut.spr", std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
        std::string printed;
        EXPECT_EQ(load(cut, &printed), nullptr);
        EXPECT_EQ(printed, "Error reading sprite file " + cut + " : file too short\n");
        EXPECT_EQ(Sprite_ListHead(), nullptr);
    }
}

// A hot-spot table larger than the whole file is refused before it is
// allocated, whatever the count (0x7FFFFFFF asks for 6 GiB here).
TEST_F(SpriteTest, HotSpotCountLargerThanTheFileIsRefused) {
    // At 3 bytes an entry, the first count asks for 1800000000 bytes, which fits a signed 32-bit
    // number; the second for 3221225472, which fits an unsigned one at most; the third for more
    // than 32 bits hold. A size worked out too narrowly could slip below the limit.
    for (int32_t count : {600000000, 0x40000000, 0x7FFFFFFF}) {
        SCOPED_TRACE(count);
        SPRITE_FILE_LAYOUT layout = fixture_layout(1, 1, 5, 3, 1);
        layout.hsize = count;
        const std::string path = write_fixture("hot.spr", layout);
        std::string printed;
        EXPECT_EQ(load(path, &printed), nullptr);
        EXPECT_EQ(printed, "Error reading sprite file " + path + " : bad hot spot count\n");
        EXPECT_EQ(Sprite_ListHead(), nullptr);
    }
}

TEST_F(SpriteTest, LargestHotSpotCountTheFileCanHoldIsTaken) {
    SPRITE_FILE_LAYOUT layout = fixture_layout(1, 1, 5, 3, 1);
    // The limit is the size of the whole file, not what is left after the images. The file here
    // still holds a single entry, so a table longer than its data is accepted, and the next test
    // shows what the absent bytes read as.
    layout.hsize = int32_t(SpriteEncoder_BuildFile(layout).size() / 3);
    std::string printed;
    SPRITE* s = load(write_fixture("most.spr", layout), &printed);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Sprite_Hotspots(s), layout.hsize);
}

TEST_F(SpriteTest, HotSpotTableCutShortReadsZeros) {
    const std::vector<uint8_t> bytes = SpriteEncoder_BuildFile(fixture_layout(2, 2, 5, 3, 2));
    std::string printed;
    SPRITE* whole = load(write_fixture("whole.spr", bytes), &printed);
    ASSERT_NE(whole, nullptr);
    // The last entry (hot spot 1, frame 1, rotation 1) loses its three bytes.
    SPRITE* cut = load(write_fixture("cut.spr", std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)), &printed);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(printed, "");
    ASSERT_EQ(Sprite_Hotspots(cut), 2);
    for (int h = 0; h < 2; ++h)
        for (int f = 0; f < 2; ++f)
            for (int r = 0; r < 2; ++r) {
                int wx, wy, cx, cy;
                const int winfront = Sprite_Hotspot(whole, h, f, r, &wx, &wy);
                const int cinfront = Sprite_Hotspot(cut, h, f, r, &cx, &cy);
                // Entries are ordered by hot spot, then frame, then rotation, so the last three
                // bytes belong to (1, 1, 1). The count is intact, so the entry still exists and
                // reads as 0, 0, 0; it doesn't fall back to the centre as a hot spot out of range
                // does.
                const bool lost = h == 1 && f == 1 && r == 1;
                EXPECT_EQ(cx, lost ? 0 : wx);
                EXPECT_EQ(cy, lost ? 0 : wy);
                EXPECT_EQ(cinfront, lost ? 0 : winfront);
            }
}

TEST_F(SpriteTest, AccessChecksEndTheProgramWithTheExpression) {
    std::string printed;
    SPRITE* s = load(write_fixture("s.spr", fixture_layout(2, 3)), &printed);
    ASSERT_NE(s, nullptr);
    int x, y;
    // The pattern holds the text of the checked expression and the source path, so renaming the
    // parameter or moving the function to another file breaks these tests. The line number is left
    // open.
    EXPECT_DEATH(Sprite_Free(nullptr), "Assertion failed: sprite, file lib/sprite/sprite.cpp, line [0-9]+");
    EXPECT_DEATH(Sprite_Width(nullptr), "Assertion failed: sprite, file lib/sprite/access.cpp, line [0-9]+");
    EXPECT_DEATH(Sprite_Check(nullptr), "Assertion failed: sprite, file lib/sprite/access.cpp");
    // The grid is 2 x 3, so frame 2 is the first past the end. The brackets of the expression are
    // escaped because the pattern is a regular expression.
    EXPECT_DEATH(Sprite_FrameData(s, 2, 0),
                 "Assertion failed: f>=0 && f < \\(\\(SPRITE\\*\\)sprite\\)->fsize, file lib/sprite/access.cpp");
    EXPECT_DEATH(Sprite_FrameData(s, 0, -1),
                 "Assertion failed: r>=0 && r < \\(\\(SPRITE\\*\\)sprite\\)->rsize, file lib/sprite/access.cpp");
    // This sprite needs a hot spot: with none, Sprite_Hotspot gives the centre without looking at
    // the frame and rotation, and the checks below would not be reached.
    SPRITE* h = load(write_fixture("h.spr", fixture_layout(2, 3, 5, 3, 1)), &printed);
    EXPECT_DEATH(Sprite_Hotspot(h, 0, -1, 0, &x, &y), "f>=0 && f < \\(\\(SPRITE\\*\\)sprite\\)->fsize");
    EXPECT_DEATH(Sprite_Hotspot(h, 0, 0, 3, &x, &y), "r>=0 && r < \\(\\(SPRITE\\*\\)sprite\\)->rsize");
}

}  // namespace
