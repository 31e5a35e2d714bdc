// SPDX-License-Identifier: Zlib
#include "tests/tools/aseprite_writer.h"

#include "host/png/png_private.h"

namespace tools_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low bytes of value, lowest first, and drops the rest. A negative int cast by the
// caller keeps its two's complement form: -1 in 2 bytes is FF FF. bytes must not exceed 4, the
// width of value.
void put(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
// The text has a two-byte length before it and no terminator.
void put_text(Bytes& out, const std::string& text) {
    put(out, uint32_t(text.size()), 2);
    out.insert(out.end(), text.begin(), text.end());
}
void zeros(Bytes& out, size_t n) { out.insert(out.end(), n, 0); }

Bytes compressed(const Bytes& raw, bool damaged = false) {
    Bytes stream = png_private::deflate(raw.data(), raw.size());
    // A zlib stream ends with its checksum, so flipping a bit of the last byte spoils that and
    // leaves the length and the packed data as they were.
    if (damaged) stream.back() ^= 1;
    return stream;
}

// Collects the chunks of one frame. The frame header precedes them in the file but needs their
// total size and count, so they are gathered first.
struct Chunks {
    Bytes bytes;
    uint32_t count = 0;
    void add(unsigned type, const Bytes& data) {
        // The stored size includes the chunk's own header of 4 + 2 bytes: 10 bytes of data give
        // 16.
        put(bytes, uint32_t(6 + data.size()), 4);
        put(bytes, type, 2);
        bytes.insert(bytes.end(), data.begin(), data.end());
        ++count;
    }
};

Bytes palette_chunk(const AseDocument& d) {
    Bytes c;
    put(c, uint32_t(d.palette.size()), 4);
    put(c, 0, 4);
    // First and last index are both inclusive. The palette must not be empty, or the subtraction
    // wraps; aseprite_file() checks that.
    put(c, uint32_t(d.palette.size() - 1), 4);
    zeros(c, 8);
    for (const auto& colour : d.palette) {
        put(c, 0, 2);
        c.insert(c.end(), colour.begin(), colour.end());
    }
    return c;
}

// One packet of the whole palette (a count of 0 is 256).
Bytes old_palette_chunk(const AseDocument& d) {
    Bytes c;
    put(c, 1, 2);
    put(c, 0, 1);
    put(c, uint32_t(d.palette.size() & 0xFF), 1);
    // The old chunk has no alpha, so only the first three bytes of each colour go in.
    for (const auto& colour : d.palette) c.insert(c.end(), colour.begin(), colour.begin() + 3);
    return c;
}

Bytes layer_chunk(const AseLayer& layer) {
    Bytes c;
    for (int v : {layer.flags, layer.type, layer.level, 0, 0, layer.blend}) put(c, uint32_t(v), 2);
    put(c, uint32_t(layer.opacity), 1);
    zeros(c, 3);
    put_text(c, layer.name);
    // Only a tilemap layer has this field; on another type it would be four stray bytes.
    if (layer.type == 2) put(c, layer.tileset, 4);
    return c;
}

Bytes tileset_chunk(const AseTileset& t) {
    Bytes c;
    put(c, t.id, 4);
    put(c, 2 | 4, 4);  // tiles in the file, tile 0 empty
    put(c, t.tiles, 4);
    put(c, uint32_t(t.tile_width), 2);
    put(c, uint32_t(t.tile_height), 2);
    put(c, 1, 2);
    zeros(c, 14);
    put_text(c, "tiles");
    const Bytes stream = compressed(t.pixels);
    put(c, uint32_t(stream.size()), 4);
    c.insert(c.end(), stream.begin(), stream.end());
    return c;
}

Bytes tags_chunk(const std::vector<AseTag>& tags) {
    Bytes c;
    put(c, uint32_t(tags.size()), 2);
    zeros(c, 8);
    for (const AseTag& tag : tags) {
        put(c, uint32_t(tag.from), 2);
        put(c, uint32_t(tag.to), 2);
        zeros(c, 1 + 2 + 6 + 4);  // forward, no repeat count, reserved, colour
        put_text(c, tag.name);
    }
    return c;
}

Bytes slice_chunk(const AseSlice& slice) {
    Bytes c;
    put(c, uint32_t(slice.keys.size()), 4);
    // This flag announces the pivot pair that ends each key below, so the two must change
    // together.
    put(c, 2, 4);  // with pivots
    put(c, 0, 4);
    put_text(c, slice.name);
    for (const AseSliceKey& key : slice.keys)
        for (uint32_t v : {key.frame, uint32_t(key.x), uint32_t(key.y), key.width, key.height, uint32_t(key.pivot_x),
                           uint32_t(key.pivot_y)})
            put(c, v, 4);
    return c;
}

Bytes cel_chunk(const AseCel& cel) {
    Bytes c;
    put(c, uint32_t(cel.layer), 2);
    put(c, uint32_t(cel.x), 2);
    put(c, uint32_t(cel.y), 2);
    put(c, uint32_t(cel.opacity), 1);
    put(c, uint32_t(cel.type), 2);
    zeros(c, 2 + 5);  // z-index 0, reserved
    // A linked cel ends after its frame number, with no size or pixels.
    if (cel.type == 1) {
        put(c, uint32_t(cel.linked), 2);
        return c;
    }
    put(c, uint32_t(cel.width), 2);
    put(c, uint32_t(cel.height), 2);
    if (cel.type == 3) {
        // Bits per tile, then the masks that split a tile word into its number and its x flip, y
        // flip and rotation.
        put(c, 32, 2);
        for (uint32_t mask : {0x1FFFFFFFu, kAseXFlip, kAseYFlip, kAseRotate}) put(c, mask, 4);
        zeros(c, 10);
    }
    // A raw cel ignores the damaged flag, which acts on compressed data only.
    const Bytes data = cel.type == 0 ? cel.pixels : compressed(cel.pixels, cel.damaged);
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

}  // namespace

std::vector<uint8_t> aseprite_file(const AseDocument& d) {
    // The header takes 128 bytes; the fields below fill the first 36 and the rest stay zero.
    Bytes out(128, 0);
    Bytes header;
    put(header, 0, 4);  // the file size, set below
    put(header, 0xA5E0, 2);
    for (int v : {int(d.frames.size()), d.width, d.height, d.depth}) put(header, uint32_t(v), 2);
    put(header, d.flags, 4);
    put(header, 100, 2);
    zeros(header, 8);
    put(header, uint32_t(d.transparent), 1);
    zeros(header, 3);
    put(header, uint32_t(d.palette.size()), 2);
    put(header, 1, 1);
    put(header, 1, 1);
    std::copy(header.begin(), header.end(), out.begin());
    for (size_t f = 0; f < d.frames.size(); ++f) {
        Chunks chunks;
        // What belongs to the whole document goes into the first frame, with the layers ahead of
        // the cels that refer to them by index.
        if (f == 0) {
            if (!d.palette.empty())
                d.old_palette ? chunks.add(0x0004, old_palette_chunk(d)) : chunks.add(0x2019, palette_chunk(d));
            for (const AseTileset& tileset : d.tilesets) chunks.add(0x2023, tileset_chunk(tileset));
            for (const AseLayer& layer : d.layers) chunks.add(0x2004, layer_chunk(layer));
            if (!d.tags.empty()) chunks.add(0x2018, tags_chunk(d.tags));
            for (const AseSlice& slice : d.slices) chunks.add(0x2022, slice_chunk(slice));
        }
        for (const AseCel& cel : d.frames[f]) chunks.add(0x2005, cel_chunk(cel));
        // The 16 is the frame header itself: 4 + 2 + 2 + 2 + 2 + 4 bytes.
        put(out, uint32_t(16 + chunks.bytes.size()), 4);
        put(out, 0xF1FA, 2);
        // The count is written twice: here cut to 16 bits, and in full in the four-byte field that
        // ends the header.
        put(out, chunks.count, 2);
        put(out, 100, 2);
        zeros(out, 2);
        put(out, chunks.count, 4);
        out.insert(out.end(), chunks.bytes.begin(), chunks.bytes.end());
    }
    // The total is known only once the last frame is in, so it is patched over the four zero bytes
    // at the start.
    const uint32_t size = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[size_t(i)] = static_cast<uint8_t>(size >> (8 * i));
    return out;
}

}  // namespace tools_test
