// SPDX-License-Identifier: Zlib
// The sheet data other tools write beside a sprite sheet, json-hash or
// json-array, read into a sprite description: frames placed by their
// rectangles, frame tags as rotations and slices' pivots as hot spots.
#include <algorithm>
#include <iterator>

#include "tools/programs/morvit-sprite/sprite_description.h"
#include "tools/programs/morvit-sprite/sprite_description_private.h"

namespace {

using sprite_description_private::json;
using sprite_description_private::read_remap;
using sprite_description_private::Reader;

// Reads sheet data in two stages. The read_ functions first check the JSON and gather frames, tags
// and slices into small local structs; lay_out then lists in sources which data frame fills each
// cell, and SpriteDescription_ParseSheetData builds the cells from that list. Frames come before
// tags because a tag's range is checked against the frame count. The checks report through Reader,
// which records the reason and returns false, so they can be chained and stop at the first fault.
constexpr int kMaxSide = SPRITE_DESCRIPTION_MAX_SIDE;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Frame {
    Rect sheet;     // in the sheet
    // Always as wide and high as sheet once read_frame accepts the frame; only the position
    // differs.
    Rect placed;    // where that lies in the cell
    int width = 0;  // the cell's size
    int height = 0;
};

struct Tag {
    std::string name;
    // Both ends belong to the tag: from 4 to 7 is four frames.
    int from = 0, to = 0;
};

// A key of a slice that gives a hot spot: from its frame until the next key.
struct Key {
    int frame = 0;
    // spot has a meaning only when this is true. A key without a pivot is kept all the same, since
    // it ends the hot spot of the key before it.
    bool pivot = false;
    SPRITE_DESCRIPTION_HOTSPOT spot;
};

struct Slice {
    std::string name;
    std::vector<Key> keys;  // by frame
};

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

std::string quoted(const std::string& text) {
    std::string out(1, '"');  // built piece by piece: GCC's -O3 takes "\"" + a temporary for an overlapping copy
    out += text;
    out += '"';
    return out;
}

// The name of a member or list entry for messages: a string member key, else the fallback.
std::string name_of(const json& object, const char* key, const std::string& fallback) {
    // Callers name an entry before they check that it is an object, so anything else has to fall
    // through to the fallback here.
    const auto found = object.is_object() ? object.find(key) : object.end();
    return found != object.end() && found->is_string() ? quoted(found->get<std::string>()) : fallback;
}

// On success member points into object, so it is good only as long as that JSON value lives.
bool object_member(const Reader& reader, const json& object, const char* key, const json** member,
                   const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) return reader.fail(where + "no \"" + key + "\" object");
    *member = &*found;
    return true;
}

// A rectangle member: x, y (when position) and w, h.
bool read_rect(const Reader& reader, const json& object, const char* key, bool position, Rect* rect,
               const std::string& where) {
    // Without position, x and y keep the values they had, as "sourceSize" carries only w and h.
    // The limits keep x + w at 32767 or less, so later sums fit an int.
    const json* r = nullptr;
    const std::string at = where + "\"" + key + "\": ";
    return object_member(reader, object, key, &r, where) &&
           (!position || (reader.integer(*r, "x", 0, kMaxSide - 1, &rect->x, at) &&
                          reader.integer(*r, "y", 0, kMaxSide - 1, &rect->y, at))) &&
           reader.integer(*r, "w", 1, kMaxSide, &rect->w, at) && reader.integer(*r, "h", 1, kMaxSide, &rect->h, at);
}

