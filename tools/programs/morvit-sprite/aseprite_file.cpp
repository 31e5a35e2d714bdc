// SPDX-License-Identifier: Zlib
#include "tools/programs/morvit-sprite/aseprite_file.h"

#include <algorithm>
#include <cstdio>

#include "host/png/png.h"

namespace {

// Parses an Aseprite file into an ASEPRITE_FILE and composites single frames of it.
// AsepriteFile_Parse walks header, frames and chunks through nested Fields readers, while Parser
// holds what one chunk leaves for later ones, and check_cels closes the parse. Compositor and
// AsepriteFile_CompositeCost index layers, links and raw cel data without testing them again, so
// they may be given only a file that parsed successfully. Tilesets are inflated while parsing; cel
// data stay as stored until a frame is drawn.
constexpr size_t kHeaderBytes = 128;
constexpr size_t kFrameHeaderBytes = 16;
constexpr size_t kChunkHeaderBytes = 6;
constexpr unsigned kFileMagic = 0xA5E0;
constexpr unsigned kFrameMagic = 0xF1FA;

// A type that is not listed falls out of the switch in Parser::chunk and is noted, not refused.
constexpr unsigned kOldPalette8 = 0x0004, kOldPalette6 = 0x0011, kLayerChunk = 0x2004, kCelChunk = 0x2005,
                   kCelExtraChunk = 0x2006, kColourProfileChunk = 0x2007, kExternalFilesChunk = 0x2008,
                   kMaskChunk = 0x2016, kPathChunk = 0x2017, kTagsChunk = 0x2018, kPaletteChunk = 0x2019,
                   kUserDataChunk = 0x2020, kSliceChunk = 0x2022, kTilesetChunk = 0x2023;

constexpr uint32_t kUserText = 1, kUserColour = 2, kUserProperties = 4;
constexpr uint32_t kPreciseBounds = 1;
// kIccProfile is a value of the type field and compared whole; kFixedGamma is a bit of the flags.
constexpr unsigned kIccProfile = 2, kFixedGamma = 1;
constexpr uint32_t kNinePatch = 1, kHasPivot = 2;
constexpr uint32_t kExternalTileset = 1, kTilesInFile = 2, kZeroIsEmpty = 4;
// The empty tile of tilesets without kZeroIsEmpty. It is compared with the whole tile value, so
// 8-bit and 16-bit tiles can never match it.
constexpr uint32_t kOldEmptyTile = 0xFFFFFFFF;
constexpr unsigned kColourHasName = 1;

// Little-endian fields of one bounded stretch of the input. A read past the
// end gives 0 and leaves the reader failed.
class Fields {
public:
    Fields(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Failure sticks: after one read past the end, later numbers are 0 and texts empty. A caller
    // can thus read a row of fields and test ok() once.
    bool ok() const { return ok_; }
    size_t left() const { return size_ - at_; }
    const uint8_t* here() const { return data_ + at_; }
    bool skip(size_t n) {
        // A refused skip leaves at_ where it was, so at_ never passes size_ and left() cannot
        // wrap.
        if (!ok_ || n > left()) return ok_ = false;
        at_ += n;
        return true;
    }
    uint32_t u8() { return number(1); }
    uint32_t u16() { return number(2); }
    uint32_t u32() { return number(4); }
    // The cast restores the sign: the bytes F6 FF read as 0xFFF6, which becomes -10.
    int s16() { return static_cast<int16_t>(number(2)); }
    int32_t s32() { return static_cast<int32_t>(number(4)); }
    std::string text() {
        const size_t length = u16();
        // Taken after the length and before skip, so it points at the first character.
        const uint8_t* start = here();
        return skip(length) ? std::string(start, start + length) : std::string();
    }
    std::vector<uint8_t> rest() {
        std::vector<uint8_t> bytes(here(), data_ + size_);
        at_ = size_;
        return bytes;
    }

private:
    uint32_t number(size_t bytes) {
        const uint8_t* p = here();
        // Bounds are settled before p is read, since p may already stand at the end.
        if (!skip(bytes)) return 0;
        uint32_t value = 0;
        // Runs from the last byte to the first: 34 12 gives 0x12, then 0x1234.
        for (size_t i = bytes; i-- > 0;) value = value << 8 | p[i];
        return value;
    }
    const uint8_t* data_;
    size_t size_, at_ = 0;
    bool ok_ = true;
};

// 1, 2 or 4 bytes; parse_header refuses depths other than 8, 16 and 32.
int bytes_per_pixel(int depth) { return depth / 8; }

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// Callers pass sides from 16-bit fields, so the product cannot overflow.
bool too_many_pixels(uint64_t width, uint64_t height) { return width * height > ASEPRITE_FILE_MAX_PIXELS; }

std::string size_text(uint64_t width, uint64_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// The first cel of layer in frame; null when it has none.
const ASEPRITE_FILE_CEL* layer_cel(const ASEPRITE_FILE& file, size_t frame, int layer) {
    // If a frame holds two cels of one layer, the first one counts, for link checks and drawing
    // alike.
    for (const ASEPRITE_FILE_CEL& cel : file.frames[frame].cels)
        if (cel.layer == layer) return &cel;
    return nullptr;
}

// What the chunks leave behind them while the frames are read.
struct Parser {
    ASEPRITE_FILE* file = nullptr;
    std::string* error = nullptr;
    uint32_t frames = 0;  // as the header gives them
    int frame = 0;
    std::vector<int> groups;  // the open group at each child level
    bool new_palette = false, old_palette = false;
    // Kept apart from file->palette until all frames are read, because colours from a new-style
    // palette chunk take precedence.
    std::vector<ASEPRITE_FILE_COLOUR> old_colours;
    // Summed over all tilesets, so the pixel limit holds for them together and not for each.
    uint64_t tileset_pixels = 0;

    // Records something the file holds but this parser does not carry over, once for each kind;
    // parsing goes on.
    void note(const std::string& what) {
        if (std::find(file->unread.begin(), file->unread.end(), what) == file->unread.end())
            file->unread.push_back(what);
    }
    // Gives false so that a check can end in "return fail(...)". frame_chunks then puts the frame
    // and chunk in front of the reason.
    bool fail(const std::string& reason) {
        *error = reason;
        return false;
    }

    // 0x0004 (8-bit channels) and 0x0011 (6-bit): packets of colours after skips.
    void old_palette_chunk(Fields& in, bool six_bit) {
        size_t used = old_colours.size(), index = 0;  // a later chunk changes an earlier one's colours
        // Widened to the full size while packets are read, then cut back to the highest entry
        // reached.
        old_colours.resize(ASEPRITE_FILE_MAX_COLOURS);
        for (uint32_t packets = in.u16(); packets > 0 && in.ok(); --packets) {
            // Each skip counts from the end of the packet before: skip 2 with count 3 fills
            // entries 2 to 4, and a following skip of 1 goes on at entry 6.
            index += in.u8();
            uint32_t count = in.u8();
            // A count of 0 stands for a full palette.
            if (count == 0) count = ASEPRITE_FILE_MAX_COLOURS;
            for (; count > 0 && in.ok(); --count, ++index) {
                uint8_t rgb[3];
                for (uint8_t& c : rgb) c = static_cast<uint8_t>(in.u8());
                if (six_bit)
                    for (uint8_t& c : rgb) c = host_png_widen(c);
                // Colours beyond the last entry are read but not stored, which keeps the reader in
                // step with the next packet. The ok() test keeps the zeros of a failed read out.
                if (in.ok() && index < old_colours.size()) old_colours[index] = {rgb[0], rgb[1], rgb[2], 255};
                used = std::max(used, std::min(index + 1, old_colours.size()));
            }
        }
        old_colours.resize(used);
        old_palette = true;
    }

    bool palette_chunk(Fields& in) {
        // Separate declarators are evaluated left to right, so the fields are read in file order.
        // Reads placed as arguments of one call would lose that guarantee.
        const uint32_t size = in.u32(), from = in.u32(), to = in.u32();
        in.skip(8);
        // A body that is too short returns true here and in the other handlers: frame_chunks tests
        // ok() after each chunk and reports it as cut short.
        if (!in.ok()) return true;
        // to is inclusive and must lie below size: 0 to 15 of 16 passes, 0 to 16 does not. The
        // test precedes the one on frame, so a bad range fails in later frames too.
        if (from > to || to >= size)
            return fail("a palette chunk changes entries " + std::to_string(from) + " to " + std::to_string(to) +
                        " of " + std::to_string(size));
        if (frame > 0) {
            note("palette changes after the first frame");
            return true;
        }
        // Replaces the whole palette, including entries an earlier palette chunk of the first
        // frame had set.
        file->palette.assign(std::min<uint32_t>(size, ASEPRITE_FILE_MAX_COLOURS), {});
        // The ok() test ends the loop early when the range claims more entries than the body has
        // bytes for.
        for (uint64_t index = from; index <= to && in.ok(); ++index) {
            const uint32_t flags = in.u16();
            ASEPRITE_FILE_COLOUR colour;
            colour.r = uint8_t(in.u8()), colour.g = uint8_t(in.u8()), colour.b = uint8_t(in.u8()),
            colour.a = uint8_t(in.u8());
            // The name is not kept, but it has to be read to reach the next entry.
            if (flags & kColourHasName) in.text(), note("colour names");
            if (index < file->palette.size()) file->palette[index] = colour;
        }
        new_palette = true;
        return true;
    }

    bool layer_chunk(Fields& in) {
        ASEPRITE_FILE_LAYER layer;
        layer.flags = int(in.u16()), layer.type = int(in.u16()), layer.child_level = int(in.u16());
        in.skip(4);
        layer.blend_mode = int(in.u16()), layer.opacity = int(in.u8());
        in.skip(3);
        layer.name = in.text();
        // Only tilemap layers carry this field; reading it for another layer could run past the
        // chunk and fail it.
        if (layer.type == ASEPRITE_FILE_TILEMAP_LAYER) layer.tileset = in.u32();
        if (!in.ok()) return true;
        const size_t level = size_t(layer.child_level);
        // A layer may lie at most one level below the innermost open group: after a group at level
        // 0, levels 0 and 1 are accepted and 2 is not. The depth limit also bounds the recursion
        // of draw_group.
        if (level > groups.size() || level > ASEPRITE_FILE_MAX_DEPTH)
            return fail("layer \"" + layer.name + "\" has child level " + std::to_string(level) +
                        " with no group above it, or more than " + std::to_string(ASEPRITE_FILE_MAX_DEPTH));
        // A parent has always been pushed before its children, so the layer tree can have no
        // cycle.
        layer.parent = level == 0 ? -1 : groups[level - 1];
        // Closes the groups at this level and deeper. With group A at level 0 and group B at level
        // 1 open, a layer at level 1 closes B and belongs to A.
        groups.resize(level);
        // The size before push_back is the index this layer is about to get.
        if (layer.type == ASEPRITE_FILE_GROUP_LAYER) groups.push_back(int(file->layers.size()));
        if (layer.type > ASEPRITE_FILE_TILEMAP_LAYER) note("layers of unknown kinds");
        if (layer.flags & ASEPRITE_FILE_LAYER_REFERENCE) note("reference layers");
        file->layers.push_back(std::move(layer));
        return true;
    }

    bool cel_chunk(Fields& in) {
        ASEPRITE_FILE_CEL cel;
        cel.layer = int(in.u16()), cel.x = in.s16(), cel.y = in.s16(), cel.opacity = int(in.u8());
        cel.type = int(in.u16()), cel.z_index = in.s16();
        in.skip(5);
        if (cel.type == ASEPRITE_FILE_LINKED_CEL) {
            // The target cannot be checked yet, as it may lie in a frame still to be read;
            // check_cels does that at the end.
            cel.linked_frame = int(in.u16());
        } else {
            cel.width = int(in.u16()), cel.height = int(in.u16());
        }
        if (cel.type == ASEPRITE_FILE_TILEMAP_CEL) {
            cel.bits_per_tile = int(in.u16());
            cel.tile_id_mask = in.u32(), cel.x_flip_mask = in.u32(), cel.y_flip_mask = in.u32(),
            cel.rotation_mask = in.u32();
            in.skip(10);
        }
        if (!in.ok()) return true;
        const std::string which = "the cel of layer " + std::to_string(cel.layer);
        if (cel.type > ASEPRITE_FILE_TILEMAP_CEL)
            return fail(which + " is of unknown type " + std::to_string(cel.type));
        // A tilemap cel's sides count tiles, so for it the limit is on tiles and not on pixels.
        if (too_many_pixels(uint32_t(cel.width), uint32_t(cel.height)))
            return fail(which + " is " + size_text(uint32_t(cel.width), uint32_t(cel.height)) + ", more than the " +
                        std::to_string(ASEPRITE_FILE_MAX_PIXELS) + " the tool takes");
        if (cel.type == ASEPRITE_FILE_TILEMAP_CEL && cel.bits_per_tile != 8 && cel.bits_per_tile != 16 &&
            cel.bits_per_tile != 32)
            return fail(which + " has " + std::to_string(cel.bits_per_tile) + "-bit tiles; expected 8, 16 or 32");
        const size_t raw = size_t(cel.width) * size_t(cel.height) * size_t(bytes_per_pixel(file->depth));
        // cel_bytes copies this many bytes of a raw cel without another check, so a short one must
        // fail here. A 10x5 cel at 32 bits needs 200 bytes; bytes beyond that are not used.
        if (cel.type == ASEPRITE_FILE_RAW_CEL && in.left() < raw)
            return fail(which + " holds " + std::to_string(in.left()) + " bytes of its " + std::to_string(raw));
        // Pixels for a raw cel, a compressed stream for image and tilemap cels that are inflated
        // when drawn.
        cel.data = in.rest();
        if (cel.z_index != 0) note("cel z-indices");
        file->frames.back().cels.push_back(std::move(cel));
        return true;
    }

    bool tags_chunk(Fields& in) {
        const uint32_t count = in.u16();
        in.skip(8);
        for (uint32_t k = 0; k < count && in.ok(); ++k) {
            ASEPRITE_FILE_TAG tag;
            tag.from = int(in.u16()), tag.to = int(in.u16()), tag.direction = int(in.u8());
            // The read also moves the reader on, so it is needed whatever becomes of the value.
            if (in.u16() != 0) note("tag repeat counts");
            in.skip(10);
            tag.name = in.text();
            if (!in.ok()) break;
            // Tested against the header's count, since file->frames holds only the frames read so
            // far. lay_out relies on this when it turns tags into frame numbers.
            if (tag.from > tag.to || uint32_t(tag.to) >= frames)
                return fail("tag \"" + tag.name + "\" runs from frame " + std::to_string(tag.from) + " to " +
                            std::to_string(tag.to) + " of " + std::to_string(frames));
            file->tags.push_back(std::move(tag));
        }
        return true;
    }

    bool slice_chunk(Fields& in) {
        ASEPRITE_FILE_SLICE slice;
        const uint32_t keys = in.u32(), flags = in.u32();
        in.skip(4);
        slice.name = in.text();
        slice.nine_patch = flags & kNinePatch, slice.has_pivot = flags & kHasPivot;
        // Five 32-bit fields a key, four more for a 9-patch and two for a pivot: 20 + 16 + 8 = 44
        // bytes with both.
        const size_t key_bytes = 20 + (slice.nine_patch ? 16 : 0) + (slice.has_pivot ? 8 : 0);
        if (!in.ok()) return true;
        // Dividing avoids the overflow that multiplying two large values could bring. Once it
        // passes, the keys are known to fit, so the loop needs no ok() test: 3 keys with pivots
        // need 3 * 28 = 84 bytes.
        if (keys > in.left() / key_bytes)
            return fail("slice \"" + slice.name + "\" has " + std::to_string(keys) + " keys in " +
                        std::to_string(in.left()) + " bytes");
        for (uint32_t k = 0; k < keys; ++k) {
            ASEPRITE_FILE_SLICE_KEY key;
            key.frame = in.u32(), key.x = in.s32(), key.y = in.s32(), key.width = in.u32(), key.height = in.u32();
            if (slice.nine_patch) in.skip(16);
            if (slice.has_pivot) key.pivot_x = in.s32(), key.pivot_y = in.s32();
            slice.keys.push_back(key);
        }
        file->slices.push_back(std::move(slice));
        return true;
    }

    bool tileset_chunk(Fields& in) {
        ASEPRITE_FILE_TILESET tileset;
        tileset.id = in.u32(), tileset.flags = in.u32(), tileset.tiles = in.u32();
        tileset.tile_width = int(in.u16()), tileset.tile_height = int(in.u16());
        in.skip(16);
        tileset.name = in.text();
        tileset.zero_is_empty = tileset.flags & kZeroIsEmpty;
        if (tileset.flags & kExternalTileset) in.skip(8), note("external files");
        if (!in.ok()) return true;
        if (tileset.tile_width == 0 || tileset.tile_height == 0)
            return fail("tileset \"" + tileset.name + "\" has tiles of " +
                        size_text(uint32_t(tileset.tile_width), uint32_t(tileset.tile_height)) + " pixels");
        // Without this flag pixels stays empty, and draw_tilemap refuses a layer that needs the
        // tileset.
        if (tileset.flags & kTilesInFile) {
            // The tiles are stacked in one column: 10 tiles of 16x16 make a picture of 16x160, or
            // 2560 pixels. Even the largest field values keep this product within 64 bits.
            const uint64_t width = uint32_t(tileset.tile_width),
                           height = uint64_t(uint32_t(tileset.tile_height)) * tileset.tiles;
            // tileset_pixels never exceeds the limit, so the subtraction cannot wrap.
            if (width * height > ASEPRITE_FILE_MAX_PIXELS - tileset_pixels)
                return fail("tileset \"" + tileset.name + "\" takes the tilesets past the " +
                            std::to_string(ASEPRITE_FILE_MAX_PIXELS) + " pixels the tool takes");
            tileset_pixels += width * height;
            const uint32_t length = in.u32();
            const uint8_t* stream = in.here();
            if (!in.skip(length)) return true;
            std::string reason;
            // Inflated to the size of all the tiles, which is the range draw_tilemap indexes by
            // tile id.
            if (!host_png_inflate(stream, length, size_t(width * height) * size_t(bytes_per_pixel(file->depth)),
                                  &tileset.pixels, &reason))
                return fail("tileset \"" + tileset.name + "\": " + reason);
        }
        file->tilesets.push_back(std::move(tileset));
        return true;
    }

    void user_data_chunk(Fields& in) {
        const uint32_t flags = in.u32();
        if (flags & (kUserText | kUserProperties)) note("user data");
        if (flags & kUserColour) note("user data colours");
    }

    void colour_profile_chunk(Fields& in) {
        const uint32_t type = in.u16(), flags = in.u16();
        if (type == kIccProfile) note("an ICC colour profile");
        if (flags & kFixedGamma) note("a fixed gamma");
    }

    bool chunk(unsigned type, Fields& in) {
        switch (type) {
            case kOldPalette8:
            case kOldPalette6:
                old_palette_chunk(in, type == kOldPalette6);
                return true;
            case kPaletteChunk:
                return palette_chunk(in);
            case kLayerChunk:
                return layer_chunk(in);
            case kCelChunk:
                return cel_chunk(in);
            case kCelExtraChunk:
                if (in.u32() & kPreciseBounds) note("precise cel bounds");
                return true;
            case kColourProfileChunk:
                colour_profile_chunk(in);
                return true;
            case kExternalFilesChunk:
                note("external files");
                return true;
            case kMaskChunk:
                note("masks");
                return true;
            case kPathChunk:
                note("paths");
                return true;
            case kTagsChunk:
                return tags_chunk(in);
            case kUserDataChunk:
                user_data_chunk(in);
                return true;
            case kSliceChunk:
                return slice_chunk(in);
            case kTilesetChunk:
                return tileset_chunk(in);
        }
        // The chunk's size is enough to step over it, so an unknown kind does not stop the parse.
        note("unknown chunk " + hex(type));
        return true;
    }

    bool frame_chunks(Fields& in, uint32_t chunks) {
        for (uint32_t c = 0; c < chunks; ++c) {
            const std::string where = "frame " + std::to_string(frame) + ", chunk " + std::to_string(c);
            const uint32_t size = in.u32();
            const unsigned type = in.u16();
            if (!in.ok()) return fail(where + ": cut short");
            // size includes the 6 bytes of its own header. The first test has to precede the
            // subtraction, which is unsigned and would wrap for a smaller size.
            if (size < kChunkHeaderBytes || size - kChunkHeaderBytes > in.left())
                return fail(where + ": a size of " + std::to_string(size) + " bytes runs past its frame");
            // The chunk gets a reader of its own, so a handler that reads too far fails instead of
            // running into the next chunk.
            Fields body(in.here(), size - kChunkHeaderBytes);
            // Moves past the whole chunk before it is parsed, so a handler may leave part of its
            // body unread.
            in.skip(body.left());
            // The new text is built from *error before fail stores it there.
            if (!chunk(type, body)) return fail(where + " (" + hex(type) + "): " + *error);
            if (!body.ok()) return fail(where + " (" + hex(type) + "): cut short");
        }
        return true;
    }

    bool check_cels() {
        // Runs once all frames are read: a link may point to a later frame, and a layer chunk may
        // come after a cel of that layer.
        for (size_t f = 0; f < file->frames.size(); ++f)
            for (const ASEPRITE_FILE_CEL& cel : file->frames[f].cels) {
                const std::string where =
                    "frame " + std::to_string(f) + ": the cel of layer " + std::to_string(cel.layer);
                if (size_t(cel.layer) >= file->layers.size())
                    return fail(where + ", of " + std::to_string(file->layers.size()) + " layers");
                if (cel.type != ASEPRITE_FILE_LINKED_CEL) continue;
                const ASEPRITE_FILE_CEL* target = size_t(cel.linked_frame) < file->frames.size()
                                                      ? layer_cel(*file, size_t(cel.linked_frame), cel.layer)
                                                      : nullptr;
                // A link must lead straight to a cel with data; a link to a link is refused.
                // draw_cel and AsepriteFile_CompositeCost can therefore follow a single step and
                // use the result without a null test.
                if (target == nullptr || target->type == ASEPRITE_FILE_LINKED_CEL)
                    return fail(where + " links to frame " + std::to_string(cel.linked_frame) +
                                ", which has no cel of its own on that layer");
            }
        return true;
    }
};

// Expects a reader over the full 128 bytes, which these reads do not exhaust, so ok() is not
// tested. error must be empty on entry, since the result is whether it still is.
bool parse_header(Fields& in, ASEPRITE_FILE* file, size_t size, uint32_t* frames, std::string* error) {
    const uint32_t file_size = in.u32();
    if (in.u16() != kFileMagic) {
        *error = "not an Aseprite file (no A5E0 magic)";
        return false;
    }
    *frames = in.u16();
    file->width = int(in.u16()), file->height = int(in.u16()), file->depth = int(in.u16());
    file->flags = in.u32();
    in.skip(2 + 8);
    file->transparent_index = int(in.u8());
    in.skip(3 + 2);
    file->pixel_width = int(in.u8()), file->pixel_height = int(in.u8());
    // Bytes after the size the header gives are accepted; only a file shorter than that is
    // refused.
    if (file_size > size) {
        *error =
            "cut short: the header gives " + std::to_string(file_size) + " bytes, the file has " + std::to_string(size);
    } else if (file->depth != ASEPRITE_FILE_INDEXED && file->depth != ASEPRITE_FILE_GREY &&
               file->depth != ASEPRITE_FILE_RGBA) {
        *error = "a colour depth of " + std::to_string(file->depth) + " bits; expected 8, 16 or 32";
    } else if (file->width == 0 || file->height == 0 || *frames == 0) {
        *error = "a " + size_text(uint32_t(file->width), uint32_t(file->height)) + " canvas of " +
                 std::to_string(*frames) + " frames holds nothing";
    } else if (too_many_pixels(uint32_t(file->width), uint32_t(file->height))) {
        *error = "a " + size_text(uint32_t(file->width), uint32_t(file->height)) + " canvas is larger than the " +
                 std::to_string(ASEPRITE_FILE_MAX_PIXELS) + " pixels the tool takes";
    }
    return error->empty();
}

}  // namespace

// Clears file and error first. On failure file is left as far as it was filled and must not be
// used.
bool AsepriteFile_Parse(const uint8_t* data, size_t size, ASEPRITE_FILE* file, std::string* error) {
    *file = {};
    error->clear();
    // Must come before the header reader is made, which takes 128 bytes for granted.
    if (size < kHeaderBytes) {
        *error = "cut short: " + std::to_string(size) + " bytes, less than the 128-byte header";
        return false;
    }
    Fields header(data, kHeaderBytes);
    uint32_t frames = 0;
    if (!parse_header(header, file, size, &frames, error)) return false;
    Parser parser;
    parser.file = file, parser.error = error, parser.frames = frames;
    file->frames.reserve(frames);  // at most 65535 empty frames; tags are checked against it
    Fields in(data + kHeaderBytes, size - kHeaderBytes);
    for (uint32_t f = 0; f < frames; ++f) {
        parser.frame = int(f);
        const std::string where = "frame " + std::to_string(f);
        const uint32_t bytes = in.u32(), magic = in.u16(), old_chunks = in.u16(), duration = in.u16();
        in.skip(2);
        const uint32_t new_chunks = in.u32();
        if (!in.ok()) return parser.fail(where + ": cut short");
        if (magic != kFrameMagic) return parser.fail(where + ": no F1FA magic");
        // As with chunks, the size includes the frame's own 16-byte header, so a smaller value is
        // ruled out before the subtraction.
        if (bytes < kFrameHeaderBytes || bytes - kFrameHeaderBytes > in.left())
            return parser.fail(where + ": a size of " + std::to_string(bytes) + " bytes runs past the file");
        // Pushed before the chunks are read, because cel_chunk appends to frames.back().
        file->frames.push_back({int(duration), {}});
        Fields body(in.here(), bytes - kFrameHeaderBytes);
        // Steps over the whole frame, so the next header is found even if the chunks leave bytes
        // over.
        in.skip(body.left());
        // A 32-bit count of 0 means that the 16-bit one holds.
        const uint32_t chunks = new_chunks != 0 ? new_chunks : old_chunks;
        if (!parser.frame_chunks(body, chunks)) return false;
    }
    // Old-style colours serve only when no new-style chunk set the palette; a file may carry both.
    if (!parser.new_palette && parser.old_palette) file->palette = parser.old_colours;
    return parser.check_cels();
}

std::string AsepriteFile_BlendModeName(int mode) {
    static const char* const kNames[] = {"Normal",     "Multiply",    "Screen",     "Overlay",    "Darken",
                                         "Lighten",    "Color Dodge", "Color Burn", "Hard Light", "Soft Light",
                                         "Difference", "Exclusion",   "Hue",        "Saturation", "Color",
                                         "Luminosity", "Addition",    "Subtract",   "Divide"};
    constexpr int kCount = int(sizeof kNames / sizeof kNames[0]);
    // The table covers modes 0 to 18; 19 gives "unknown (19)".
    return mode >= 0 && mode < kCount ? kNames[mode] : "unknown (" + std::to_string(mode) + ")";
}

namespace {

constexpr int kOpaque = 255;

// Divides a product of two values in 0..255 by 255, rounded to nearest: 100 * 150 = 15000 gives
// 15127 / 255 = 59. A factor of 255 leaves the other value unchanged.
int div255(int value) { return (value + 127) / 255; }

using Picture = std::vector<ASEPRITE_FILE_PIXEL>;

// Draws src over dst with Normal blending at opacity (0..255).
void blend(ASEPRITE_FILE_PIXEL* dst, ASEPRITE_FILE_PIXEL src, int opacity) {
    const int sa = div255(src.a * opacity);
    // Nothing to draw. Leaving here also keeps ra above zero for the division further down.
    if (sa == 0) return;
    const int da = dst->a;
    // An opaque source, or one drawn over an empty pixel, replaces the pixel whole. It keeps its
    // palette index, which frame_pixels needs to carry indices over.
    if (sa == kOpaque || da == 0) {
        src.a = uint8_t(sa);
        *dst = src;
        return;
    }
    // The alpha the two cover together: 128 over 128 gives 128 + 128 - 64 = 192, and anything over
    // 255 stays 255.
    const int ra = sa + da - div255(sa * da);
    // Moves d towards s by the share sa / ra: from 100 to 200 with sa 128 and ra 255 it adds 12800
    // / 255 = 50 and gives 150. ra is never below sa, so the result stays between d and s.
    auto mix = [&](uint8_t d, uint8_t s) { return uint8_t(d + (int(s) - int(d)) * sa / ra); };
    dst->r = mix(dst->r, src.r), dst->g = mix(dst->g, src.g), dst->b = mix(dst->b, src.b);
    dst->a = uint8_t(ra);
    // A mixed colour no longer belongs to one palette entry.
    dst->index = -1;
}

class Compositor {
public:
    Compositor(const ASEPRITE_FILE& file, int frame, std::string* error)
        : file_(file), frame_(frame), error_(error), children_(file.layers.size() + 1) {
        // Layers outside any group have parent -1 and land in children_[0]. File order is kept,
        // and it is the order of drawing.
        for (size_t i = 0; i < file.layers.size(); ++i) children_[size_t(file.layers[i].parent + 1)].push_back(int(i));
    }

