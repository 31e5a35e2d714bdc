// SPDX-License-Identifier: Zlib
// The browser build's former shot writer, kept as a peer for the PNG
// benchmark: one deflate block of fixed codes, runs of one index as matches
// at distance 1.
#include "bench/png/fixed_code_png.h"

#include <array>
#include <string_view>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kMaxMatch = 258;
constexpr int kMinMatch = 3;
// The shortest length of each length symbol, starting at symbol 257. The table must stay ascending
// for the search in match_at_distance_one, and parallel to kLengthExtra.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// How many bits follow each length symbol to hold the distance from its base length.
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Deflate's bit order: values from the lowest bit up, Huffman codes from
// their highest bit.
class BitWriter {
public:
    // The writer keeps the pointer without owning the vector, which must outlive it. Bits reach
    // the vector a full byte at a time, so the last ones need flush.
    explicit BitWriter(Bytes* out) : out_(out) {}
    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bit((value >> i) & 1);
    }
    void code(uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) bit((value >> i) & 1);
    }
    // Pads an unfinished byte with zero bits. With nothing pending it appends nothing, so a call
    // on a byte boundary is harmless.
    void flush() {
        if (used_) out_->push_back(current_);
        current_ = 0;
        used_ = 0;
    }

private:
    void bit(uint32_t b) {
        current_ = static_cast<uint8_t>(current_ | b << used_);
        if (++used_ == 8) flush();
    }
    Bytes* out_;
    uint8_t current_ = 0;
    int used_ = 0;
};

// The fixed literal/length code of symbol (0..287).
void fixed_symbol(BitWriter& w, int symbol) {
    // Four ranges with their own code lengths: 0 to 143 give 0x30 to 0xBF in 8 bits, 144 to 255
    // give 0x190 to 0x1FF in 9, 256 to 279 give 0 to 23 in 7, and 280 to 287 give 0xC0 to 0xC7 in
    // 8.
    if (symbol < 144)
        w.code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.code(symbol - 256, 7);
    else
        w.code(0xC0 + symbol - 280, 8);
}

// Takes lengths from 3 to 258 and picks the last base not above the length. Length 20 finds base
// 19 at index 12, so symbol 269 goes out, followed by the remainder 1 in two extra bits.
void match_at_distance_one(BitWriter& w, int length) {
    size_t index = 0;
    while (index + 1 < kLengthBase.size() && kLengthBase[index + 1] <= length) ++index;
    fixed_symbol(w, 257 + static_cast<int>(index));
    w.bits(length - kLengthBase[index], kLengthExtra[index]);
    w.code(0, 5);  // distance code 0: distance 1
}

uint32_t adler32(const Bytes& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        // Reducing at each byte keeps both sums below 65521, so they fit the 16-bit halves of the
        // result.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void put_be32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A zlib stream of one fixed-code deflate block.
Bytes zlib_compress(const Bytes& data) {
    Bytes out = {0x78, 0x01};
    BitWriter w(&out);
    w.bits(1, 1);  // the final block
    w.bits(1, 2);  // fixed codes
    for (size_t i = 0; i < data.size();) {
        // The first byte of a run goes out as a literal, because a match at distance 1 copies the
        // byte just before it. Ten equal bytes become one literal and a match of 9; three become
        // three literals, as the two left over are too few for a match.
        fixed_symbol(w, data[i]);
        size_t run = 0;
        while (i + 1 + run < data.size() && run < kMaxMatch && data[i + 1 + run] == data[i]) ++run;
        if (run >= kMinMatch)
            match_at_distance_one(w, static_cast<int>(run));
        else
            run = 0;
        i += 1 + run;
    }
    fixed_symbol(w, 256);  // end of block
    // The checksum must start on a byte boundary, so the last partial byte goes out first. The
    // checksum covers the uncompressed data.
    w.flush();
    put_be32(out, adler32(data));
    return out;
}

// Returns the running value without the final inversion, which put_chunk applies.
uint32_t fixed_crc32(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The subtraction turns the lowest bit into a mask of all ones or all zeros, applying the
        // polynomial without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

void put_chunk(Bytes& png, std::string_view type, const Bytes& data) {
    put_be32(png, static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so its start is noted after
    // the length is written. An index survives the reallocations that the inserts may cause; a
    // pointer would not.
    size_t start = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    put_be32(png, fixed_crc32(&png[start], png.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace

// Reads width x height indices and 768 palette bytes, whatever number of colours is in use. The
// chunk order matters: the header comes first, the palette before the image data, and the end
// chunk last.
std::vector<uint8_t> fixed_code_png(const uint8_t* indices, int width, int height, const uint8_t* rgb) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_be32(header, static_cast<uint32_t>(width));
    put_be32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indexed, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "PLTE", Bytes(rgb, rgb + 768));
    Bytes rows;
    // Each row takes one byte more than its width, for the filter type in front.
    rows.reserve(static_cast<size_t>(width + 1) * height);
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);  // filter: none
        const uint8_t* row = indices + static_cast<size_t>(y) * width;
        rows.insert(rows.end(), row, row + width);
    }
    put_chunk(png, "IDAT", zlib_compress(rows));
    put_chunk(png, "IEND", {});
    return png;
}