bool read_frame(const Reader& reader, const json& entry, const std::string& where, Frame* frame) {
    if (!entry.is_object()) return reader.fail(where + "not an object");
    const auto rotated = entry.find("rotated");
    // The type is checked before get<bool>, which throws on any other type. An absent member
    // counts as not rotated.
    if (rotated != entry.end() && !rotated->is_boolean())
        return reader.fail(where + "\"rotated\" is not true or false");
    if (rotated != entry.end() && rotated->get<bool>())
        return reader.fail(where + "is stored rotated in the sheet; export the sheet without rotation");
    if (!read_rect(reader, entry, "frame", true, &frame->sheet, where)) return false;
    // The defaults describe an untrimmed frame: the rectangle fills the whole cell. The two
    // optional members below replace them one by one, so an offset in "spriteSourceSize" without a
    // "sourceSize" fails the bounds check.
    frame->placed = {0, 0, frame->sheet.w, frame->sheet.h};
    Rect size = frame->placed;
    if ((entry.contains("spriteSourceSize") &&
         !read_rect(reader, entry, "spriteSourceSize", true, &frame->placed, where)) ||
        (entry.contains("sourceSize") && !read_rect(reader, entry, "sourceSize", false, &size, where)))
        return false;
    // A cell keeps a single width and height for its place in the sheet and its place in the cell,
    // so the two rectangles may not differ in size.
    if (frame->placed.w != frame->sheet.w || frame->placed.h != frame->sheet.h)
        return reader.fail(where + "\"spriteSourceSize\" is " + size_text(frame->placed.w, frame->placed.h) +
                           " but its \"frame\" " + size_text(frame->sheet.w, frame->sheet.h));
    // A 20x30 rectangle at (10, 5) needs a cell of at least 30x35.
    if (frame->placed.x + frame->placed.w > size.w || frame->placed.y + frame->placed.h > size.h)
        return reader.fail(where + "\"spriteSourceSize\" reaches outside the " + size_text(size.w, size.h) +
                           " \"sourceSize\"");
    frame->width = size.w, frame->height = size.h;
    return true;
}

bool read_frames(const Reader& reader, const json& list, std::vector<Frame>* frames) {
    if (list.empty() || list.size() > SPRITE_DESCRIPTION_MAX_CELLS)
        return reader.fail("\"frames\" holds " + std::to_string(list.size()) + " frames, not 1.." +
                           std::to_string(SPRITE_DESCRIPTION_MAX_CELLS));
    size_t k = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++k) {
        const std::string fallback = std::to_string(k);
        // key() works only on an object's iterator, so the list form takes its name from
        // "filename", or else the frame's number. The ordered JSON type keeps named frames in the
        // order they are written, and tags and slice keys count in that order.
        const std::string where =
            "frame " + (list.is_object() ? quoted(it.key()) : name_of(*it, "filename", fallback)) + ": ";
        Frame frame;
        if (!read_frame(reader, *it, where, &frame)) return false;
        // The description holds one cell size for the whole sprite. front() exists only from the
        // second frame on, hence the test of k first.
        if (k > 0 && (frame.width != frames->front().width || frame.height != frames->front().height))
            return reader.fail(where + "a " + size_text(frame.width, frame.height) +
                               " \"sourceSize\"; the first frame's is " +
                               size_text(frames->front().width, frames->front().height));
        frames->push_back(frame);
    }
    return true;
}

// meta must be an object and count at least 1; read_frames has refused an empty list by then. Tags
// may share frames, as nothing here compares their ranges except in length.
bool read_tags(const Reader& reader, const json& meta, int count, std::vector<Tag>* tags) {
    const auto found = meta.find("frameTags");
    if (found == meta.end()) return true;
    if (!found->is_array()) return reader.fail("\"frameTags\" is not a list");
    for (size_t i = 0; i < found->size(); ++i) {
        const json& entry = (*found)[i];
        Tag tag;
        tag.name = name_of(entry, "name", std::to_string(i));
        const std::string where = "frame tag " + tag.name + ": ";
        if (!entry.is_object()) return reader.fail(where + "not an object");
        // "from" is read first because it is the lower limit for "to", which rules out a reversed
        // tag.
        if (!reader.integer(entry, "from", 0, count - 1, &tag.from, where) ||
            !reader.integer(entry, "to", tag.from, count - 1, &tag.to, where))
            return false;
        // The differences are one less than the lengths, which does not matter for comparing them.
        // After a first tag 0..7, a tag 8..14 is refused as 7 frames against 8.
        if (!tags->empty() && tag.to - tag.from != tags->front().to - tags->front().from)
            return reader.fail(where + std::to_string(tag.to - tag.from + 1) + " frames, but frame tag " +
                               tags->front().name + " " + std::to_string(tags->front().to - tags->front().from + 1) +
                               "; each tag is a rotation, and rotations are all of one length");
        tags->push_back(tag);
    }
    return true;
}