    // Draws the layers a group holds; -1 stands for the canvas itself. Calls itself through
    // draw_layer for nested groups.
    bool draw_group(int group, Picture* picture) {
        for (int layer : children_[size_t(group + 1)])
            if (!draw_layer(layer, picture)) return false;
        return true;
    }

private:
    bool fail(const ASEPRITE_FILE_LAYER& layer, const std::string& reason) {
        *error_ = "layer \"" + layer.name + "\" " + reason;
        return false;
    }

    bool draw_layer(int index, Picture* picture) {
        const ASEPRITE_FILE_LAYER& layer = file_.layers[size_t(index)];
        const bool group = layer.type == ASEPRITE_FILE_GROUP_LAYER;
        // These layers are passed over before the blend mode is looked at, so a hidden layer with
        // an unsupported mode is no error. Skipping a hidden group skips all it holds.
        if (!(layer.flags & ASEPRITE_FILE_LAYER_VISIBLE) || (layer.flags & ASEPRITE_FILE_LAYER_REFERENCE) ||
            layer.type > ASEPRITE_FILE_TILEMAP_LAYER)
            return true;
        // A group's blend mode and opacity count only when the header says so.
        const bool group_valid = (file_.flags & ASEPRITE_FILE_GROUP_OPACITY_VALID) != 0;
        if ((!group || group_valid) && layer.blend_mode != 0)
            return fail(layer, "uses the " + AsepriteFile_BlendModeName(layer.blend_mode) +
                                   " blend mode; only Normal layers can be composited");
        const bool opacity_valid = group ? group_valid : (file_.flags & ASEPRITE_FILE_LAYER_OPACITY_VALID) != 0;
        // Without the matching header flag the stored opacity is ignored and the layer counts as
        // opaque.
        const int opacity = opacity_valid ? layer.opacity : kOpaque;
        if (!group) return draw_cel(layer, index, opacity, picture);
        if (opacity == kOpaque) return draw_group(index, picture);
        // A translucent group is drawn on a picture of its own and then blended as one. Applying
        // the opacity to each layer instead would let lower layers show through the upper ones.
        Picture own_picture(picture->size());
        if (!draw_group(index, &own_picture)) return false;
        for (size_t i = 0; i < picture->size(); ++i) blend(&(*picture)[i], own_picture[i], opacity);
        return true;
    }

