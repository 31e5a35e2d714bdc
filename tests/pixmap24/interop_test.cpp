// SPDX-License-Identifier: Zlib
// Interoperability: BMP and PCX files written here are decoded by netpbm
// (bmptopnm, pcxtoppm) and identified by ImageMagick (identify) with the
// same size, pixels and palette; files written by netpbm (ppmtobmp,
// ppmtopcx) load here with the same colours; BMP files of every header kind,
// written here field by field, load with the colours ImageMagick (convert)
// decodes. The tools are required: a missing tool fails the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cutil/pixmap24/pixmap24.h"
#include "lib/graph/graph.h"
#include "tests/graph/image_file_fixture.h"

namespace {

using namespace image_test;

// The even width is used for PCX only, where the number of bytes per line may depend on whether
// the width is odd.
constexpr int kWidth = 38;
constexpr int kOddWidth = 37;  // odd: BMP rows need padding
constexpr int kHeight = 13;

// Output of a shell command; the test fails when it does not succeed.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        // ADD_FAILURE and not an ASSERT, because those return without a value and this function
        // returns a string.
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose gives the shell's exit status. A non-zero one marks the test as failed, but the
    // output read so far is still returned.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

// An ASSERT leaves only this function: the calling test is marked as failed but goes on.
void require_tools() {
    for (const char* tool : {"bmptopnm", "pcxtoppm", "ppmtobmp", "ppmtopcx", "identify", "convert"})
        ASSERT_EQ(std::system((std::string("command -v ") + tool + " >/dev/null").c_str()), 0)
            << tool << " is not installed (packages netpbm and imagemagick)";
}

struct Rgb {
    int width = 0, height = 0;
    Bytes pixels;  // red, green, blue per pixel
};

// A binary PPM (P6) or PGM (P5) of maximum value 255 as RGB.
Rgb parse_pnm(const std::string& text) {
    std::istringstream in(text);
    std::string magic;
    int max_value = 0;
    Rgb image;
    in >> magic >> image.width >> image.height >> max_value;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would lose
    // pixels whose value happens to be that of a space or newline.
    in.get();
    EXPECT_TRUE(magic == "P6" || magic == "P5") << magic;
    EXPECT_EQ(max_value, 255);
    // A grey image may arrive as P5 with one byte per pixel; that byte is then repeated for red,
    // green and blue, so callers compare RGB in both cases.
    const size_t channels = magic == "P6" ? 3 : 1;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::string raw(count * channels, '\0');
    in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    // If the data is short the rest of raw stays zero, so the loop below stays within bounds while
    // this check reports the failure.
    EXPECT_EQ(static_cast<size_t>(in.gcount()), raw.size());
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c)
            image.pixels.push_back(static_cast<unsigned char>(raw[i * channels + (channels == 3 ? c : 0)]));
    return image;
}

void write_ppm(const std::string& path, const Rgb& image) {
    std::string text = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    // Only the header is text, for example "P6", "37 13" and "255" on three lines; the pixels
    // follow as raw bytes.
    Bytes bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
    write_file(path, bytes);
}

// Index pattern and a palette with 256 different colours.
unsigned char index_at(int x, int y) { return static_cast<unsigned char>(x * 7 + y * 11 + (x * y) % 5); }

Bytes bmp_palette()  // 8 bits per channel, no entry grey
{
    // Red i equals green 255 - i only at 127.5, so no entry can be grey. Blue wraps at 256: entry
    // 52 gets 260 - 256 = 4.
    Bytes palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<size_t>(3 * i)] = static_cast<unsigned char>(i);
        palette[static_cast<size_t>(3 * i + 1)] = static_cast<unsigned char>(255 - i);
        palette[static_cast<size_t>(3 * i + 2)] = static_cast<unsigned char>(i * 5);
    }
    return palette;
}

Bytes pcx_palette()  // 6-bit DAC values
{
    // i / 4 and i % 4 together determine i, so all 256 colours differ. No value exceeds 63: entry
    // 7 is (1, 62, 51).
    Bytes palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<size_t>(3 * i)] = static_cast<unsigned char>(i / 4);
        palette[static_cast<size_t>(3 * i + 1)] = static_cast<unsigned char>(63 - i / 4);
        palette[static_cast<size_t>(3 * i + 2)] = static_cast<unsigned char>((i % 4) * 16 + 3);
    }
    return palette;
}

Bytes indexed_image(int width) {
    Bytes pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(index_at(x, y));
    return pixels;
}

// RGB of each index through a palette whose channels are scaled by scale.
Bytes through_palette(const Bytes& indexes, const Bytes& palette, int scale) {
    // Scale 1 suits palettes of 8-bit channels, scale 4 those of 6 bits, where the largest value
    // becomes 63 * 4 = 252 and still fits a byte.
    Bytes out;
    for (unsigned char i : indexes)
        for (int c = 0; c < 3; ++c)
            out.push_back(static_cast<unsigned char>(palette[3 * i + static_cast<size_t>(c)] * scale));
    return out;
}