bool read_key(const Reader& reader, const json& entry, const std::string& where, Key* key) {
    const json* bounds = nullptr;
    if (!entry.is_object()) return reader.fail(where + "not an object");
    // "bounds" is required even of a key without a pivot. The frame is not checked against the
    // sheet's frame count: a key beyond the last frame never applies to a cell.
    if (!reader.integer(entry, "frame", 0, SPRITE_DESCRIPTION_MAX_CELLS - 1, &key->frame, where) ||
        !object_member(reader, entry, "bounds", &bounds, where))
        return false;
    const auto pivot = entry.find("pivot");
    key->pivot = pivot != entry.end();
    if (!key->pivot) return true;
    int x = 0, y = 0, px = 0, py = 0;
    const std::string at = where + "\"pivot\": ";
    if (!pivot->is_object()) return reader.fail(at + "not an object");
    if (!reader.integer(*bounds, "x", -kMaxSide, kMaxSide, &x, where + "\"bounds\": ") ||
        !reader.integer(*bounds, "y", -kMaxSide, kMaxSide, &y, where + "\"bounds\": ") ||
        !reader.integer(*pivot, "x", -kMaxSide, kMaxSide, &px, at) ||
        !reader.integer(*pivot, "y", -kMaxSide, kMaxSide, &py, at))
        return false;
    if (entry.contains("infront") && !reader.integer(entry, "infront", 0, 255, &key->spot.infront, where)) return false;
    // The pivot counts from the corner of the bounds, and either part may be negative as long as
    // the sum fits a byte: bounds x -4 with pivot x 10 gives 6.
    key->spot.x = x + px, key->spot.y = y + py;
    if (key->spot.x < 0 || key->spot.x > 255 || key->spot.y < 0 || key->spot.y > 255)
        return reader.fail(where + "the pivot lies at " + std::to_string(key->spot.x) + "," +
                           std::to_string(key->spot.y) + " of the cell; a hot spot lies in 0..255 each way");
    return true;
}

// The slices with a pivot in some key: one hot spot each, in their order.
bool read_slices(const Reader& reader, const json& meta, std::vector<Slice>* slices) {
    const auto found = meta.find("slices");
    if (found == meta.end()) return true;
    if (!found->is_array()) return reader.fail("\"slices\" is not a list");
    for (size_t i = 0; i < found->size(); ++i) {
        const json& entry = (*found)[i];
        Slice slice;
        slice.name = name_of(entry, "name", std::to_string(i));
        const std::string where = "slice " + slice.name + ": ";
        // An entry that is not an object yields its own end(), so one comparison covers both a
        // wrong type and a missing member.
        const auto keys = entry.is_object() ? entry.find("keys") : entry.end();
        if (keys == entry.end() || !keys->is_array()) return reader.fail(where + "no \"keys\" list");
        for (size_t k = 0; k < keys->size(); ++k) {
            Key key;
            if (!read_key(reader, (*keys)[k], where + "key " + std::to_string(k) + ": ", &key)) return false;
            slice.keys.push_back(key);
        }
        // Slices that never have a pivot are dropped before the limit is tested, so they use up no
        // hot spot.
        if (std::none_of(slice.keys.begin(), slice.keys.end(), [](const Key& key) { return key.pivot; })) continue;
        if (slices->size() == SPRITE_DESCRIPTION_MAX_HOTSPOTS)
            return reader.fail("more than " + std::to_string(SPRITE_DESCRIPTION_MAX_HOTSPOTS) + " slices with a pivot");
        // hotspot_at searches by frame and needs this order. The sort is stable so that, of two
        // keys for the same frame, the one written later stays later and wins.
        std::stable_sort(slice.keys.begin(), slice.keys.end(),
                         [](const Key& a, const Key& b) { return a.frame < b.frame; });
        slices->push_back(std::move(slice));
    }
    return true;
}

// The hot spot of slice in the data's frame k: its last key up to k.
SPRITE_DESCRIPTION_HOTSPOT hotspot_at(const Slice& slice, int k) {
    // Finds the first key after frame k; the one before it applies. With keys at frames 0 and 4,
    // frame 3 takes the key of 0 and frame 4 its own.
    const auto after = std::upper_bound(slice.keys.begin(), slice.keys.end(), k,
                                        [](int frame, const Key& key) { return frame < key.frame; });
    // The test for begin() has to come first, since there is no key before it to look at.
    if (after == slice.keys.begin() || !std::prev(after)->pivot) return {};
    return std::prev(after)->spot;
}