    // The cel's pixels or tiles, raw.
    bool cel_bytes(const ASEPRITE_FILE_LAYER& layer, const ASEPRITE_FILE_CEL& cel, size_t unit,
                   std::vector<uint8_t>* bytes) {
        const size_t size = size_t(cel.width) * size_t(cel.height) * unit;
        if (cel.type == ASEPRITE_FILE_RAW_CEL) {
            // cel_chunk has made sure that data holds at least size bytes.
            bytes->assign(cel.data.begin(), cel.data.begin() + std::ptrdiff_t(size));
            return true;
        }
        std::string reason;
        return host_png_inflate(cel.data.data(), cel.data.size(), size, bytes, &reason) ||
               fail(layer, "in frame " + std::to_string(frame_) + ": " + reason);
    }

    ASEPRITE_FILE_PIXEL pixel(const uint8_t* p, bool background) const {
        ASEPRITE_FILE_PIXEL out;
        if (file_.depth == ASEPRITE_FILE_RGBA) {
            out.r = p[0], out.g = p[1], out.b = p[2], out.a = p[3];
        } else if (file_.depth == ASEPRITE_FILE_GREY) {
            out.r = out.g = out.b = p[0], out.a = p[1];
        } else {
            out.index = p[0];
            // An index past the palette has no colour to look up, yet its pixel counts as opaque
            // and keeps its index.
            if (p[0] < file_.palette.size()) {
                const ASEPRITE_FILE_COLOUR& c = file_.palette[p[0]];
                out.r = c.r, out.g = c.g, out.b = c.b, out.a = c.a;
            } else {
                out.a = kOpaque;
            }
            // On a background layer the transparent index is an ordinary colour; elsewhere it
            // clears the pixel, whatever alpha the palette gives.
            if (p[0] == file_.transparent_index && !background) out.a = 0;
        }
        return out;
    }

