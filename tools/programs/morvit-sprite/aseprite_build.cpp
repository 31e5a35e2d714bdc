// SPDX-License-Identifier: Zlib
// morvit-sprite build OUT.spr FILE.aseprite: the file's frames composited as
// the editor shows them, laid out as rotations (--rotations R, or one a tag),
// their colours kept or mapped to the target palette, and the slices' pivots
// as hot spots. What a sprite file cannot hold is named in one warning.
#include <algorithm>
#include <cctype>

#include "tools/programs/morvit-sprite/aseprite_file.h"
#include "tools/programs/morvit-sprite/morvit_sprite_private.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/output_file.h"

namespace morvit_sprite_private {

namespace {

// Turns an Aseprite file into the bytes of a sprite file. names_aseprite_file finds from the raw
// arguments whether an Aseprite file is named; run_build_aseprite fills one AsepriteJob, which the
// steps of build pass along and extend. Their order matters: the file is parsed, its frames are
// laid out as cells, and only then are hot spots placed, since they look up each cell's frame in
// job.source. Pixels are composited last, in the callback handed to encode_cells, so the target
// palette has to be loaded before that call.
constexpr int kOpaqueAlpha = 128;  // alpha below this is transparent, as for PNGs
constexpr int kMaxHotspotPlace = 255;
constexpr int kInFront = 1;
// Pixels compositing all the cells may touch (AsepriteFile_CompositeCost):
// a few seconds of work at most.
constexpr uint64_t kMaxCompositeCost = uint64_t{1} << 30;

// The flag tells whether an option takes a value. names_aseprite_file repeats this by hand for
// --quiet, so a new option without a value has to be added there too.
const std::vector<TOOLKIT_OPTION> kOptions = {
    {"rotations", true}, {"palette", true}, {"remap", true}, {"quiet", false}};

// source runs parallel to description.cells: lay_out appends to both together, and source[k]
// belongs to cells[k].
struct AsepriteJob {
    std::string output, input, palette;
    bool by_tags = false, quiet = false;
    int rotations = 1;
    ASEPRITE_FILE file;
    SPRITE_DESCRIPTION description;
    std::vector<int> source;  // the file's frame of each cell
    std::vector<std::string> dropped;
};

bool is_aseprite_name(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The name must be longer than the suffix, so a file called just ".ase" does not count.
    for (const std::string suffix : {".aseprite", ".ase"})
        if (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    return false;
}

// Keeps each entry once, so callers may drop the same thing in a loop, as add_slice_hotspots does
// for each slice.
void drop(AsepriteJob* job, const std::string& what) {
    if (std::find(job->dropped.begin(), job->dropped.end(), what) == job->dropped.end()) job->dropped.push_back(what);
}

// Fills job from the command line; false with the usage error's status.
bool parse_options(const std::vector<std::string>& args, AsepriteJob* job, int* status) {
    TOOLKIT_COMMAND_LINE line;
    std::string error;
    if (!Toolkit_ParseCommandLine(args, kOptions, &line, &error)) {
        *status = Toolkit_UsageError(error);
        return false;
    }
    const std::string rotations = line.value("rotations", "1");
    job->by_tags = rotations == "tags";
    // The checks form one chain, so the first problem is the one reported. --remap is parsed
    // straight into the description as part of its check.
    if (line.operands.size() != 2) {
        error = "build takes OUT.spr FILE.aseprite";
    } else if (!job->by_tags && !Toolkit_ParseInt(rotations, 1, SPRITE_DESCRIPTION_MAX_CELLS, &job->rotations)) {
        error = "--rotations takes a count (1.." + std::to_string(SPRITE_DESCRIPTION_MAX_CELLS) + ") or tags";
    } else if (line.has("remap") && !SpriteDescription_ParseRemap(line.value("remap"), &job->description)) {
        error = "--remap takes FIRST-LAST (colours 0..255) or none";
    }
    if (!error.empty()) {
        *status = Toolkit_UsageError(error);
        return false;
    }
    job->output = line.operands[0], job->input = line.operands[1];
    job->palette = line.value("palette");
    job->quiet = line.has("quiet");
    return true;
}

// Refuses a file whose cells would take more than kMaxCompositeCost to composite.
bool within_cost(const AsepriteJob& job, std::string* error) {
    // Counted from sizes alone, before any cel is inflated. Tags may overlap, and a frame then
    // counts once for each cell that shows it.
    uint64_t cost = 0;
    for (int frame : job.source) cost += AsepriteFile_CompositeCost(job.file, frame);
    // With a 1024x1024 canvas, no groups and one full-size cel a frame, a cell costs 3 x 1048576,
    // so this limit admits 341 cells and refuses 342.
    if (cost <= kMaxCompositeCost) return true;
    *error = job.input + ": compositing its cells would touch " + std::to_string(cost) + " pixels, more than the " +
             std::to_string(kMaxCompositeCost) + " the tool allows";
    return false;
}

// Frames and rotations: one rotation a tag, or the frames frame-major.
bool lay_out(AsepriteJob* job, std::string* error) {
    const ASEPRITE_FILE& file = job->file;
    SPRITE_DESCRIPTION& d = job->description;
    const int frames = static_cast<int>(file.frames.size());
    if (job->by_tags) {
        if (file.tags.empty()) {
            *error = job->input + ": --rotations tags needs tags, and the file has none";
            return false;
        }
        // The first tag sets the length all others must match. Both ends are inclusive: a tag from
        // 4 to 7 has 4 frames.
        d.frames = file.tags[0].to - file.tags[0].from + 1;
        d.rotations = static_cast<int>(file.tags.size());
        for (const ASEPRITE_FILE_TAG& tag : file.tags) {
            if (tag.to - tag.from + 1 != d.frames) {
                *error = job->input + ": tag \"" + tag.name + "\" has " + std::to_string(tag.to - tag.from + 1) +
                         " frames and tag \"" + file.tags[0].name + "\" " + std::to_string(d.frames) +
                         "; --rotations tags needs tags of one length";
                return false;
            }
            // Such a tag is still read from its first frame to its last; only the warning tells of
            // it.
            if (tag.direction != ASEPRITE_FILE_FORWARD) drop(job, "tag directions");
        }
    } else {
        // 12 frames with --rotations 4 give 3 frames of 4 rotations; with --rotations 5 they are
        // refused. parse_options admits no count below 1, so the divisor is never zero.
        if (frames % job->rotations != 0) {
            *error = job->input + ": its " + std::to_string(frames) + " frames do not divide into " +
                     std::to_string(job->rotations) + " rotations";
            return false;
        }
        d.frames = frames / job->rotations, d.rotations = job->rotations;
        if (!file.tags.empty()) drop(job, "tags");
    }
    // Overlapping tags can make more cells than the file has frames, so the product is taken in 64
    // bits, where an int could overflow.
    if (int64_t(d.frames) * d.rotations > SPRITE_DESCRIPTION_MAX_CELLS) {
        *error = job->input + ": " + std::to_string(d.frames) + " frames x " + std::to_string(d.rotations) +
                 " rotations are more cells than a sprite takes (" + std::to_string(SPRITE_DESCRIPTION_MAX_CELLS) + ")";
        return false;
    }
    if (frames > 1) drop(job, "frame durations");
    d.width = file.width, d.height = file.height;
    // Rotations run innermost. build finds a cell's source again as frame * rotations + rotation,
    // so this order must not change without that line.
    for (int f = 0; f < d.frames; ++f)
        for (int r = 0; r < d.rotations; ++r) {
            SPRITE_DESCRIPTION_CELL cell;
            cell.frame = f, cell.rotation = r;
            d.cells.push_back(cell);
            // By tags, frame f of rotation r is the f-th frame of tag r. Otherwise, with 4
            // rotations, frame 2 of rotation 1 is the file's frame 2 * 4 + 1 = 9.
            job->source.push_back(job->by_tags ? file.tags[size_t(r)].from + f : f * d.rotations + r);
        }
    return within_cost(*job, error);
}

// The key of slice in frame: the last one starting at or before it.
const ASEPRITE_FILE_SLICE_KEY* slice_key(const ASEPRITE_FILE_SLICE& slice, int frame) {
    const ASEPRITE_FILE_SLICE_KEY* found = nullptr;
    // Keys need not be sorted: the greatest start not past frame wins, and of two equal starts the
    // later key. With keys at 0 and 5, frame 4 takes the first and frame 5 the second.
    for (const ASEPRITE_FILE_SLICE_KEY& key : slice.keys)
        if (key.frame <= uint32_t(frame) && (found == nullptr || key.frame >= found->frame)) found = &key;
    return found;
}

// Hot spot h of every cell: the pivot of the h-th slice with one, in the
// cell's frame (0, 0 behind where the slice is hidden or has no key yet).
bool add_slice_hotspots(AsepriteJob* job, std::string* error) {
    // Pointers into file.slices, which must not be resized while they are in use. The order here
    // gives each hot spot its number.
    std::vector<const ASEPRITE_FILE_SLICE*> pivots;
    for (const ASEPRITE_FILE_SLICE& slice : job->file.slices) {
        drop(job, "slice bounds");
        if (slice.nine_patch) drop(job, "9-patch centres");
        if (slice.has_pivot)
            pivots.push_back(&slice);
        else
            drop(job, "slices without a pivot");
    }
    if (pivots.size() > SPRITE_DESCRIPTION_MAX_HOTSPOTS) {
        *error = job->input + ": " + std::to_string(pivots.size()) + " slices with pivots; a sprite takes at most " +
                 std::to_string(SPRITE_DESCRIPTION_MAX_HOTSPOTS) + " hot spots";
        return false;
    }
    for (size_t k = 0; k < job->description.cells.size(); ++k) {
        std::vector<SPRITE_DESCRIPTION_HOTSPOT>& spots = job->description.cells[k].hotspots;
        // Each cell gets a spot for each pivot, so a slice hidden in one frame does not shift the
        // numbers of those after it.
        spots.resize(pivots.size());
        for (size_t h = 0; h < pivots.size(); ++h) {
            const ASEPRITE_FILE_SLICE_KEY* key = slice_key(*pivots[h], job->source[k]);
            // A key of 0 x 0 hides the slice; a key with one side above zero still gives its
            // pivot.
            if (key == nullptr || (key->width == 0 && key->height == 0)) continue;
            // The pivot counts from the slice's corner: a slice at (10, 20) with pivot (3, -4)
            // gives (13, 16). Both parts are 32-bit fields of the file, hence the 64-bit sum.
            const int64_t x = int64_t(key->x) + key->pivot_x, y = int64_t(key->y) + key->pivot_y;
            if (x < 0 || x > kMaxHotspotPlace || y < 0 || y > kMaxHotspotPlace) {
                *error = job->input + ": slice \"" + pivots[h]->name + "\" has its pivot in frame " +
                         std::to_string(job->source[k]) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                         "), outside the 0..255 of a hot spot";
                return false;
            }
            spots[h] = {int(x), int(y), kInFront};
        }
    }
    return true;
}

// True when every entry of the file's palette but its transparent index is
// the loaded palette's colour.
bool palettes_agree(const ASEPRITE_FILE& file) {
    // Reads the palette loaded last, so build calls this only after loading one.
    const TOOLKIT_PALETTE target = Toolkit_LoadedPalette();
    for (size_t i = 0; i < file.palette.size(); ++i) {
        const ASEPRITE_FILE_COLOUR& c = file.palette[i];
        // One entry that differs is enough for false, even if no pixel uses it. Alpha is not
        // compared.
        if (int(i) != file.transparent_index && !(target[i] == TOOLKIT_COLOUR{c.r, c.g, c.b})) return false;
    }
    return true;
}

const char* mode_name(int depth) {
    return depth == ASEPRITE_FILE_RGBA ? "an RGBA" : depth == ASEPRITE_FILE_GREY ? "a greyscale" : "an indexed";
}

// The encoder's pixels of the composited frame: indices kept where keep
// says so and one pixel gave the colour, other colours through the loaded
// palette's rgb_to_index.
bool frame_pixels(const AsepriteJob& job, int frame, bool keep, bool mapped, std::vector<int>* pixels,
                  std::string* error) {
    std::vector<ASEPRITE_FILE_PIXEL> picture;
    std::string reason;
    if (!AsepriteFile_Composite(job.file, frame, &picture, &reason)) {
        *error = job.input + ": " + reason;
        return false;
    }
    pixels->resize(picture.size());
    for (size_t i = 0; i < picture.size(); ++i) {
        const ASEPRITE_FILE_PIXEL& p = picture[i];
        // Alpha is cut at the threshold: 127 stays transparent, 128 takes a full colour.
        int colour = SPRITE_PIXEL_TRANSPARENT;
        // Blending sets index to -1, so even with keep a mixed pixel fails this test and goes on
        // to be mapped.
        if (p.a >= kOpaqueAlpha && keep && p.index >= 0) {
            colour = stored_colour(p.index, job.description);
        } else if (p.a >= kOpaqueAlpha && mapped) {
            colour = stored_colour(mapped_colour(p.r, p.g, p.b), job.description);
        } else if (p.a >= kOpaqueAlpha) {
            *error = job.input + ": frame " + std::to_string(frame) +
                     " mixes translucent pixels; mapping their colours needs --palette PALETTE.pal";
            // Reached only by an indexed file without --palette, since build refuses the other
            // depths then. keep is set in that case, so the pixel must have lost its index.
            return false;
        }
        (*pixels)[i] = colour;
    }
    return true;
}

bool read_file(AsepriteJob* job, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!Toolkit_ReadFile(job->input, TOOLKIT_MAX_ASEPRITE_FILE, &bytes, error)) return false;
    std::string reason;
    if (AsepriteFile_Parse(bytes.data(), bytes.size(), &job->file, &reason)) return true;
    *error = job->input + ": " + reason;
    return false;
}

bool build(AsepriteJob* job, std::vector<uint8_t>* sprite, std::string* error) {
    if (!read_file(job, error) || !lay_out(job, error) || !add_slice_hotspots(job, error)) return false;
    const bool indexed = job->file.depth == ASEPRITE_FILE_INDEXED;
    // An indexed file can do without a palette because its own indices serve as the colours.
    if (job->palette.empty() && !indexed) {
        *error = job->input + ": " + mode_name(job->file.depth) +
                 " Aseprite file needs --palette PALETTE.pal to map its colours";
        return false;
    }
    const bool mapped = !job->palette.empty();
    if (mapped && !Toolkit_LoadPalettestuff(job->palette)) {
        // The empty error makes run_build_aseprite return failure without printing a message of
        // its own.
        error->clear();
        return false;
    }
    // Indices are kept when there is no target palette or when the file's palette matches it. The
    // short circuit also keeps palettes_agree from running with nothing loaded.
    const bool keep = indexed && (!mapped || palettes_agree(job->file));
    for (const std::string& what : job->file.unread) drop(job, what);
    if (!job->dropped.empty()) {
        std::string list;
        for (const std::string& what : job->dropped) list += (list.empty() ? "" : ", ") + what;
        Toolkit_Error("warning: " + job->input + ": not carried over: " + list);
    }
    SPRITE_FILE_LAYOUT layout;
    const auto pixels_of = [&](const SPRITE_DESCRIPTION_CELL& cell, std::vector<int>* pixels, std::string* reason) {
        return frame_pixels(*job, job->source[size_t(cell.frame) * job->description.rotations + cell.rotation], keep,
                            mapped, pixels, reason);
    };
    if (!encode_cells(job->output, job->description, job->quiet, pixels_of, &layout, error)) return false;
    *sprite = SpriteEncoder_BuildFile(layout);
    return true;
}

}  // namespace

bool names_aseprite_file(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" all arguments are operands, whatever they begin with.
        if (arg == "--") return std::any_of(args.begin() + std::ptrdiff_t(i) + 1, args.end(), is_aseprite_name);
        if (arg.rfind("--", 0) == 0) {
            // "--name=value" holds its own value; any other option but --quiet is taken to own the
            // next argument. So "--palette x.ase out.spr in.png" gives false, as x.ase is stepped
            // over.
            if (arg.find('=') == std::string::npos && arg != "--quiet") ++i;  // the option's value
        } else if (is_aseprite_name(arg)) {
            return true;
        }
    }
    return false;
}

int run_build_aseprite(const std::vector<std::string>& args) {
    AsepriteJob job;
    int status = TOOLKIT_EXIT_OK;
    // parse_options has reported the error already, so its status is passed on as it is.
    if (!parse_options(args, &job, &status)) return status;
    std::string error;
    std::vector<uint8_t> sprite;
    if (!build(&job, &sprite, &error) || !Toolkit_WriteFile(job.output, sprite, &error)) {
        if (!error.empty()) Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    return TOOLKIT_EXIT_OK;
}

}  // namespace morvit_sprite_private
