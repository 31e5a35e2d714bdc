// SPDX-License-Identifier: Zlib
// The PNG codec: its writer's two kinds read back, every colour type, bit
// depth, filter and interlace decoded against the pixels they were made
// from, and the refusals of damaged, truncated and oversized input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/png/png.h"
#include "host/png/png_private.h"
#include "tests/host/png_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Checks the codec from both ends. Pictures built here go through the writer and back through the
// reader; files from the PNG fixture, which borrows only the signature, the deflate and the CRC
// from the codec, are decoded and compared with pixels that expected_pixels works out from the
// same samples. The refusals use small files with a single fault each, their CRC made again where
// a later check is to be reached, and must give the exact message. The random pictures have fixed
// seeds, so a failure comes back on the next run.
constexpr size_t kNoLimit = size_t{1} << 40;

bool has_chunk(const Bytes& png, const std::string& type) {
    return std::search(png.begin(), png.end(), type.begin(), type.end()) != png.end();
}

HOST_PNG_IMAGE decode(const Bytes& png, size_t max_pixels = kNoLimit) {
    HOST_PNG_IMAGE image;
    std::string error;
    EXPECT_TRUE(host_png_decode(png.data(), png.size(), max_pixels, &image, &error)) << error;
    return image;
}

HOST_PNG_IMAGE indexed_picture(int width, int height, int colours) {
    std::mt19937 random(7);
    HOST_PNG_IMAGE image;
    image.width = width;
    image.height = height;
    image.indexed = true;
    for (int i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<uint8_t>(random() % colours));
    // Each entry differs by its green, 255 - c, while red and blue wrap: entry 100 is (44, 155,
    // 188). A misplaced entry therefore shows.
    for (int c = 0; c < colours; ++c)
        image.palette.push_back({uint8_t(c * 3), uint8_t(255 - c), uint8_t(c * 7), uint8_t(255)});
    return image;
}

void expect_same(const HOST_PNG_IMAGE& got, const HOST_PNG_IMAGE& want) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.indexed, want.indexed);
    EXPECT_EQ(got.pixels, want.pixels);
    ASSERT_EQ(got.palette.size(), want.palette.size());
    for (size_t i = 0; i < want.palette.size(); ++i) {
        const HOST_PNG_COLOUR &g = got.palette[i], &w = want.palette[i];
        EXPECT_TRUE(g.r == w.r && g.g == w.g && g.b == w.b && g.a == w.a) << "entry " << i;
    }
}

// The build's deflate (zlib's natively) and stb's, the browser build's.
struct Deflater {
    const char* name;
    png_private::Deflate deflate;
};
const Deflater kDeflaters[] = {{"the build's deflate", png_private::deflate},
                               {"stb's deflate", png_private::stb_deflate}};

TEST(PngCodec, IndexedPicturesRoundTripWithTrnsOnlyWhenAnEntryIsNotOpaque) {
    for (const Deflater& d : kDeflaters)
        for (bool transparent : {false, true}) {
            SCOPED_TRACE(std::string(d.name) + (transparent ? ", with tRNS" : ", opaque"));
            HOST_PNG_IMAGE image = indexed_picture(37, 23, 200);
            // The last entry that is not opaque is 9, so tRNS may stop there; the entries after it
            // must still read back as 255.
            if (transparent) image.palette[9].a = 0, image.palette[4].a = 128;
            Bytes png;
            std::string error;
            ASSERT_TRUE(png_private::encode(image, d.deflate, &png, &error)) << error;
            EXPECT_EQ(has_chunk(png, "tRNS"), transparent);
            expect_same(decode(png), image);
        }
}

TEST(PngCodec, RgbaPicturesRoundTripThroughEveryFilter) {
    std::mt19937 random(3);
    HOST_PNG_IMAGE image;
    image.width = 61;
    image.height = 40;
    // Noise, gradients and flat rows, so that every filter wins somewhere.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 4; ++c)
                image.pixels.push_back(static_cast<uint8_t>(y % 4 == 0   ? random()
                                                            : y % 4 == 1 ? x * 4 + c
                                                                         : y * 3 + x * c));
    for (const Deflater& d : kDeflaters) {
        SCOPED_TRACE(d.name);
        Bytes png;
        std::string error;
        ASSERT_TRUE(png_private::encode(image, d.deflate, &png, &error)) << error;
        expect_same(decode(png), image);
    }
    Bytes png, by_entry;
    std::string error;
    ASSERT_TRUE(host_png_encode(image, &by_entry, &error)) << error;
    ASSERT_TRUE(png_private::encode(image, png_private::deflate, &png, &error)) << error;
    EXPECT_EQ(by_entry, png) << "host_png_encode is the build's deflate";
}