    bool draw_cel(const ASEPRITE_FILE_LAYER& layer, int index, int layer_opacity, Picture* picture) {
        const ASEPRITE_FILE_CEL* cel = layer_cel(file_, size_t(frame_), index);
        if (cel == nullptr) return true;
        // From here on the target's place, size and opacity are used, not those of the linked cel.
        if (cel->type == ASEPRITE_FILE_LINKED_CEL) cel = layer_cel(file_, size_t(cel->linked_frame), index);
        // Both opacities multiply: 128 and 128 give 64.
        const int opacity = div255(cel->opacity * layer_opacity);
        const bool background = layer.flags & ASEPRITE_FILE_LAYER_BACKGROUND;
        // Comes before the test on the layer, so draw_tilemap has to check for itself that the
        // layer holds tilemaps.
        if (cel->type == ASEPRITE_FILE_TILEMAP_CEL) return draw_tilemap(layer, *cel, opacity, picture);
        if (layer.type == ASEPRITE_FILE_TILEMAP_LAYER) return fail(layer, "holds an image cel");
        const size_t unit = size_t(bytes_per_pixel(file_.depth));
        std::vector<uint8_t> bytes;
        if (!cel_bytes(layer, *cel, unit, &bytes)) return false;
        for_each_covered(
            *cel, cel->width, cel->height,
            [&](int u, int v, ASEPRITE_FILE_PIXEL* dst) {
                blend(dst, pixel(&bytes[(size_t(v) * size_t(cel->width) + size_t(u)) * unit], background), opacity);
                return true;
            },
            picture);
        return true;
    }

