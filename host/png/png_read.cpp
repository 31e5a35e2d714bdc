// SPDX-License-Identifier: Zlib
// The PNG reader: walks the chunks (each one's CRC checked), inflates the
// image data into a buffer of exactly the size the header gives, undoes the
// filters pass by pass (one pass, or Adam7's seven) and puts each pixel in
// its place: indices as they are, everything else as 8-bit RGBA.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/png/png.h"
#include "host/png/png_private.h"
#include "pc/dos_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kChunkFrame = 12;  // length, type and CRC around a chunk's data
// Width and height are held to this limit too, in parse_header, so both fit the int fields of
// HOST_PNG_HEADER.
constexpr uint32_t kMaxChunk = 0x7FFFFFFF;
constexpr size_t kHeaderSize = 13;
// An index has at most 8 bits, so no pixel could reach an entry past the 256th.
constexpr int kMaxPalette = 256;
constexpr uint8_t kOpaque = 255;
constexpr uint8_t kClear = 0;
// A file holds at most 8 bytes a pixel raw (16-bit RGBA); twice that, and a
// MiB for the other chunks, is more than any PNG of so many pixels needs.
constexpr size_t kMaxFileBytesPerPixel = 16;
constexpr size_t kFileSlack = size_t{1} << 20;
// Deflate gives at most 258 bytes for 2 bits (a longest match, each of its
// codes one bit long): more inflated bytes than that cannot come from a
// stream, so a picture too large for its stream is refused before its
// buffer is allocated.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kStreamSlack = 1024;

// A pass takes the pixels at x0, x0 + dx, x0 + 2 * dx and so on, in the image rows y0, y0 + dy and
// so on. These pixels form a small picture with rows and filters of its own.
struct Pass {
    int x0, y0, dx, dy;
};
constexpr Pass kWhole = {0, 0, 1, 1};
// The passes stand in the order in which their rows follow each other in the inflated data, so the
// order of the entries matters. In a full 8 x 8 block they give 1, 1, 2, 4, 8, 16 and 32 pixels,
// which makes 64, so each pixel comes exactly once.
constexpr std::array<Pass, 7> kAdam7 = {{
    {0, 0, 8, 8},
    {4, 0, 8, 8},
    {0, 4, 4, 8},
    {2, 0, 4, 4},
    {0, 2, 2, 4},
    {1, 0, 2, 2},
    {0, 1, 1, 2},
}};