TEST(PngCodec, WriterRefusesPicturesItCannotWrite) {
    HOST_PNG_IMAGE no_palette = indexed_picture(4, 4, 2), short_pixels = indexed_picture(4, 4, 2), empty;
    no_palette.palette.clear();
    short_pixels.pixels.pop_back();
    for (const HOST_PNG_IMAGE* image : {&no_palette, &short_pixels, &empty}) {
        Bytes png;
        std::string error;
        EXPECT_FALSE(host_png_encode(*image, &png, &error));
        EXPECT_FALSE(error.empty());
    }
}

// A picture of random samples of the kind, with a palette for indexed ones
// and a colour key (the first pixel's colour) for grey and RGB ones.
PNG_FIXTURE random_fixture(int colour_type, int depth, bool interlaced, int width, int height) {
    std::mt19937 random(static_cast<unsigned>(colour_type * 100 + depth * 2 + interlaced));
    PNG_FIXTURE f;
    f.width = width;
    f.height = height;
    f.bit_depth = depth;
    f.colour_type = colour_type;
    f.interlaced = interlaced;
    const int channels = png_fixture_channels(colour_type);
    const uint32_t top = (1u << depth) - 1;
    // Depths 1, 2 and 4 get a full palette of 2, 4 or 16 entries; depth 8 gets 20, which leaves
    // the indices from 20 up without a colour.
    const int entries = std::min(1 << depth, 20);
    for (int i = 0; i < width * height * channels; ++i)
        f.samples.push_back(
            static_cast<uint16_t>(colour_type == HOST_PNG_INDEXED ? random() % entries : random() & top));
    // Gives the first two rows the first pixel's colour. Random 16-bit samples would hardly ever
    // repeat it, and the key would then be tried on one pixel only.
    for (int i = 0; i < width * std::min(height, 2) * channels; ++i)
        f.samples[i] = f.samples[i % channels];  // key matches
    if (colour_type == HOST_PNG_INDEXED) {
        for (int i = 0; i < 3 * entries; ++i) f.plte.push_back(static_cast<uint8_t>(random()));
        // Entries past the third have no alpha of their own and count as opaque. At depth 1 the
        // palette has two entries, so the list is cut to {0, 77}.
        f.trns = {0, 77, 255};
        f.trns.resize(std::min<size_t>(f.trns.size(), entries));
    }
    // The key takes two bytes a channel, high byte first, at every depth: a 1-bit sample of 1
    // becomes {0, 1}. PNG forbids tRNS for the kinds with an alpha channel.
    if (colour_type == HOST_PNG_GREY || colour_type == HOST_PNG_RGB)
        for (int c = 0; c < channels; ++c)
            f.trns.insert(f.trns.end(), {uint8_t(f.samples[c] >> 8), uint8_t(f.samples[c])});
    return f;
}

// Scales a sample to 0..255. Below 16 bits the division is exact, as 1, 3, 15 and 255 all divide
// 255: the 2-bit sample 2 gives 2 * 255 / 3 = 170. A 16-bit sample keeps its high byte without
// rounding, so 0x12FF gives 0x12.
uint8_t eight_bits(uint32_t s, int depth) {
    return depth == 16 ? uint8_t(s >> 8) : uint8_t(s * 255 / ((1u << depth) - 1));
}