    // Calls draw(u, v, pixel) for each canvas pixel the cel's width x height
    // pixels at its place cover, (u, v) counting from the cel's corner.
    template <typename Draw>
    bool for_each_covered(const ASEPRITE_FILE_CEL& cel, int64_t width, int64_t height, Draw draw, Picture* picture) {
        // Clips to the canvas: a cel at x = -3 and 10 wide on a canvas 5 wide covers x 0 to 4,
        // with u from 3 to 7. A cel wholly outside gives empty loops. 64 bits are needed because a
        // tilemap's width in pixels is a product of two 16-bit fields.
        const int64_t x0 = std::max<int64_t>(cel.x, 0), y0 = std::max<int64_t>(cel.y, 0);
        const int64_t x1 = std::min<int64_t>(cel.x + width, file_.width),
                      y1 = std::min<int64_t>(cel.y + height, file_.height);
        for (int64_t y = y0; y < y1; ++y)
            for (int64_t x = x0; x < x1; ++x)
                if (!draw(int(x - cel.x), int(y - cel.y), &(*picture)[size_t(y) * size_t(file_.width) + size_t(x)]))
                    return false;
        return true;
    }

    const ASEPRITE_FILE_TILESET* find_tileset(uint32_t id) const {
        // Layers name a tileset by its id, not its position; of two with one id the first is used.
        for (const ASEPRITE_FILE_TILESET& tileset : file_.tilesets)
            if (tileset.id == id) return &tileset;
        return nullptr;
    }