std::string identify(const std::string& path) { return run("identify -format '%w %h %m' '" + path + "'"); }

TEST(Interop, OurEightBitBmpDecodesWithThePaletteColours) {
    require_tools();
    const Bytes indexes = indexed_image(kOddWidth), palette = bmp_palette();
    const std::string path = scratch("ours8.bmp");
    ASSERT_EQ(BMP_Save(path.c_str(), indexes.data(), palette.data(), kOddWidth, kHeight, 8), BMP_OK);
    EXPECT_EQ(identify(path), "37 13 BMP3");  // the 40-byte header form;
    const Rgb decoded = parse_pnm(run("bmptopnm '" + path + "' 2>/dev/null"));
    EXPECT_EQ(decoded.width, kOddWidth);
    EXPECT_EQ(decoded.height, kHeight);
    // The decoded file has colours but no indexes, so the expected side is put through the palette
    // first.
    EXPECT_EQ(decoded.pixels, through_palette(indexes, palette, 1));
}

TEST(Interop, OurTwentyFourBitBmpDecodesToTheSamePixels) {
    require_tools();
    // A fixed seed gives the same pixels in every run, so a failure can be repeated.
    std::mt19937 rng(5);
    PIXMAP24 image{nullptr, kOddWidth, kHeight};
    Bytes pixels(3 * kOddWidth * kHeight);
    for (auto& p : pixels) p = static_cast<unsigned char>(rng());
    // The vector owns these bytes, so the record is never passed to Pixmap24_Done.
    image.data = pixels.data();
    const std::string path = scratch("ours24.bmp");
    ASSERT_EQ(Pixmap24_SaveBmp(&image, path.c_str()), 1);
    EXPECT_EQ(identify(path), "37 13 BMP3");  // the 40-byte header form;
    const Rgb decoded = parse_pnm(run("bmptopnm '" + path + "' 2>/dev/null"));
    EXPECT_EQ(decoded.width, kOddWidth);
    EXPECT_EQ(decoded.pixels, pixels);
}

TEST(Interop, OurPcxDecodesWithThePaletteShiftedToEightBits) {
    require_tools();
    for (int width : {kWidth, kOddWidth}) {
        SCOPED_TRACE(width);
        Bytes indexes = indexed_image(width);
        const Bytes palette = pcx_palette();
        BITMAP bitmap;
        // The bitmap works on the vector's own memory, as the PCX load test further down relies
        // on, so the vector must outlive it and not be resized.
        Bitmap_Init(&bitmap, width, kHeight, indexes.data());
        const std::string path = scratch("ours.pcx");
        ASSERT_EQ(PCX_SaveBitmap(path.c_str(), &bitmap, palette.data()), 1);
        EXPECT_EQ(identify(path), std::to_string(width) + " 13 PCX");
        const Rgb decoded = parse_pnm(run("pcxtoppm '" + path + "' 2>/dev/null"));
        EXPECT_EQ(decoded.width, width);
        EXPECT_EQ(decoded.height, kHeight);
        // The palette handed over has 6-bit channels and the decoded file 8-bit ones: 63 has to
        // come out as 252.
        EXPECT_EQ(decoded.pixels, through_palette(indexes, palette, 4));
    }
}

// At most 256 colours, each channel a multiple of 4 (exact in 6 bits).
Rgb tool_source(int width) {
    Rgb image{width, kHeight, {}};
    const Bytes palette = pcx_palette();
    image.pixels = through_palette(indexed_image(width), palette, 4);
    return image;
}

TEST(Interop, NetpbmBmpFilesLoadWithTheSameColours) {
    require_tools();
    const Rgb source = tool_source(kOddWidth);
    const std::string ppm = scratch("source.ppm");
    write_ppm(ppm, source);

    const std::string bmp8 = scratch("netpbm8.bmp");
    run("ppmtobmp -bpp=8 '" + ppm + "' > '" + bmp8 + "' 2>/dev/null");
    PIXMAP eight;
    Pixmap_Init(&eight);
    ASSERT_EQ(Pixmap_LoadBmp(&eight, bmp8.c_str(), 1), 1);
    EXPECT_EQ(eight.x_size, kOddWidth);
    EXPECT_EQ(eight.y_size, kHeight);
    ASSERT_NE(eight.palette, nullptr);
    const Bytes indexes(eight.data, eight.data + kOddWidth * kHeight);
    // The tool chooses its own order of palette entries, so the indexes need not match index_at;
    // only the colours they lead to are compared.
    EXPECT_EQ(through_palette(indexes, Bytes(eight.palette, eight.palette + 768), 1), source.pixels);
    Pixmap_Done(&eight);

    const std::string bmp24 = scratch("netpbm24.bmp");
    run("ppmtobmp -bpp=24 '" + ppm + "' > '" + bmp24 + "' 2>/dev/null");
    PIXMAP24 deep;
    Pixmap24_Init(&deep);
    ASSERT_EQ(Pixmap24_LoadBmp(&deep, bmp24.c_str()), 1);
    EXPECT_EQ(Bytes(deep.data, deep.data + 3 * kOddWidth * kHeight), source.pixels);
    Pixmap24_Done(&deep);
}