// What the reader should give for f: indices, or RGBA.
Bytes expected_pixels(const PNG_FIXTURE& f) {
    const int channels = png_fixture_channels(f.colour_type);
    // The reader leaves indices as they are, one byte a pixel even when the file packs eight to a
    // byte.
    if (f.colour_type == HOST_PNG_INDEXED) return Bytes(f.samples.begin(), f.samples.end());
    Bytes out;
    for (size_t p = 0; p < f.samples.size() / channels; ++p) {
        const uint16_t* s = &f.samples[p * channels];
        const bool colour = f.colour_type == HOST_PNG_RGB || f.colour_type == HOST_PNG_RGBA;
        const bool alpha = f.colour_type == HOST_PNG_GREY_ALPHA || f.colour_type == HOST_PNG_RGBA;
        // An empty trns makes this false at once, and the && below then keeps it from being
        // indexed.
        bool keyed = !f.trns.empty();
        // Compares the raw samples, before scaling: the 16-bit greys 0x1200 and 0x1201 both become
        // 0x12, but only the one equal to the key is transparent.
        for (int c = 0; c < (colour ? 3 : 1); ++c) keyed = keyed && s[c] == (f.trns[2 * c] << 8 | f.trns[2 * c + 1]);
        for (int c = 0; c < 3; ++c) out.push_back(eight_bits(s[colour ? c : 0], f.bit_depth));
        out.push_back(alpha ? eight_bits(s[channels - 1], f.bit_depth) : keyed ? 0 : 255);
    }
    return out;
}

struct Kind {
    int colour_type;
    std::vector<int> depths;
};

TEST(PngCodec, EveryColourTypeDepthAndInterlaceDecodesToItsPixels) {
    // The depths PNG allows for each colour type, 15 pairs; with two interlace settings and two
    // sizes that makes 60 files. The fixture's filter stays at -1, so the rows of a pass take
    // filters 0 to 4 in turn.
    const Kind kinds[] = {{HOST_PNG_GREY, {1, 2, 4, 8, 16}},
                          {HOST_PNG_RGB, {8, 16}},
                          {HOST_PNG_INDEXED, {1, 2, 4, 8}},
                          {HOST_PNG_GREY_ALPHA, {8, 16}},
                          {HOST_PNG_RGBA, {8, 16}}};
    // 13 x 11 fills every Adam7 pass unevenly; 3 x 2 leaves some empty.
    const std::pair<int, int> sizes[] = {{13, 11}, {3, 2}};
    for (const Kind& kind : kinds)
        for (int depth : kind.depths)
            for (bool interlaced : {false, true})
                for (auto [width, height] : sizes) {
                    SCOPED_TRACE("colour type " + std::to_string(kind.colour_type) + ", " + std::to_string(depth) +
                                 " bits, " + (interlaced ? "interlaced, " : "") + std::to_string(width) + "x" +
                                 std::to_string(height));
                    const PNG_FIXTURE f = random_fixture(kind.colour_type, depth, interlaced, width, height);
                    const HOST_PNG_IMAGE image = decode(png_fixture_encode(f));
                    EXPECT_EQ(image.width, width);
                    EXPECT_EQ(image.height, height);
                    EXPECT_EQ(image.indexed, kind.colour_type == HOST_PNG_INDEXED);
                    EXPECT_EQ(image.pixels, expected_pixels(f));
                    if (!image.indexed) continue;
                    ASSERT_EQ(image.palette.size(), f.plte.size() / 3);
                    for (size_t e = 0; e < image.palette.size(); ++e) {
                        const HOST_PNG_COLOUR& c = image.palette[e];
                        EXPECT_TRUE(c.r == f.plte[3 * e] && c.g == f.plte[3 * e + 1] && c.b == f.plte[3 * e + 2]);
                        EXPECT_EQ(c.a, e < f.trns.size() ? f.trns[e] : 255) << "entry " << e;
                    }
                }
}

// A small good file, which the cases below damage.
PNG_FIXTURE small_indexed() { return random_fixture(HOST_PNG_INDEXED, 8, false, 6, 5); }

Bytes with_byte(Bytes png, size_t at, uint8_t value) {
    png[at] = value;
    return png;
}

// The file with a chunk of type and data added before IEND.
Bytes with_chunk_before_end(Bytes png, const char* type, const Bytes& data) {
    // IEND has no data, so it is the last 12 bytes: length, type and CRC, four each. put_chunk
    // gives the new chunk a right CRC, which leaves its type as the only thing to object to.
    Bytes tail(png.end() - 12, png.end());
    png.resize(png.size() - 12);
    png_fixture_detail::put_chunk(png, type, data);
    png.insert(png.end(), tail.begin(), tail.end());
    return png;
}