    bool draw_tilemap(const ASEPRITE_FILE_LAYER& layer, const ASEPRITE_FILE_CEL& cel, int opacity, Picture* picture) {
        const ASEPRITE_FILE_TILESET* tileset = find_tileset(layer.tileset);
        if (layer.type != ASEPRITE_FILE_TILEMAP_LAYER) return fail(layer, "holds a tilemap cel");
        if (tileset == nullptr || tileset->pixels.empty())
            return fail(layer,
                        "uses tileset " + std::to_string(layer.tileset) + ", whose tiles the file does not hold");
        // cel_chunk admits only 8, 16 and 32 bits, so unit is 1, 2 or 4.
        const size_t unit = size_t(cel.bits_per_tile / 8), pixel_unit = size_t(bytes_per_pixel(file_.depth));
        std::vector<uint8_t> tiles;
        if (!cel_bytes(layer, cel, unit, &tiles)) return false;
        // tileset_chunk refuses tiles with a zero side, so the divisions below are defined.
        const int tw = tileset->tile_width, th = tileset->tile_height;
        return for_each_covered(
            cel, int64_t(cel.width) * tw, int64_t(cel.height) * th,
            [&](int u, int v, ASEPRITE_FILE_PIXEL* dst) {
                // With tiles 16 wide, u = 37 falls in column 2 and, further down, on that tile's
                // pixel column 5.
                const uint8_t* p = &tiles[(size_t(v / th) * size_t(cel.width) + size_t(u / tw)) * unit];
                uint32_t value = 0;
                for (size_t i = unit; i-- > 0;) value = value << 8 | p[i];
                const uint32_t id = value & cel.tile_id_mask;
                // With zero_is_empty the masked id decides, so tile 0 is empty even with flip bits
                // set. Otherwise the unmasked value has to match.
                if (tileset->zero_is_empty ? id == 0 : value == kOldEmptyTile) return true;
                // Keeps the pixel offset below within the tileset. Only tiles that reach the
                // canvas are tested.
                if (id >= tileset->tiles)
                    return fail(layer, "in frame " + std::to_string(frame_) + " shows tile " + std::to_string(id) +
                                           " of a tileset of " + std::to_string(tileset->tiles));
                int tu = u % tw, tv = v % th;
                // Works back from the canvas pixel to the tile pixel it shows, so the flips are
                // applied to the coordinates before the rotation; another order would show a
                // different picture.
                if (value & cel.x_flip_mask) tu = tw - 1 - tu;
                if (value & cel.y_flip_mask) tv = th - 1 - tv;
                if (value & cel.rotation_mask) {
                    // The rotation swaps rows and columns, which stays within the tile only if
                    // both sides are equal.
                    if (tw != th) return fail(layer, "rotates tiles that are not square");
                    // Saved because tv is overwritten before tu takes its value. In a 16x16 tile,
                    // (3, 5) reads the tile's pixel (5, 12).
                    const int turned = tv;
                    tv = tw - 1 - tu, tu = turned;
                }
                // Follows the single column of tiles: tile 2, row 3, column 4 of 16x16 tiles is
                // pixel (2 * 16 + 3) * 16 + 4 = 564.
                const size_t at = (size_t(id) * size_t(th) + size_t(tv)) * size_t(tw) + size_t(tu);
                blend(dst, pixel(&tileset->pixels[at * pixel_unit], false), opacity);
                return true;
            },
            picture);
    }

