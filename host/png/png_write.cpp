// SPDX-License-Identifier: Zlib
// The PNG writer: IHDR, PLTE and tRNS for indexed pictures, one IDAT, IEND.
// Indexed rows go unfiltered, as flat colour compresses best so; each RGBA
// row takes the filter whose bytes sum smallest as signed values.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "host/png/png.h"
#include "host/png/png_private.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encoding runs in one pass: the picture is checked, its rows are laid out with a filter byte
// each, the whole is deflated, and only then is the output written chunk by chunk. Failures
// therefore come before the caller's buffer is touched. Filtering works on the raw pixels
// throughout, since a decoder predicts from rows it has already restored. The compressor is passed
// in as a function, so the same steps serve either deflate.
constexpr int kFilters = 5;  // none, sub, up, average, Paeth
constexpr uint8_t kOpaque = 255;
constexpr size_t kMaxPalette = 256;
constexpr size_t kRgbaBytes = 4;

void put_be32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, while the CRC covers type and data but not the length, so
// start is taken after the length is written. It is an index because the inserts may move the
// buffer. Empty data works too: IEND gets length 0 and a CRC over its four type bytes.
void put_chunk(Bytes& png, std::string_view type, const Bytes& data) {
    put_be32(png, static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    put_be32(png, png_private::crc32(&png[start], png.size() - start));
}

// Picks the neighbour (a left, b above, c above left) closest to a + b - c. For a=10, b=20, c=12
// the estimate is 18, the distances are 8, 2 and 6, and b wins. Ties must go to a, then b, then c,
// as decoders repeat the same choice.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Row filtered by filter into out (the filter byte first); above is the row
// before, or null for the first.
void filter_row(int filter, const uint8_t* row, const uint8_t* above, size_t size, size_t bpp, uint8_t* out) {
    out[0] = static_cast<uint8_t>(filter);
    for (size_t i = 0; i < size; ++i) {
        // Neighbours outside the picture count as 0. They are held as int so that the average's
        // sum can pass 255: 200 and 100 give 150.
        const int a = i >= bpp ? row[i - bpp] : 0, b = above ? above[i] : 0;
        const int c = above && i >= bpp ? above[i - bpp] : 0;
        int predicted = 0;
        switch (filter) {
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paeth(a, b, c);
                break;
        }
        // The difference wraps modulo 256, which the decoder's addition undoes: 3 less a
        // prediction of 5 is stored as 254.
        out[1 + i] = static_cast<uint8_t>(row[i] - predicted);
    }
}

// Small differences either way should count as small, so 254 adds 2 and 128, the furthest from
// zero, adds 128.
uint64_t signed_sum(const uint8_t* bytes, size_t size) {
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(bytes[i])));
    return sum;
}

// The rows with their filter bytes, as IDAT's stream holds them.
Bytes filtered_rows(const HOST_PNG_IMAGE& image) {
    const size_t bpp = image.indexed ? 1 : kRgbaBytes, size = bpp * static_cast<size_t>(image.width);
    Bytes rows((size + 1) * static_cast<size_t>(image.height));
    Bytes trial(size + 1);
    for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
        const uint8_t* row = &image.pixels[y * size];
        const uint8_t* above = y > 0 ? row - size : nullptr;
        uint8_t* out = &rows[y * (size + 1)];
        // The unfiltered row goes straight into its final place, as the result for indexed
        // pictures and the first candidate for RGBA.
        filter_row(0, row, above, size, bpp, out);
        if (image.indexed) continue;
        uint64_t best = signed_sum(out + 1, size);
        for (int filter = 1; filter < kFilters; ++filter) {
            filter_row(filter, row, above, size, bpp, trial.data());
            const uint64_t sum = signed_sum(trial.data() + 1, size);
            // Strictly smaller, so a tie keeps the lower filter number and saves a copy.
            if (sum < best) {
                best = sum;
                std::copy(trial.begin(), trial.end(), out);
            }
        }
    }
    return rows;
}

// The order matters: the sign test comes first because a negative size would turn into a huge
// unsigned one, and the limit counts the filter byte of each row, so 2 by 2 RGBA needs (2 * 4 + 1)
// * 2 = 18 bytes. On success error is left as it was.
bool check_image(const HOST_PNG_IMAGE& image, std::string* error) {
    const size_t bpp = image.indexed ? 1 : kRgbaBytes;
    const uint64_t pixels = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
    if (image.width <= 0 || image.height <= 0)
        *error = "a picture without pixels";
    else if ((static_cast<uint64_t>(image.width) * bpp + 1) * static_cast<uint64_t>(image.height) >
             png_private::kMaxStream)
        *error = "a picture too large to compress";
    else if (image.pixels.size() != pixels * bpp)
        *error = "the pixels do not fill the picture";
    else if (image.indexed && (image.palette.empty() || image.palette.size() > kMaxPalette))
        *error = "an indexed picture needs 1 to 256 palette entries";
    else
        return true;
    return false;
}

Bytes header_chunk(const HOST_PNG_IMAGE& image) {
    Bytes header;
    put_be32(header, static_cast<uint32_t>(image.width));
    put_be32(header, static_cast<uint32_t>(image.height));
    const uint8_t type = image.indexed ? HOST_PNG_INDEXED : HOST_PNG_RGBA;
    header.insert(header.end(), {8, type, 0, 0, 0});  // 8 bits, deflate, filters, no interlace
    return header;
}

// PLTE, and tRNS up to the last entry that is not opaque, if any is not.
void put_palette(Bytes& png, const std::vector<HOST_PNG_COLOUR>& palette) {
    Bytes colours, alpha;
    size_t alpha_count = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        colours.insert(colours.end(), {palette[i].r, palette[i].g, palette[i].b});
        alpha.push_back(palette[i].a);
        // Ends as one past the last entry that is not opaque: alphas 255, 0, 255 give 2, so tRNS
        // holds 255, 0 and readers take the rest as opaque.
        if (palette[i].a != kOpaque) alpha_count = i + 1;
    }
    put_chunk(png, "PLTE", colours);
    alpha.resize(alpha_count);
    if (alpha_count > 0) put_chunk(png, "tRNS", alpha);
}

}  // namespace

bool host_png_encode(const HOST_PNG_IMAGE& image, std::vector<uint8_t>* png, std::string* error) {
    return png_private::encode(image, png_private::deflate, png, error);
}

bool png_private::encode(const HOST_PNG_IMAGE& image, Deflate deflate, std::vector<uint8_t>* png, std::string* error) {
    if (!check_image(image, error)) return false;
    const Bytes rows = filtered_rows(image);
    const Bytes stream = deflate(rows.data(), rows.size());
    // A valid zlib stream has at least a header and a checksum, so empty can only mean failure.
    if (stream.empty()) {
        *error = "out of memory compressing the picture";
        return false;
    }
    png->assign(png_private::kSignature.begin(), png_private::kSignature.end());
    put_chunk(*png, "IHDR", header_chunk(image));
    // The palette has to stand between IHDR and IDAT, with tRNS after PLTE.
    if (image.indexed) put_palette(*png, image.palette);
    put_chunk(*png, "IDAT", stream);
    put_chunk(*png, "IEND", {});
    return true;
}
