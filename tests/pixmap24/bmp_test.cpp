// SPDX-License-Identifier: Zlib
// BMP files and the image records: the bytes written, round trips, the 12-byte
// header, every message, files the header lies about, failed writes, paste.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cutil/pixmap24/pixmap24.h"
#include "tests/graph/image_file_fixture.h"

namespace {

using namespace image_test;

// A 3 x 2 8-bit image, palette entry i = (i, 255 - i, i / 2).
struct Image8 {
    unsigned char pixels[6] = {1, 2, 3, 4, 5, 6};
    unsigned char palette[768];
    // The three channels of an entry follow different rules, so swapped channels show up: entry 7
    // is (7, 248, 3).
    Image8() {
        for (int i = 0; i < 256; ++i) {
            palette[3 * i] = static_cast<unsigned char>(i);
            palette[3 * i + 1] = static_cast<unsigned char>(255 - i);
            palette[3 * i + 2] = static_cast<unsigned char>(i / 2);
        }
    }
};

TEST(Bmp, EightBitThreeByTwoIsWrittenBottomUpWithPaddingAndReadBack) {
    const Image8 image;
    const std::string path = scratch("three-by-two.bmp");
    ASSERT_EQ(BMP_Save(path.c_str(), image.pixels, image.palette, 3, 2, 8), BMP_OK);
    const Bytes file = read_file(path);
    // 14 + 40 bytes of headers, 256 palette entries of 4 bytes, and two rows of 3 pixels padded to
    // 4: 54 + 1024 + 8.
    ASSERT_EQ(file.size(), 1086u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(get32(file, 2), 1086u);
    EXPECT_EQ(get32(file, 6), 0u);
    // The pixels start right after the palette: 54 + 1024.
    EXPECT_EQ(get32(file, 10), 1078u);
    EXPECT_EQ(get32(file, 14), 40u);
    EXPECT_EQ(get32(file, 18), 3u);
    EXPECT_EQ(get32(file, 22), 2u);
    EXPECT_EQ(get16(file, 26), 1u);
    EXPECT_EQ(get16(file, 28), 8u);
    EXPECT_EQ(get32(file, 30), 0u);
    EXPECT_EQ(get32(file, 34), 8u);
    // Resolution and colour counts, the rest of the 40-byte header, are left at zero.
    EXPECT_EQ(Bytes(file.begin() + 38, file.begin() + 54), Bytes(16, 0));
    // Entry 7: blue, green, red, 0.
    EXPECT_EQ(Bytes(file.begin() + 54 + 28, file.begin() + 54 + 32), (Bytes{3, 248, 7, 0}));
    // The bottom row (4, 5, 6) comes first, and each row ends in one zero byte of padding.
    EXPECT_EQ(Bytes(file.begin() + 1078, file.end()), (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));

    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0, depth = 0;
    // The loader allocates both buffers and the caller frees them. Pixels come back top row first
    // without padding, and the palette as 768 bytes of red, green, blue.
    ASSERT_EQ(BMP_Load(path.c_str(), &pixels, &palette, &width, &height, &depth), BMP_OK);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(Bytes(pixels, pixels + 6), Bytes(image.pixels, image.pixels + 6));
    EXPECT_EQ(Bytes(palette, palette + 768), Bytes(image.palette, image.palette + 768));
    std::free(pixels);
    std::free(palette);
}

TEST(Bmp, TwentyFourBitRowsAreBlueGreenRedAndNullsWriteZeros) {
    const unsigned char rgb[3 * 3 * 2] = {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33, 14, 24, 34, 15, 25, 35};
    const std::string path = scratch("rgb.bmp");
    ASSERT_EQ(BMP_Save(path.c_str(), rgb, nullptr, 3, 2, 24), BMP_OK);
    const Bytes file = read_file(path);
    // A row of three pixels takes 9 bytes and is padded to 12, twice.
    ASSERT_EQ(file.size(), 54u + 24u);
    EXPECT_EQ(get32(file, 2), 78u);
    EXPECT_EQ(get32(file, 10), 54u);
    EXPECT_EQ(get32(file, 34), 24u);
    // The first pixel of the bottom row is (13, 23, 33), stored in reverse as 33, 23, 13.
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 66), (Bytes{33, 23, 13, 34, 24, 14, 35, 25, 15, 0, 0, 0}));