// The data's frame of each cell, frame-major.
bool lay_out(const Reader& reader, int rotations, const std::vector<Tag>& tags, int count,
             SPRITE_DESCRIPTION* description, std::vector<int>* sources, std::string* warning) {
    // Tags decide the layout only when the caller asks for it. With a rotation count given they
    // are still checked by read_tags but play no part here.
    if (rotations == SPRITE_DESCRIPTION_ROTATIONS_FROM_TAGS && !tags.empty()) {
        description->rotations = static_cast<int>(tags.size());
        description->frames = tags.front().to - tags.front().from + 1;
        // The limit on frames does not cover this, because tags that overlap use the same frame
        // several times.
        if (static_cast<long long>(description->frames) * description->rotations > SPRITE_DESCRIPTION_MAX_CELLS)
            return reader.fail("more than " + std::to_string(SPRITE_DESCRIPTION_MAX_CELLS) + " cells");
        std::vector<bool> used(static_cast<size_t>(count));
        // Tags run in the inner loop to give frame-major order: tags 0..2 and 3..5 yield 0, 3, 1,
        // 4, 2, 5.
        for (int f = 0; f < description->frames; ++f)
            for (const Tag& tag : tags) sources->push_back(tag.from + f), used[size_t(tag.from + f)] = true;
        const auto left_out = std::count(used.begin(), used.end(), false);
        if (left_out > 0)
            *warning = reader.name + ": " + std::to_string(left_out) + " of the " + std::to_string(count) +
                       " frames are in no frame tag and are left out";
        return true;
    }
    // SPRITE_DESCRIPTION_ROTATIONS_FROM_TAGS is 0 and gets here only without tags; it becomes one
    // rotation, which also keeps the remainder below from dividing by zero.
    description->rotations = std::max(rotations, 1);
    if (count % description->rotations != 0)
        return reader.fail(std::to_string(count) + " frames do not make " + std::to_string(description->rotations) +
                           " rotations of one length");
    description->frames = count / description->rotations;
    for (int k = 0; k < count; ++k) sources->push_back(k);
    return true;
}

}  // namespace

bool SpriteDescription_IsSheetData(const std::string& text) {
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // object, so the answer is false.
    const json top = json::parse(text, nullptr, false);
    const auto frames = top.is_object() ? top.find("frames") : top.end();
    return frames != top.end() && (frames->is_object() || frames->is_array());
}

bool SpriteDescription_ParseSheetData(const std::string& text, const std::string& name, int rotations,
                                      SPRITE_DESCRIPTION* description, std::string* warning, std::string* error) {
    json top;
    if (!Toolkit_ParseJson(text, name, &top, error)) return false;
    const Reader reader{name, error};
    warning->clear();
    *description = SPRITE_DESCRIPTION{};
    const auto list = top.is_object() ? top.find("frames") : top.end();
    if (list == top.end() || !(list->is_object() || list->is_array())) return reader.fail("no \"frames\" of a sheet");
    // Points into top once object_member has found it, so top has to stay alive and unchanged
    // while meta is in use.
    const json* meta = nullptr;
    std::vector<Frame> frames;
    std::vector<Tag> tags;
    std::vector<Slice> slices;
    std::vector<int> sources;
    // The order matters: object_member sets meta before the two reads that dereference it.
    if (!read_frames(reader, *list, &frames) || !object_member(reader, top, "meta", &meta, "") ||
        !reader.text(*meta, "image", &description->sheet, "\"meta\": ") || !read_remap(reader, *meta, description))
        return false;
    // Reader.text accepts an absent member and leaves the value alone, so a missing "image" shows
    // only as the empty name from the reset above.
    if (description->sheet.empty()) return reader.fail("\"meta\" names no \"image\"");
    const int count = static_cast<int>(frames.size());
    if (!read_tags(reader, *meta, count, &tags) || !read_slices(reader, *meta, &slices) ||
        !lay_out(reader, rotations, tags, count, description, &sources, warning))
        return false;
    description->width = frames.front().width, description->height = frames.front().height;
    for (size_t k = 0; k < sources.size(); ++k) {
        const Frame& frame = frames[size_t(sources[k])];
        SPRITE_DESCRIPTION_CELL cell;
        // Undoes the frame-major order of sources: with 8 rotations, entry 10 is frame 1, rotation
        // 2.
        cell.frame = static_cast<int>(k) / description->rotations;
        cell.rotation = static_cast<int>(k) % description->rotations;
        // The width is at least 1 here, so these cells always use the trimmed form, even when the
        // rectangle fills the cell.
        cell.x = frame.sheet.x, cell.y = frame.sheet.y, cell.width = frame.sheet.w, cell.height = frame.sheet.h;
        cell.left = frame.placed.x, cell.top = frame.placed.y;
        // Keys count the data's frames, hence sources[k] and not k. Each cell gets one entry a
        // slice, so a hot spot's index means the same slice in every cell.
        for (const Slice& slice : slices) cell.hotspots.push_back(hotspot_at(slice, sources[k]));
        description->cells.push_back(cell);
    }
    return true;
}