// Odd and even widths (netpbm writes bytes per line = width for 8 bits).
TEST(Interop, NetpbmPcxFilesLoadWithTheSameColours) {
    require_tools();
    for (int width : {kWidth, kOddWidth}) {
        SCOPED_TRACE(width);
        const Rgb source = tool_source(width);
        const std::string ppm = scratch("source-pcx.ppm");
        write_ppm(ppm, source);
        const std::string pcx = scratch("netpbm.pcx");
        run("ppmtopcx -8bit '" + ppm + "' > '" + pcx + "' 2>/dev/null");
        int file_width, file_height;
        ASSERT_EQ(PCX_GetSize(pcx.c_str(), &file_width, &file_height), 1);
        EXPECT_EQ(file_width, width);
        EXPECT_EQ(file_height, kHeight);
        Bytes indexes(static_cast<size_t>(width * kHeight));
        BITMAP bitmap;
        Bitmap_Init(&bitmap, width, kHeight, indexes.data());
        ASSERT_EQ(PCX_LoadBitmap(pcx.c_str(), &bitmap), 1);
        Bytes palette(768);
        ASSERT_EQ(PCX_LoadPalette(pcx.c_str(), palette.data()), 1);
        // The loader gives back 6-bit channels. The source colours are multiples of 4, so scaling
        // by 4 restores them exactly.
        EXPECT_EQ(through_palette(indexes, palette, 4), source.pixels);
    }
}

// ---------------------------------------------------------------------------
// BMP header kinds: the 12-byte core header (3-byte palette entries), the
// 40-, 108- and 124-byte headers, colours-used counts below 256, and
// top-down files (negative height).

struct BmpKind {
    const char* name;
    uint32_t header_size;
    int depth;
    uint32_t colours_used;  // 0: 256 (not written in a core header)
    bool top_down;
};

// 5 bytes are padded to 8 at 8 bits, and 15 to 16 at 24 bits.
constexpr int kKindWidth = 5;  // odd: rows are padded
constexpr int kKindHeight = 3;

int palette_entries(const BmpKind& kind) { return kind.colours_used == 0 ? 256 : static_cast<int>(kind.colours_used); }

unsigned char kind_index(const BmpKind& kind, int x, int y) {
    // The remainder keeps indexes inside a short palette. Pixel (4, 2) gives 12 + 14 + 1 = 27,
    // which stays 27 with 256 colours but becomes 7 with 20 and 1 with 2.
    return static_cast<unsigned char>((x * 3 + y * 7 + 1) % palette_entries(kind));
}

// Entry i of the file's palette: red, green, blue.
Bytes kind_colour(int i) {
    // The conversions wrap: from entry 84 on, 250 - i * 3 is negative, and -2 becomes 254.
    return {static_cast<unsigned char>(i * 9 + 1), static_cast<unsigned char>(250 - i * 3),
            static_cast<unsigned char>(i * 5 + 40)};
}

// Pixel (x, y) of a 24-bit kind: red, green, blue.
Bytes kind_rgb(int x, int y) {
    return {static_cast<unsigned char>(x * 40 + 3), static_cast<unsigned char>(y * 70 + 5),
            static_cast<unsigned char>(x * y * 11 + 9)};
}