    PIXMAP24 image;
    Pixmap24_Init(&image);
    ASSERT_EQ(Pixmap24_LoadBmp(&image, path.c_str()), 1);
    EXPECT_EQ(image.x_size, 3);
    EXPECT_EQ(image.y_size, 2);
    EXPECT_EQ(Bytes(image.data, image.data + 18), Bytes(rgb, rgb + 18));
    Pixmap24_Done(&image);
    // Done leaves an empty record, with a null pointer and a size of 0, not just freed memory.
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.x_size, 0);

    // No pixels and no palette: zeros throughout.
    ASSERT_EQ(BMP_Save(path.c_str(), nullptr, nullptr, 3, 2, 8), BMP_OK);
    const Bytes empty = read_file(path);
    // The 1024 palette bytes and the 8 bytes of padded rows.
    EXPECT_EQ(Bytes(empty.begin() + 54, empty.end()), Bytes(1024 + 8, 0));
}

// Rows whose bytes are already a multiple of 4 (4 pixels of 8 bits, 4 of 24
// bits) are stored without padding, bottom row first.
TEST(Bmp, RowsOfAMultipleOfFourBytesAreNotPadded) {
    const struct {
        int depth;
        Bytes pixels;  // top row first; 24-bit pixels red, green, blue
        Bytes stored;
    } cases[] = {
        {8, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
        {24,
         {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33, 14, 24, 34, 15, 25, 35, 16, 26, 36, 17, 27, 37},
         {34, 24, 14, 35, 25, 15, 36, 26, 16, 37, 27, 17, 30, 20, 10, 31, 21, 11, 32, 22, 12, 33, 23, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const std::string path = scratch("four-wide.bmp");
        ASSERT_EQ(BMP_Save(path.c_str(), c.pixels.data(), nullptr, 4, 2, c.depth), BMP_OK);
        const Bytes file = read_file(path);
        // Only the 8-bit file has a palette between the headers and the pixels.
        const size_t offset = c.depth == 8 ? 1078 : 54;
        ASSERT_EQ(file.size(), offset + c.stored.size());
        EXPECT_EQ(get32(file, 2), file.size());
        EXPECT_EQ(get32(file, 34), c.stored.size());
        EXPECT_EQ(Bytes(file.begin() + static_cast<long>(offset), file.end()), c.stored);

        unsigned char* pixels = nullptr;
        int width = 0, height = 0, depth = 0;
        // The palette output may be null for an 8-bit file too; its pixels are loaded all the
        // same.
        ASSERT_EQ(BMP_Load(path.c_str(), &pixels, nullptr, &width, &height, &depth), BMP_OK);
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(Bytes(pixels, pixels + c.pixels.size()), c.pixels);
        std::free(pixels);
    }
}

TEST(Bmp, CoreHeaderGivesSixteenBitSizes) {
    // 12-byte header: width 2, height 1, 8 bits; the palette of 3-byte entries starts at 26.
    Bytes file(26 + 768 + 4, 0);
    file[0] = 'B';
    file[1] = 'M';
    // The pixels follow 14 + 12 bytes of headers and 256 entries of 3 bytes; the row of two pixels
    // is padded to 4.
    put32(file, 10, 26 + 768);
    put32(file, 14, 12);
    // Width, height, planes and depth are 16-bit fields one after the other, where the 40-byte
    // header has 32-bit sizes.
    put16(file, 18, 2);
    put16(file, 20, 1);
    put16(file, 22, 1);
    put16(file, 24, 8);
    // Blue comes first in the file but last in the loaded palette, so this byte is expected at 3 *
    // 9 + 2.
    file[26 + 3 * 9] = 90;  // entry 9 blue
    file[26 + 768] = 9;
    file[26 + 769] = 8;
    const std::string path = scratch("core.bmp");
    write_file(path, file);
    PIXMAP image;
    Pixmap_Init(&image);
    ASSERT_EQ(Pixmap_LoadBmp(&image, path.c_str(), 1), 1);
    EXPECT_EQ(image.x_size, 2);
    EXPECT_EQ(image.y_size, 1);
    EXPECT_EQ(image.data[0], 9);
    EXPECT_EQ(image.data[1], 8);
    EXPECT_EQ(image.palette[3 * 9 + 2], 90);
    Pixmap_Done(&image);
    EXPECT_EQ(image.palette, nullptr);
}

// A 54-byte-header BMP of the given fields with room for its pixels.
Bytes bmp_header(int32_t width, int32_t height, unsigned depth, uint32_t compression, size_t pixel_bytes) {
    // Every depth but 8 gets no palette, so the pixels follow the headers directly.
    const size_t offset = depth == 8 ? 1078 : 54;
    Bytes file(offset + pixel_bytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<uint32_t>(file.size()));
    put32(file, 10, static_cast<uint32_t>(offset));
    put32(file, 14, 40);
    // Sizes are signed in the file: a test may pass a negative width, or a negative height for
    // rows stored top down.
    put32(file, 18, static_cast<uint32_t>(width));
    put32(file, 22, static_cast<uint32_t>(height));
    put16(file, 26, 1);
    put16(file, 28, depth);
    put32(file, 30, compression);
    return file;
}

// For loads that must fail. It returns what was printed and also checks that the record was left
// empty, so there is nothing to release; the loader's own result goes out through the pointer.
std::string load_messages(const std::string& path, bool eight_bit, int* result) {
    testing::internal::CaptureStderr();
    if (eight_bit) {
        PIXMAP image;
        Pixmap_Init(&image);
        *result = Pixmap_LoadBmp(&image, path.c_str(), 1);
        EXPECT_EQ(image.data, nullptr);
        EXPECT_EQ(image.palette, nullptr);
    } else {
        PIXMAP24 image;
        Pixmap24_Init(&image);
        *result = Pixmap24_LoadBmp(&image, path.c_str());
        EXPECT_EQ(image.data, nullptr);
    }
    return testing::internal::GetCapturedStderr();
}

TEST(Bmp, LoadFailuresGiveTheirResultAndMessage) {
    const std::string missing = scratch("missing.bmp");
    const std::string ba = scratch("ba.bmp");
    Bytes not_bmp = bmp_header(3, 2, 8, 0, 8);
    // Everything else in the file is valid, so the refusal can come only from the second signature
    // byte.
    not_bmp[1] = 'A';
    write_file(ba, not_bmp);
    const std::string rle = scratch("rle.bmp");
    write_file(rle, bmp_header(3, 2, 8, 1, 8));
    const std::string sixteen = scratch("sixteen.bmp");
    write_file(sixteen, bmp_header(3, 2, 16, 0, 16));
    const std::string rgb = scratch("deep.bmp");
    write_file(rgb, bmp_header(3, 2, 24, 0, 24));
    const std::string gray = scratch("gray.bmp");
    write_file(gray, bmp_header(3, 2, 8, 0, 8));

    const struct {
        std::string path;
        // What BMP_Load itself gives. It may be BMP_OK where the record still refuses the file: a
        // good 24-bit file is no use to the 8-bit record, and the other way round.
        int load_result;
        bool eight_bit;
        std::string message;
    } cases[] = {
        {missing, BMP_ERR_IO, true,
         "Pixmap_LoadBmp: Error loading bmpfile " + missing + " : " + std::strerror(ENOENT) + "\n"},
        {ba, BMP_ERR_FORMAT, true, "Pixmap_LoadBmp: Error loading bmpfile " + ba + " : file not in BMP format\n"},
        {ba, BMP_ERR_FORMAT, false, "Pixmap24_LoadBmp: Error loading bmpfile " + ba + " : file not in BMP format\n"},
        {rle, BMP_ERR_UNSUPPORTED, true,
         "Pixmap_LoadBmp: Error loading bmpfile " + rle + " : file not in supported BMP format\n"},
        {sixteen, BMP_ERR_UNSUPPORTED, false,
         "Pixmap24_LoadBmp: Error loading bmpfile " + sixteen + " : file not in supported BMP format\n"},
        {rgb, BMP_OK, true, "Pixmap_LoadBmp: Error loading bmpfile " + rgb + " : expected an 8bit BMP file\n"},
        {gray, BMP_OK, false, "Pixmap24_LoadBmp: Error loading bmpfile " + gray + " : expected a 24bit BMP file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        unsigned char* pixels = nullptr;
        int width, height, depth;
        EXPECT_EQ(BMP_Load(c.path.c_str(), &pixels, nullptr, &width, &height, &depth), c.load_result);
        // The two files of the wrong depth do load here and hand over a buffer; for the others the
        // pointer is null and free does nothing.
        std::free(pixels);
        // Starts at a value the loaders are not expected to give, so that the 0 checked below must
        // have been written.
        int result = -1;
        EXPECT_EQ(load_messages(c.path, c.eight_bit, &result), c.message);
        EXPECT_EQ(result, 0);
    }
}

// Files whose header promises what they do not hold, or sizes no image has:
// refused before anything is allocated (a huge request would stop the
// sanitizer build).
TEST(Bmp, FilesWithUnusableSizesOrShortDataAreRefused) {
    Bytes short_pixels = bmp_header(3, 2, 8, 0, 8);
    // The byte cut off is only the padding of the last stored row, and even that makes the file
    // too short.
    short_pixels.resize(short_pixels.size() - 1);
    Bytes short_palette = bmp_header(3, 2, 8, 0, 0);
    // The palette needs 1024 bytes and only 1000 are there.
    short_palette.resize(54 + 1000);
    Bytes far_offset = bmp_header(3, 2, 24, 0, 24);
    put32(far_offset, 10, 0xFFFFFF00u);
    Bytes short_header = bmp_header(3, 2, 8, 0, 8);
    // The file ends in the middle of the 54 bytes of headers.
    short_header.resize(40);
    const struct {
        const char* name;
        Bytes file;
        int result;
    } cases[] = {
        {"zero width", bmp_header(0, 2, 8, 0, 8), BMP_ERR_UNSUPPORTED},
        {"zero height", bmp_header(3, 0, 8, 0, 8), BMP_ERR_UNSUPPORTED},
        {"negative width", bmp_header(-3, 2, 8, 0, 8), BMP_ERR_UNSUPPORTED},
        {"huge 24-bit", bmp_header(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 24), BMP_ERR_UNSUPPORTED},
        {"large, short file", bmp_header(20000, 20000, 24, 0, 24), BMP_ERR_IO},
        {"short pixels", short_pixels, BMP_ERR_IO},
        {"short palette", short_palette, BMP_ERR_IO},
        {"pixel offset past the end", far_offset, BMP_ERR_IO},
        {"short header", short_header, BMP_ERR_IO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch("bad.bmp");
        write_file(path, c.file);
        static unsigned char stale;  // what the outputs held before
        // The outputs start out pointing at something that was not allocated. A failed load must
        // set them to null; left alone, they would look like buffers for the caller to free.
        unsigned char* pixels = &stale;
        unsigned char* palette = &stale;
        int width, height, depth;
        EXPECT_EQ(BMP_Load(path.c_str(), &pixels, &palette, &width, &height, &depth), c.result);
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(palette, nullptr);
    }
    // The short-data message carries the system's text for an I/O error.
    const std::string path = scratch("short.bmp");
    write_file(path, short_pixels);
    int result = -1;
    EXPECT_EQ(load_messages(path, true, &result),
              "Pixmap_LoadBmp: Error loading bmpfile " + path + " : " + std::strerror(EIO) + "\n");
}

// Everything one BMP load gives.
struct BmpLoad {
    int result = -1;
    int error = 0;  // errno after a BMP_ERR_IO
    int width = 0, height = 0, depth = 0;
    Bytes pixels, palette;
    // Compares every member, so a single expectation covers result, error, sizes and contents.
    bool operator==(const BmpLoad&) const = default;
};

// Takes over both buffers: copies what they hold into the returned value and frees them. Either
// may be null, because it was not asked for or because the load failed.
BmpLoad take(int result, unsigned char* pixels, unsigned char* palette, int width, int height, int depth) {
    // errno is read before anything else here, since the copies and the frees below could change
    // it.
    BmpLoad load{result, result == BMP_ERR_IO ? errno : 0, width, height, depth, {}, {}};
    // Whole bytes per pixel: 1 for 8 bits, 3 for 24.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(depth / 8);
    if (pixels) load.pixels.assign(pixels, pixels + bytes);
    if (palette) load.palette.assign(palette, palette + 768);
    std::free(pixels);
    std::free(palette);
    return load;
}

BmpLoad load_path(const std::string& path, bool want_pixels, bool want_palette) {
    unsigned char *pixels = nullptr, *palette = nullptr;
    int width = 0, height = 0, depth = 0;
    // A null argument tells the loader that this part is not wanted.
    const int result = BMP_Load(path.c_str(), want_pixels ? &pixels : nullptr, want_palette ? &palette : nullptr,
                                &width, &height, &depth);
    return take(result, pixels, palette, width, height, depth);
}

// The counterpart of load_path, with the same choice of outputs, so that the two results can be
// compared directly.
BmpLoad load_memory(const Bytes& file, bool want_pixels, bool want_palette) {
    unsigned char *pixels = nullptr, *palette = nullptr;
    int width = 0, height = 0, depth = 0;
    const int result = BMP_LoadFromMemory(file.data(), file.size(), want_pixels ? &pixels : nullptr,
                                          want_palette ? &palette : nullptr, &width, &height, &depth);
    return take(result, pixels, palette, width, height, depth);
}

// What a record prints when it loads the file at path, or (with file) those
// bytes from memory under the path's name; result gets its result.
std::string record_messages(const std::string& path, const Bytes* file, bool eight_bit, int* result) {
    // Unlike load_messages this also serves loads that succeed, so the record is released at the
    // end and nothing is assumed about its contents.
    testing::internal::CaptureStderr();
    if (eight_bit) {
        PIXMAP image;
        Pixmap_Init(&image);
        *result = file ? Pixmap_LoadBmpFromMemory(&image, file->data(), file->size(), path.c_str(), 1)
                       : Pixmap_LoadBmp(&image, path.c_str(), 1);
        Pixmap_Done(&image);
    } else {
        PIXMAP24 image;
        Pixmap24_Init(&image);
        *result = file ? Pixmap24_LoadBmpFromMemory(&image, file->data(), file->size(), path.c_str())
                       : Pixmap24_LoadBmp(&image, path.c_str());
        Pixmap24_Done(&image);
    }
    return testing::internal::GetCapturedStderr();
}

// Writes each file to disk and loads it both ways, from the path and from the bytes in memory. No
// expected values are listed: the two ways only have to agree, in success as in failure.
TEST(Bmp, MemoryEntriesGiveWhatThePathEntriesGive) {
    Bytes eight = bmp_header(3, 2, 8, 0, 8);
    // Palette and pixels get varied bytes, so that a shifted or swapped read changes the result.
    for (size_t i = 54; i < eight.size(); ++i) eight[i] = static_cast<unsigned char>(i * 7);
    // The negative height marks rows stored top down.
    Bytes top_down = bmp_header(3, -2, 24, 0, 24);
    for (size_t i = 54; i < top_down.size(); ++i) top_down[i] = static_cast<unsigned char>(i * 5);
    Bytes core(26 + 768 + 4, 0);
    core[0] = 'B';
    core[1] = 'M';
    put32(core, 10, 26 + 768);
    put32(core, 14, 12);
    put16(core, 18, 2);
    put16(core, 20, 1);
    put16(core, 24, 8);
    // Byte 5 of the palette is the red of entry 1: three bytes for entry 0, then blue, green, red.
    core[26 + 5] = 77;
    Bytes ba = eight;
    ba[1] = 'A';
    Bytes short_pixels = eight;
    short_pixels.pop_back();
    Bytes short_header = eight;
    short_header.resize(40);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"8-bit", eight},
        {"24-bit top-down", top_down},
        {"12-byte header", core},
        {"BA", ba},
        {"compressed", bmp_header(3, 2, 8, 1, 8)},
        {"16-bit", bmp_header(3, 2, 16, 0, 16)},
        {"short pixels", short_pixels},
        {"short header", short_header},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch(std::string(c.name) + ".bmp");
        write_file(path, c.file);
        // All four combinations of wanted outputs, so that leaving one out is compared as well.
        for (const bool want_pixels : {false, true})
            for (const bool want_palette : {false, true})
                EXPECT_EQ(load_memory(c.file, want_pixels, want_palette), load_path(path, want_pixels, want_palette));
        // Both records try every file, which also covers the message for a file of the wrong
        // depth.
        for (const bool eight_bit : {false, true}) {
            int path_result = -1, memory_result = -1;
            EXPECT_EQ(record_messages(path, &c.file, eight_bit, &memory_result),
                      record_messages(path, nullptr, eight_bit, &path_result));
            EXPECT_EQ(memory_result, path_result);
        }
    }
}

TEST(Bmp, AFileOverTheSizeBoundIsRefusedBeforeItIsRead) {
    const std::string path = scratch("huge.bmp");
    write_file(path, bmp_header(3, 2, 8, 0, 8));
    // Truncating upwards extends the file with a hole. Its header is still that of a good 3 x 2
    // image, so only the length, a little over 2 GiB, can cause the refusal.
    ASSERT_EQ(truncate(path.c_str(), (off_t{1} << 31) + 0x10000 + 1), 0);  // sparse: nothing to read
    EXPECT_EQ(load_path(path, true, true).error, EFBIG);
    int result = -1;
    EXPECT_EQ(load_messages(path, true, &result),
              "Pixmap_LoadBmp: Error loading bmpfile " + path + " : " + std::strerror(EFBIG) + "\n");
    // Removed at once, so that a file of this apparent size does not stay in the scratch
    // directory.
    std::remove(path.c_str());
}

TEST(Bmp, SaveFailuresGiveTheirResultAndMessage) {
    // The directory "nowhere" is not there, so the file cannot be created and the system's reason
    // is ENOENT.
    const std::string path = scratch("nowhere/x.bmp");
    PIXMAP image{nullptr, 3, 2, nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(Pixmap_SaveBmp(&image, path.c_str(), 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Pixmap_LoadBmp: Error saving bmpfile " + path + " : " + std::strerror(ENOENT) + "\n");

    const std::string unsupported = scratch("sixteen-out.bmp");
    EXPECT_EQ(BMP_Save(unsupported.c_str(), nullptr, nullptr, 3, 2, 16), BMP_ERR_UNSUPPORTED);
    EXPECT_EQ(BMP_Save(unsupported.c_str(), nullptr, nullptr, 0, 2, 8), BMP_ERR_UNSUPPORTED);
    // An unsupported depth or size is found before the file is opened, so no empty file is left
    // behind.
    EXPECT_FALSE(exists(unsupported));
    // An empty record has a width of 0 and is refused like any other image without pixels.
    PIXMAP24 empty{nullptr, 0, 0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(Pixmap24_SaveBmp(&empty, unsupported.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Pixmap24_LoadBmp: Error saving bmpfile " + unsupported + " : file not in supported BMP format\n");
}

// Runs body in a child whose files may not grow past limit bytes.
void with_file_size_limit(rlim_t limit, void (*body)()) {
    // The body runs in a child process, so the limit ends with that process and the test program
    // can go on writing. A wrong outcome is reported by an exit code other than 0.
    EXPECT_EXIT(
        {
            limit_file_size(limit);
            body();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(BmpDeathTest, AFailedWriteRemovesTheFile) {
    // One limit for each part of the 1086-byte file: 20 falls in the headers, 600 in the palette
    // (54 to 1077) and 1080 in the pixel rows (from 1078).
    for (rlim_t limit : {rlim_t{20}, rlim_t{600}, rlim_t{1080}}) {
        SCOPED_TRACE(limit);
        with_file_size_limit(limit, [] {
            // The body is passed as a plain function, so it can capture nothing and makes its own
            // image and path.
            const Image8 image;
            const std::string path = scratch("limited.bmp");
            // Both must hold: the save reports the I/O error, and the partly written file is gone.
            if (BMP_Save(path.c_str(), image.pixels, image.palette, 3, 2, 8) != BMP_ERR_IO || exists(path))
                std::exit(1);
        });
    }
}

// A device written through its name is not removed when the write fails
// (through a link here, so a fault removes only the link).
TEST(Bmp, AFailedWriteToADeviceLeavesIt) {
    struct stat device;
    // /dev/full fails each write for lack of space. Where the system has no such device the test
    // is skipped.
    if (stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode)) GTEST_SKIP() << "no /dev/full";
    const std::string link = scratch("full.bmp");
    // A link left by an earlier run would make symlink fail.
    std::remove(link.c_str());
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    const Image8 image;
    EXPECT_EQ(BMP_Save(link.c_str(), image.pixels, image.palette, 3, 2, 8), BMP_ERR_IO);
    struct stat status;
    // lstat looks at the link itself, not at the device it points to.
    EXPECT_EQ(lstat(link.c_str(), &status), 0);
}

TEST(Pixmap24, PasteAtNegativePositionGrowsTheImage) {
    // Taken from malloc because dest's buffer becomes the record's own: the paste may replace it
    // and Pixmap24_Done frees it, so old_data is not freed here. The source is only read, and
    // new_data stays with the test.
    auto* old_data = static_cast<unsigned char*>(std::malloc(12));
    auto* new_data = static_cast<unsigned char*>(std::malloc(12));
    for (int i = 0; i < 12; ++i) {
        old_data[i] = static_cast<unsigned char>(100 + i);
        new_data[i] = static_cast<unsigned char>(200 + i);
    }
    PIXMAP24 dest{old_data, 2, 2}, src{new_data, 2, 2};
    // The new image reaches one pixel up and left of the old one, so the old one moves to (1, 1)
    // and the result is 3 x 3. Where both lie, the new one wins.
    Pixmap24_Paste(&dest, &src, -1, -1);
    ASSERT_EQ(dest.x_size, 3);
    ASSERT_EQ(dest.y_size, 3);
    // Uses a fixed width of 3, so it is right only while the image is 3 wide. It looks up
    // dest.data afresh on each call, because a paste may change it.
    const auto pixel = [&](int x, int y) {
        const unsigned char* p = dest.data + 3 * (y * 3 + x);
        return Bytes(p, p + 3);
    };
    EXPECT_EQ(pixel(0, 0), (Bytes{200, 201, 202}));
    EXPECT_EQ(pixel(1, 1), (Bytes{209, 210, 211}));  // the new image over the old one's top-left
    // The old image's pixel (1, 0), bytes 103 to 105, moved by one in both directions.
    EXPECT_EQ(pixel(2, 1), (Bytes{103, 104, 105}));
    EXPECT_EQ(pixel(2, 2), (Bytes{109, 110, 111}));
    // The two corners that neither image covers are filled with zeros.
    EXPECT_EQ(pixel(2, 0), (Bytes{0, 0, 0}));
    EXPECT_EQ(pixel(0, 2), (Bytes{0, 0, 0}));

    // Inside the image nothing grows; past the right edge it does.
    Pixmap24_Paste(&dest, &src, 1, 1);
    EXPECT_EQ(dest.x_size, 3);
    EXPECT_EQ(pixel(2, 2), (Bytes{209, 210, 211}));
    // The right edge becomes 4 + 2 = 6 while the height stays 3. Rows are now 6 pixels long, so
    // the check below works out its own offset.
    Pixmap24_Paste(&dest, &src, 4, 0);
    EXPECT_EQ(dest.x_size, 6);
    EXPECT_EQ(dest.y_size, 3);
    const unsigned char* p = dest.data + 3 * (0 * 6 + 4);
    EXPECT_EQ(Bytes(p, p + 3), (Bytes{200, 201, 202}));
    Pixmap24_Done(&dest);
    std::free(new_data);

    // Into an empty record: the record becomes the source.
    PIXMAP24 empty;
    Pixmap24_Init(&empty);
    const unsigned char one[3] = {1, 2, 3};
    // The cast is needed only because the record's pointer is not const; a paste does not write to
    // its source.
    PIXMAP24 single{const_cast<unsigned char*>(one), 1, 1};
    Pixmap24_Paste(&empty, &single, 0, 0);
    EXPECT_EQ(empty.x_size, 1);
    EXPECT_EQ(Bytes(empty.data, empty.data + 3), (Bytes{1, 2, 3}));
    // The record must own a copy by now: Done frees its data, and the source's pixels are a local
    // array that cannot be freed.
    Pixmap24_Done(&empty);
}

}  // namespace