    const ASEPRITE_FILE& file_;
    int frame_;
    std::string* error_;
    std::vector<std::vector<int>> children_;  // [group + 1]: the layers it holds, bottom first
};

}  // namespace

// An estimate from sizes alone, for a frame number within the file. A 100x100 canvas with one
// group and one 50x40 cel costs 10000 + 10000 + 2000 + 10000 = 32000.
uint64_t AsepriteFile_CompositeCost(const ASEPRITE_FILE& file, int frame) {
    const uint64_t canvas = uint64_t(file.width) * uint64_t(file.height);
    uint64_t cost = canvas;
    // A group may need a picture of its own and a pass to blend it. Hidden groups count as well.
    for (const ASEPRITE_FILE_LAYER& layer : file.layers)
        if (layer.type == ASEPRITE_FILE_GROUP_LAYER) cost += canvas;
    for (const ASEPRITE_FILE_CEL& cel : file.frames[size_t(frame)].cels) {
        const ASEPRITE_FILE_CEL* shown =
            cel.type == ASEPRITE_FILE_LINKED_CEL ? layer_cel(file, size_t(cel.linked_frame), cel.layer) : &cel;
        // The cel's own size stands for unpacking it, even where it lies off the canvas, and the
        // canvas for the pixels it can cover at most. A link costs as much as its target, whose
        // data are unpacked again.
        cost += uint64_t(shown->width) * uint64_t(shown->height) + canvas;
    }
    return cost;
}

bool AsepriteFile_Composite(const ASEPRITE_FILE& file, int frame, std::vector<ASEPRITE_FILE_PIXEL>* picture,
                            std::string* error) {
    // Starts from an empty picture in canvas rows, whatever it held before. If compositing fails,
    // it is left partly drawn.
    picture->assign(size_t(file.width) * size_t(file.height), {});
    Compositor compositor(file, frame, error);
    return compositor.draw_group(-1, picture);
}