// The file, field by field.
Bytes bmp_of_kind(const BmpKind& kind) {
    const bool core = kind.header_size == 12;
    const size_t entry_bytes = core ? 3 : 4;
    // Only the entries in use are stored, so 16 colours take 64 bytes and the pixels begin at 14 +
    // 40 + 64 = 118. A reader has to go by the offset field or the colour count, not by 256
    // entries.
    const size_t palette_bytes = kind.depth == 8 ? entry_bytes * static_cast<size_t>(palette_entries(kind)) : 0;
    const size_t pixel_bytes = static_cast<size_t>(kKindWidth * (kind.depth / 8));
    // Rounds up to a multiple of 4: 15 + 3 = 18, and clearing the two low bits leaves 16.
    const size_t row_bytes = (pixel_bytes + 3) & ~size_t{3};
    const size_t data_offset = 14 + kind.header_size + palette_bytes;
    Bytes file(data_offset + row_bytes * kKindHeight, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, static_cast<uint32_t>(file.size()));
    put32(file, 10, static_cast<uint32_t>(data_offset));
    put32(file, 14, kind.header_size);
    // The core header has 16-bit sizes and no field for a colour count, and top_down is not looked
    // at here, so a core kind must have colours_used 0 and top_down false.
    if (core) {
        put16(file, 18, kKindWidth);
        put16(file, 20, kKindHeight);
        put16(file, 22, 1);
        put16(file, 24, static_cast<unsigned>(kind.depth));
    } else {
        put32(file, 18, kKindWidth);
        // A negative height marks a file stored top row first; -3 is written as 0xFFFFFFFD.
        put32(file, 22, static_cast<uint32_t>(kind.top_down ? -kKindHeight : kKindHeight));
        put16(file, 26, 1);
        put16(file, 28, static_cast<unsigned>(kind.depth));
        put32(file, 34, static_cast<uint32_t>(row_bytes * kKindHeight));
        put32(file, 38, 2835);  // 72 dots per inch
        put32(file, 42, 2835);
        put32(file, 46, kind.colours_used);
        if (kind.header_size >= 108) put32(file, 70, 0x73524742);  // colour space "sRGB"
        if (kind.header_size >= 124) put32(file, 122, 4);          // rendering intent: pictures
    }
    for (int i = 0; kind.depth == 8 && i < palette_entries(kind); ++i) {
        const Bytes colour = kind_colour(i);
        for (size_t c = 0; c < 3; ++c)
            file[14 + kind.header_size + entry_bytes * static_cast<size_t>(i) + c] = colour[2 - c];
    }
    for (int y = 0; y < kKindHeight; ++y) {
        // Where image row y lies in the file: bottom-up, row 0 is the last of the three stored
        // rows; top-down, the order is unchanged.
        const int stored = kind.top_down ? y : kKindHeight - 1 - y;
        unsigned char* row = file.data() + data_offset + row_bytes * static_cast<size_t>(stored);
        for (int x = 0; x < kKindWidth; ++x) {
            if (kind.depth == 8) {
                row[x] = kind_index(kind, x, y);
            } else {
                const Bytes rgb = kind_rgb(x, y);
                // rgb is red first and the file blue first, hence 2 - c.
                for (int c = 0; c < 3; ++c) row[3 * x + c] = rgb[static_cast<size_t>(2 - c)];
            }
        }
    }
    return file;
}

TEST(Interop, EveryBmpHeaderKindLoadsWithTheColoursImageMagickDecodes) {
    require_tools();
    const BmpKind kinds[] = {
        {"core header", 12, 8, 0, false},
        {"core header, 24 bits", 12, 24, 0, false},
        {"40 bytes, 16 colours", 40, 8, 16, false},
        {"108 bytes", 108, 8, 0, false},
        {"108 bytes, 24 bits", 108, 24, 0, false},
        {"124 bytes", 124, 8, 0, false},
        {"124 bytes, 20 colours", 124, 8, 20, false},
        {"40 bytes, top-down", 40, 8, 0, true},
        {"124 bytes, top-down, 24 bits", 124, 24, 0, true},
        {"108 bytes, top-down, 2 colours", 108, 8, 2, true},
    };
    for (const BmpKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = scratch("kind.bmp");
        write_file(path, bmp_of_kind(kind));
        // The other decoder reads the handmade file first, so a mistake in bmp_of_kind shows here
        // and not as a loader fault.
        const Rgb decoded = parse_pnm(run("convert '" + path + "' ppm:- 2>/dev/null"));
        ASSERT_EQ(decoded.width, kKindWidth);
        ASSERT_EQ(decoded.height, kKindHeight);

        unsigned char* pixels = nullptr;
        unsigned char* palette = nullptr;
        int width = 0, height = 0, depth = 0;
        ASSERT_EQ(BMP_Load(path.c_str(), &pixels, &palette, &width, &height, &depth), BMP_OK);
        EXPECT_EQ(width, kKindWidth);
        EXPECT_EQ(height, kKindHeight);
        EXPECT_EQ(depth, kind.depth);
        const size_t count = kKindWidth * kKindHeight;
        Bytes ours;
        if (kind.depth == 8) {
            // The loaded palette has 768 bytes even when the file stores fewer than 256 entries.
            ours = through_palette(Bytes(pixels, pixels + count), Bytes(palette, palette + 768), 1);
            // Entries past the colours used are black.
            const size_t used = 3 * static_cast<size_t>(palette_entries(kind));
            EXPECT_EQ(Bytes(palette + used, palette + 768), Bytes(768 - used, 0));
        } else {
            ours.assign(pixels, pixels + 3 * count);
        }
        EXPECT_EQ(ours, decoded.pixels);
        std::free(pixels);
        // The pointer started as null, so this is valid even if a 24-bit load gives no palette.
        std::free(palette);
    }
}

}  // namespace