TEST(PngCodec, DamagedTruncatedAndOversizedInputIsRefusedWithItsReason) {
    const Bytes good = png_fixture_encode(small_indexed());
    PNG_FIXTURE bad_filter = small_indexed(), no_palette = small_indexed(), big_index = small_indexed();
    bad_filter.filter = 5;
    no_palette.plte.clear();
    no_palette.trns.clear();
    // The palette has 20 entries, so 25 fits in 8 bits but has no colour.
    big_index.samples[7] = 25;
    PNG_FIXTURE bad_depth = small_indexed();
    // PNG allows indexed pictures at most 8 bits.
    bad_depth.bit_depth = 16;
    bad_depth.plte.clear();
    bad_depth.trns.clear();
    // The header says a million pixels; the stream holds 2 x 1.
    Bytes huge = png_fixture_encode(random_fixture(HOST_PNG_GREY, 8, false, 2, 1));
    // The width starts at byte 16, after the 8-byte signature, the length and the type. This turns
    // 2 into 0x00100002, or 1048578. The CRC covers the type and the 13 data bytes from byte 12,
    // and so is stored at 12 + 4 + 13 = 29.
    huge[16 + 1] = 0x10;
    const uint32_t header_crc = png_private::crc32(&huge[12], 4 + 13);
    for (int i = 0; i < 4; ++i) huge[29 + i] = uint8_t(header_crc >> (24 - 8 * i));
    PNG_FIXTURE key_size = random_fixture(HOST_PNG_RGB, 8, false, 4, 4);
    // An RGB key is three channels of two bytes; five bytes cannot be one.
    key_size.trns.pop_back();
    Bytes garbage_stream = good;
    // Points at the type's letters: the length is the four bytes before, the data starts at idat +
    // 4, and idat + 6 is the first byte after the two-byte zlib header.
    const size_t idat = static_cast<size_t>(std::search(good.begin(), good.end(), "IDAT", "IDAT" + 4) - good.begin());
    garbage_stream[idat + 6] ^= 0x55;  // inside the compressed data; the CRC made again below
    const uint32_t length =
        uint32_t(good[idat - 4]) << 24 | good[idat - 3] << 16 | good[idat - 2] << 8 | good[idat - 1];
    // With a right CRC the damage gets past the chunk check and has to be found while inflating.
    const uint32_t crc = png_private::crc32(&garbage_stream[idat], 4 + length);
    for (int i = 0; i < 4; ++i) garbage_stream[idat + 4 + length + i] = uint8_t(crc >> (24 - 8 * i));
    struct Case {
        const char* what;
        Bytes png;
        size_t max_pixels;
        const char* message;
    };
    // The messages also pin the order of the checks: byte 20 is the top of the height, yet a bit
    // flipped there must be reported as a wrong CRC. The truncated file loses IEND, the IDAT CRC
    // and four data bytes; the one without IEND still has its whole image and is refused all the
    // same.
    const Case cases[] = {
        {"bad signature", with_byte(good, 1, 'Q'), kNoLimit, "not a PNG file"},
        {"empty", {}, kNoLimit, "not a PNG file"},
        {"CRC", with_byte(good, idat + 5, good[idat + 5] ^ 1), kNoLimit,
         "chunk IDAT is damaged (its CRC does not match)"},
        {"header CRC", with_byte(good, 20, good[20] ^ 1), kNoLimit, "chunk IHDR is damaged (its CRC does not match)"},
        {"truncated", Bytes(good.begin(), good.end() - 20), kNoLimit, "file ends inside the image"},
        {"no IEND", Bytes(good.begin(), good.end() - 12), kNoLimit, "file ends inside the image"},
        {"over the bound", good, 29, "a 6x5 PNG is over the limit of 29 pixels"},
        {"bad filter", png_fixture_encode(bad_filter), kNoLimit, "a bad filter type 5"},
        {"no palette", png_fixture_encode(no_palette), kNoLimit, "an indexed PNG without a palette"},
        {"index beyond the palette", png_fixture_encode(big_index), kNoLimit, "a pixel index beyond the palette"},
        {"bad depth", png_fixture_encode(bad_depth), kNoLimit, "a bad IHDR chunk"},
        {"bad colour key", png_fixture_encode(key_size), kNoLimit, "a bad tRNS chunk"},
        {"damaged stream", garbage_stream, kNoLimit, "the image data is damaged"},
        {"a stream too short for the picture", huge, kNoLimit, "the image data is too short for the picture"},
        {"unknown critical chunk", with_chunk_before_end(good, "QUUX", {1, 2}), kNoLimit,
         "an unknown critical chunk QUUX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HOST_PNG_IMAGE image;
        std::string error;
        EXPECT_FALSE(host_png_decode(c.png.data(), c.png.size(), c.max_pixels, &image, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(image.pixels.empty());
    }
    HOST_PNG_IMAGE image;
    std::string error;
    EXPECT_TRUE(host_png_decode(good.data(), good.size(), 30, &image, &error)) << "exactly at the bound: " << error;
    // A small first letter marks a chunk as ancillary, a capital as critical. The size grows by
    // 13: 12 bytes of framing and one of data. The temporary vector lives until the call returns,
    // so its data() stays valid.
    EXPECT_TRUE(host_png_decode(with_chunk_before_end(good, "quUx", {1}).data(), good.size() + 13, 30, &image, &error))
        << "an unknown ancillary chunk is skipped: " << error;
}

TEST(PngCodec, PathEntryRefusesNonRegularAndOversizedFilesBeforeReading) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("png_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const Bytes good = png_fixture_encode(small_indexed());
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before it is read.
    std::ofstream((dir / "good.png").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
    std::ofstream((dir / "big.png").string(), std::ios::binary).close();
    // 1048576 + 480 + 1 = 1049057, the size the message must give. The added bytes read as zeros,
    // so a reader that looked at the contents first would complain of the signature instead.
    fs::resize_file(dir / "big.png", (size_t{1} << 20) + 16 * 30 + 1);
    HOST_PNG_IMAGE image;
    std::string error;
    EXPECT_TRUE(host_png_read_file((dir / "good.png").c_str(), 30, &image, &error)) << error;
    EXPECT_FALSE(host_png_read_file(dir.c_str(), 30, &image, &error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(host_png_read_file((dir / "big.png").c_str(), 30, &image, &error));
    EXPECT_EQ(error, "a file of 1049057 bytes is too large for a PNG");
    EXPECT_FALSE(host_png_read_file((dir / "missing.png").c_str(), 30, &image, &error));
    EXPECT_EQ(error, "No such file or directory");
    // Reached even after a failed check, as no ASSERT above can leave the test early.
    fs::remove_all(dir);
}

}  // namespace

TEST(PngCodec, InflateGivesExactlyTheExpectedBytesOrRefuses) {
    Bytes data(3000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * i / 7);
    const Bytes stream = png_private::deflate(data.data(), data.size());
    Bytes damaged = stream;
    damaged[damaged.size() - 1] ^= 1;  // the Adler-32 sum
    const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
    // The expected size is exact, not an upper limit: 3000 inflates, while 2999 and 3001 are both
    // refused.
    const struct Case {
        const char* name;
        Bytes stream;
        size_t expected;
        bool inflates;
    } kCases[] = {
        {"the whole stream", stream, data.size(), true},
        {"a stream that ends early", stream, data.size() + 1, false},
        {"a stream that gives more", stream, data.size() - 1, false},
        {"a wrong checksum", damaged, data.size(), false},
        {"a cut stream", cut, data.size(), false},
        {"no zlib header", Bytes(16, 0xFF), data.size(), false},
        {"more than the coder takes", stream, png_private::kMaxStream + 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so the check below shows that success replaces the old bytes and a
        // refusal clears them.
        Bytes out = {1, 2, 3};
        std::string error;
        EXPECT_EQ(host_png_inflate(c.stream.data(), c.stream.size(), c.expected, &out, &error), c.inflates);
        EXPECT_EQ(out, c.inflates ? data : Bytes{});
        EXPECT_EQ(error.empty(), c.inflates) << error;
    }
}