// The bytes are made unsigned before the shift: as a plain int, a first byte of 0x80 or more would
// be shifted into the sign bit.
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// A view into the caller's file bytes, type included: nothing is copied, so a Chunk must not
// outlive that data.
struct Chunk {
    std::string_view type;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The chunk at *at, whose CRC is checked; *at moves past it.
bool next_chunk(const uint8_t* data, size_t size, size_t* at, Chunk* chunk, std::string* error) {
    // The order of the tests matters: the first makes sure that the length can be read and that
    // size - *at - kChunkFrame cannot wrap round. With 20 bytes left, a length of 8 passes and 9
    // is refused. The caller must keep *at no greater than size.
    if (size - *at < kChunkFrame || be32(data + *at) > kMaxChunk || be32(data + *at) > size - *at - kChunkFrame) {
        *error = "file ends inside the image";
        return false;
    }
    const uint8_t* start = data + *at;
    chunk->size = be32(start);
    chunk->type = std::string_view(reinterpret_cast<const char*>(start + 4), 4);
    chunk->data = start + 8;
    *at += kChunkFrame + chunk->size;
    // The CRC covers the four type bytes and the data but not the length, hence 4 + size from
    // start + 4. *at has already moved by now, even when the check fails.
    if (png_private::crc32(start + 4, 4 + chunk->size) != be32(start + 8 + chunk->size)) {
        *error = "chunk " + std::string(chunk->type) + " is damaged (its CRC does not match)";
        return false;
    }
    return true;
}

int channels_of(int colour_type) {
    switch (colour_type) {
        case HOST_PNG_GREY:
        case HOST_PNG_INDEXED:
            return 1;
        case HOST_PNG_GREY_ALPHA:
            return 2;
        case HOST_PNG_RGB:
            return 3;
        case HOST_PNG_RGBA:
            return 4;
    }
    return 0;
}

// The pairs of colour type and depth allowed here are what the later code relies on: channels_of
// never meets an unknown type, and sample meets only 1, 2, 4, 8 and 16 bits.
bool valid_depth(int colour_type, int depth) {
    switch (colour_type) {
        case HOST_PNG_GREY:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case HOST_PNG_INDEXED:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case HOST_PNG_RGB:
        case HOST_PNG_GREY_ALPHA:
        case HOST_PNG_RGBA:
            return depth == 8 || depth == 16;
    }
    return false;
}

bool parse_header(const Chunk& chunk, HOST_PNG_HEADER* header) {
    if (chunk.type != "IHDR" || chunk.size != kHeaderSize) return false;
    const uint32_t width = be32(chunk.data), height = be32(chunk.data + 4);
    const uint8_t* rest = chunk.data + 8;
    // After the two sizes come the depth, the colour type, the compression method, the filter
    // method and the interlace flag. Zero sizes are refused here, so later code can count on at
    // least one pixel.
    if (width == 0 || height == 0 || width > kMaxChunk || height > kMaxChunk || !valid_depth(rest[1], rest[0]) ||
        rest[2] != 0 || rest[3] != 0 || rest[4] > 1)
        return false;
    *header = {static_cast<int>(width), static_cast<int>(height), rest[0], rest[1], rest[4] == 1};
    return true;
}

// The chunks that matter once the header is read.
struct Contents {
    // The stream is a copy because IDAT data may be split over several chunks, while the palette
    // and transparency stay views into the file's bytes.
    Bytes stream;                 // the IDAT chunks' data, joined
    Chunk palette, transparency;  // data null: none
};

// PNG marks a chunk that a reader must understand with a capital first letter; the others can be
// skipped.
bool critical(std::string_view type) { return type[0] >= 'A' && type[0] <= 'Z'; }

bool read_contents(const uint8_t* data, size_t size, size_t at, Contents* contents, std::string* error) {
    // The loop ends only at IEND or an error. Each chunk moves at forward by at least 12 bytes, so
    // a file without IEND fails in next_chunk. A second IHDR is refused as an unknown critical
    // chunk, and a later PLTE or tRNS replaces an earlier one.
    for (Chunk chunk;;) {
        if (!next_chunk(data, size, &at, &chunk, error)) return false;
        if (chunk.type == "IEND") break;
        if (chunk.type == "IDAT") {
            // The stream never grows past kMaxStream, so the subtraction cannot wrap round.
            if (chunk.size > png_private::kMaxStream - contents->stream.size()) {
                *error = "too much image data";
                return false;
            }
            contents->stream.insert(contents->stream.end(), chunk.data, chunk.data + chunk.size);
        } else if (chunk.type == "PLTE") {
            contents->palette = chunk;
        } else if (chunk.type == "tRNS") {
            contents->transparency = chunk;
        } else if (critical(chunk.type)) {
            *error = "an unknown critical chunk " + std::string(chunk.type);
            return false;
        }
    }
    if (contents->stream.empty()) *error = "no image data";
    return !contents->stream.empty();
}

// How the samples of the file become the image's pixels.
struct Layout {
    HOST_PNG_HEADER header;
    int channels = 0;
    size_t out_bytes = 0;  // a pixel of the image: 1 (indexed) or 4
    bool keyed = false;    // tRNS gives a grey or RGB colour that is clear
    // The key holds samples at the file's own depth, before they are brought to 8 bits.
    std::array<uint32_t, 3> key{};
};

bool read_palette(const Contents& contents, HOST_PNG_IMAGE* image, std::string* error) {
    const Chunk& plte = contents.palette;
    const size_t entries = plte.size / 3;
    if (!plte.data || plte.size % 3 != 0 || entries == 0 || entries > kMaxPalette) {
        *error = plte.data ? "a bad PLTE chunk" : "an indexed PNG without a palette";
        return false;
    }
    image->palette.resize(entries);
    for (size_t i = 0; i < entries; ++i)
        image->palette[i] = {plte.data[3 * i], plte.data[3 * i + 1], plte.data[3 * i + 2], kOpaque};
    const Chunk& trns = contents.transparency;
    // tRNS may be shorter than the palette, and the entries past its end stay opaque. Without the
    // chunk its size is 0, so this test and the loop below need no case for it.
    if (trns.size > entries) {
        *error = "a bad tRNS chunk";
        return false;
    }
    for (size_t i = 0; i < trns.size; ++i) image->palette[i].a = trns.data[i];
    return true;
}

// A grey or RGB colour key from tRNS.
bool read_key(const Contents& contents, Layout* layout, std::string* error) {
    const Chunk& trns = contents.transparency;
    const int type = layout->header.colour_type;
    // An indexed picture's tRNS is used by read_palette, and the types with an alpha channel have
    // no key, so neither is an error here.
    if (!trns.data || (type != HOST_PNG_GREY && type != HOST_PNG_RGB)) return true;
    const size_t samples = type == HOST_PNG_GREY ? 1 : 3;
    if (trns.size != 2 * samples) {
        *error = "a bad tRNS chunk";
        return false;
    }
    layout->keyed = true;
    // Each key sample takes two bytes, high byte first, at every bit depth.
    for (size_t i = 0; i < samples; ++i) layout->key[i] = uint32_t{trns.data[2 * i]} << 8 | trns.data[2 * i + 1];
    return true;
}

size_t pass_width(const Pass& pass, int width) {
    // Rounds up, as a partly filled step still holds a pixel. For a width of 5, a pass with x0 = 4
    // and dx = 8 has (5 - 4 + 7) / 8 = 1 column; for a width of 4 it has none.
    return width > pass.x0 ? static_cast<size_t>(width - pass.x0 + pass.dx - 1) / pass.dx : 0;
}
// The same sum for rows, with the pass's y values put in the place of its x values.
size_t pass_height(const Pass& pass, int height) { return pass_width({pass.y0, 0, pass.dy, 0}, height); }

size_t row_bytes(const Layout& layout, size_t width) {
    // Rows begin on a whole byte: three 4-bit pixels are 12 bits and take (12 + 7) / 8 = 2 bytes.
    return (width * static_cast<size_t>(layout.channels * layout.header.bit_depth) + 7) / 8;
}

std::vector<Pass> passes_of(const HOST_PNG_HEADER& header) {
    if (!header.interlaced) return {kWhole};
    return std::vector<Pass>(kAdam7.begin(), kAdam7.end());
}

// The size of the inflated image data: each pass's rows with their filter bytes.
uint64_t raw_size(const Layout& layout) {
    uint64_t size = 0;
    for (const Pass& pass : passes_of(layout.header)) {
        const size_t width = pass_width(pass, layout.header.width);
        // A pass without columns has no filter bytes either. place_pixels skips the same passes,
        // and the two must agree or its reading position would leave the buffer. A plain 3 x 2
        // picture of 8-bit grey needs (3 + 1) * 2 = 8 bytes.
        if (width > 0) size += (row_bytes(layout, width) + 1) * uint64_t{pass_height(pass, layout.header.height)};
    }
    return size;
}

// Picks whichever of left (a), above (b) and above left (c) is nearest to a + b - c. For 10, 20
// and 15 the estimate is 15, so c is taken. Ties go to a, then b, an order the format fixes.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the filter of one row in place; above is the row before, unfiltered,
// or null for the first row of a pass. False for an unknown filter.
bool unfilter(uint8_t filter, uint8_t* row, const uint8_t* above, size_t size, size_t bpp) {
    const auto up = [&](size_t i) -> int { return above ? above[i] : 0; };
    switch (filter) {
        case 0:
            return true;
        case 1:
            // Goes from left to right, because row[i - bpp] must already be unfiltered. The first
            // pixel has nothing to its left and stays as it is.
            for (size_t i = bpp; i < size; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
            return true;
        case 2:
            if (above)
                for (size_t i = 0; i < size; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
            return true;
        case 3:
            // The sum is halved as an int, not cut to 8 bits first: 200 and 100 give 150. Only the
            // final addition wraps at 256.
            for (size_t i = 0; i < size; ++i)
                row[i] = static_cast<uint8_t>(row[i] + ((i >= bpp ? row[i - bpp] : 0) + up(i)) / 2);
            return true;
        case 4:
            for (size_t i = 0; i < size; ++i) {
                const int a = i >= bpp ? row[i - bpp] : 0, c = i >= bpp ? up(i - bpp) : 0;
                row[i] = static_cast<uint8_t>(row[i] + paeth(a, up(i), c));
            }
            return true;
    }
    return false;
}

uint32_t sample(const uint8_t* row, size_t index, int depth) {
    if (depth == 16) return uint32_t{row[2 * index]} << 8 | row[2 * index + 1];
    if (depth == 8) return row[index];
    const size_t bit = index * static_cast<size_t>(depth);
    // The leftmost pixel sits in the highest bits. At depth 2, index 1 starts at bit 2, so the
    // byte 0x60 is shifted right by 4 and masked with 3, giving 2. Depths of 1, 2 and 4 divide 8,
    // so a sample never crosses into the next byte.
    return (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & ((1u << depth) - 1);
}

uint8_t to_8_bits(uint32_t value, int depth) {
    if (depth == 16) return static_cast<uint8_t>(value >> 8);
    // Scales so that the largest sample becomes 255: at 4 bits, 9 gives 9 * 255 / 15 = 153. At 8
    // bits the value is unchanged.
    return static_cast<uint8_t>(value * 255 / ((1u << depth) - 1));
}

// Pixel x of row as the image holds it.
void put_pixel(const Layout& layout, const uint8_t* row, size_t x, uint8_t* out) {
    const int depth = layout.header.bit_depth, channels = layout.channels;
    std::array<uint32_t, 4> s{};
    for (int c = 0; c < channels; ++c) s[c] = sample(row, x * channels + c, depth);
    switch (layout.header.colour_type) {
        case HOST_PNG_INDEXED:
            out[0] = static_cast<uint8_t>(s[0]);
            return;
        case HOST_PNG_GREY:
        case HOST_PNG_GREY_ALPHA: {
            const uint8_t grey = to_8_bits(s[0], depth);
            // Compares the sample as read, not the 8-bit grey: 0x1234 and 0x1280 both become 0x12,
            // but only an exact match is clear.
            const bool clear = layout.keyed && s[0] == layout.key[0];
            const uint8_t alpha = channels == 2 ? to_8_bits(s[1], depth) : clear ? kClear : kOpaque;
            out[0] = out[1] = out[2] = grey;
            out[3] = alpha;
            return;
        }
        default: {
            const bool clear = layout.keyed && s[0] == layout.key[0] && s[1] == layout.key[1] && s[2] == layout.key[2];
            for (int c = 0; c < 3; ++c) out[c] = to_8_bits(s[c], depth);
            out[3] = channels == 4 ? to_8_bits(s[3], depth) : clear ? kClear : kOpaque;
        }
    }
}

// Undoes the filters of the raw image data and puts its pixels in image.
bool place_pixels(const Layout& layout, Bytes& raw, HOST_PNG_IMAGE* image, std::string* error) {
    const HOST_PNG_HEADER& h = layout.header;
    // The filters look back by whole bytes, and by at least one: 16-bit RGB looks back 6 bytes,
    // 1-bit grey looks back 1 although its pixels are smaller.
    const size_t bpp = std::max<size_t>(1, static_cast<size_t>(layout.channels * h.bit_depth) / 8);
    // True for 8-bit indexed and 8-bit RGBA, whose rows already have the image's layout.
    const bool copy_rows = h.bit_depth == 8 && static_cast<size_t>(layout.channels) == layout.out_bytes;
    size_t at = 0;
    for (const Pass& pass : passes_of(h)) {
        const size_t width = pass_width(pass, h.width), height = pass_height(pass, h.height);
        if (width == 0) continue;
        const size_t size = row_bytes(layout, width);
        // Starts again at null for each pass, whose first row has no row above it.
        const uint8_t* above = nullptr;
        for (size_t y = 0; y < height; ++y, at += size + 1) {
            uint8_t* row = &raw[at + 1];
            if (!unfilter(raw[at], row, above, size, bpp)) {
                *error = "a bad filter type " + std::to_string(raw[at]);
                return false;
            }
            // The row was unfiltered in place, so the next row's filter sees final bytes. This is
            // why raw cannot be const.
            above = row;
            const size_t image_y = pass.y0 + y * pass.dy;
            uint8_t* out = &image->pixels[(image_y * h.width + pass.x0) * layout.out_bytes];
            // A step of 1 means the row fills a whole image row, which holds for kWhole and also
            // for the last Adam7 pass.
            if (copy_rows && pass.dx == 1) {
                std::memcpy(out, row, size);
                continue;
            }
            for (size_t x = 0; x < width; ++x) put_pixel(layout, row, x, out + x * pass.dx * layout.out_bytes);
        }
    }
    return true;
}

bool indices_in_palette(const HOST_PNG_IMAGE& image, std::string* error) {
    if (!image.indexed) return true;
    // There is a largest element to read, since the header allows no empty picture. With a palette
    // of 3 entries, index 3 is refused, so callers can look up each pixel without a check.
    const uint8_t top = *std::max_element(image.pixels.begin(), image.pixels.end());
    if (top < image.palette.size()) return true;
    *error = "a pixel index beyond the palette";
    return false;
}

}  // namespace

bool host_png_read_header(const uint8_t* data, size_t size, HOST_PNG_HEADER* header, std::string* error) {
    const size_t signature = png_private::kSignature.size();
    if (size < signature || !std::equal(png_private::kSignature.begin(), png_private::kSignature.end(), data)) {
        *error = "not a PNG file";
        return false;
    }
    size_t at = signature;
    Chunk chunk;
    if (!next_chunk(data, size, &at, &chunk, error)) return false;
    if (parse_header(chunk, header)) return true;
    *error = "a bad IHDR chunk";
    return false;
}

bool host_png_decode(const uint8_t* data, size_t size, size_t max_pixels, HOST_PNG_IMAGE* image, std::string* error) {
    Layout layout;
    if (!host_png_read_header(data, size, &layout.header, error)) return false;
    const HOST_PNG_HEADER& h = layout.header;
    // Multiplied in 64 bits, as the product of two 31-bit sizes does not fit in 32.
    if (uint64_t{static_cast<uint32_t>(h.width)} * static_cast<uint32_t>(h.height) > max_pixels) {
        *error = "a " + std::to_string(h.width) + "x" + std::to_string(h.height) + " PNG is over the limit of " +
                 std::to_string(max_pixels) + " pixels";
        return false;
    }
    layout.channels = channels_of(h.colour_type);
    const bool indexed = h.colour_type == HOST_PNG_INDEXED;
    layout.out_bytes = indexed ? 1 : 4;
    const uint64_t raw_bytes = raw_size(layout);
    if (raw_bytes > png_private::kMaxStream) {
        *error = "a PNG too large to decode";
        return false;
    }
    Contents contents;
    HOST_PNG_IMAGE out;
    out.indexed = indexed;
    // Starts just after IHDR, at 8 + 12 + 13 = 33, which is right because parse_header takes only
    // a 13-byte chunk. read_contents must run first, as the other two read the chunks it found.
    if (!read_contents(data, size, png_private::kSignature.size() + kChunkFrame + kHeaderSize, &contents, error) ||
        (indexed && !read_palette(contents, &out, error)) || !read_key(contents, &layout, error))
        return false;
    // For a stream of 100 bytes the most accepted is 100 * 1032 + 1024 = 104224 bytes.
    if (raw_bytes > contents.stream.size() * kMaxDeflateRatio + kStreamSlack) {
        *error = "the image data is too short for the picture";
        return false;
    }
    Bytes raw(raw_bytes);
    if (!png_private::inflate(contents.stream.data(), contents.stream.size(), &raw)) {
        *error = "the image data is damaged";
        return false;
    }
    out.width = h.width;
    out.height = h.height;
    out.pixels.resize(static_cast<size_t>(h.width) * static_cast<size_t>(h.height) * layout.out_bytes);
    // The result is built in out and moved to the caller's image only after this last check, so a
    // failed decode leaves that image untouched.
    if (!place_pixels(layout, raw, &out, error) || !indices_in_palette(out, error)) return false;
    *image = std::move(out);
    return true;
}

bool host_png_read_file(const char* path, size_t max_pixels, HOST_PNG_IMAGE* image, std::string* error) {
    // The PC's reader opens without waiting, takes regular files only and
    // checks the size before it reads.
    const int handle = pc_dos_open(path, O_RDONLY | O_BINARY, 0);
    if (handle < 0) {
        *error = pc_dos_strerror(errno);
        return false;
    }
    struct stat status {};
    // For a million pixels this is 16000000 + 1048576 = 17048576 bytes.
    const uint64_t limit = static_cast<uint64_t>(max_pixels) * kMaxFileBytesPerPixel + kFileSlack;
    Bytes bytes;
    // If fstat fails, the file does not count as too large; the read below is still given the
    // limit. The error text is made before the handle is closed, because close may change errno.
    const bool too_large = ::fstat(handle, &status) == 0 && static_cast<uint64_t>(status.st_size) > limit;
    const bool read = !too_large && pc_dos_read_all(handle, static_cast<size_t>(limit), &bytes) == 0;
    if (too_large)
        *error = "a file of " + std::to_string(status.st_size) + " bytes is too large for a PNG";
    else if (!read)
        *error = pc_dos_strerror(errno);
    ::close(handle);
    // When the read failed, error is already set and the decoder is not called.
    return read && host_png_decode(bytes.data(), bytes.size(), max_pixels, image, error);
}
