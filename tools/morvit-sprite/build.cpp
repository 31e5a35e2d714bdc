// SPDX-License-Identifier: Zlib
// morvit-sprite build: PNG cells (from a JSON description, a sheet cut into
// cells, or one file a cell) encoded into a sprite file by the sprite encoder.
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "lib/palette/palette.h"
#include "tools/morvit-sprite/morvit_sprite_private.h"
#include "tools/morvit-sprite/sprite_spec.h"
#include "tools/spritefile/sprite_encoder.h"
#include "tools/toolkit/command_line.h"
#include "tools/toolkit/output_file.h"

namespace morvit_sprite_private {

namespace {

// Turns a command line into a sprite file. parse_job reduces the three kinds of input to one list
// of cells in a SPRITE_SPEC, so the later steps need not know where the cells came from. run_build
// then applies the optional hot-spot table, loads the optional palette and calls encode, which
// reads each cell's PNG through the Images cache, converts it to encoder pixels and collects the
// blocks in a SPRITE_FILE_LAYOUT. The output is written after the last cell has been encoded, so a
// bad cell stops the build before the file is touched.
constexpr int kSheetGap = 1;
constexpr int kOpaqueAlpha = 128;  // alpha below this is transparent
constexpr unsigned kMaxImageBytes = 65535;

const std::vector<TOOLKIT_OPTION> kOptions = {{"sheet", true},     {"cell", true},    {"frames", true},
                                              {"rotations", true}, {"palette", true}, {"remap", true},
                                              {"hotspots", true},  {"quiet", false}};

// The settings of one build, filled by parse_job; read_hotspot_csv may then replace the hot spots
// in spec. base stays empty for --sheet and --frames, whose file names are used as typed.
struct BuildJob {
    std::string output;
    SPRITE_SPEC spec;
    std::string base;  // folder the spec's file names are relative to
    std::string palette, hotspots;
    bool quiet = false;
};

// Splits at the first x, so "24x32" gives width 24 and height 32. Both sides must be from 1 to
// SPRITE_SPEC_MAX_SIDE, which keeps the divisors in cut_sheet above zero.
bool parse_size(const std::string& text, int* width, int* height) {
    const size_t x = text.find('x');
    return x != std::string::npos && Toolkit_ParseInt(text.substr(0, x), 1, SPRITE_SPEC_MAX_SIDE, width) &&
           Toolkit_ParseInt(text.substr(x + 1), 1, SPRITE_SPEC_MAX_SIDE, height);
}

// Frames and rotations of a sheet of whole cells with 1-pixel gaps.
bool cut_sheet(const std::string& sheet, SPRITE_SPEC* spec, std::string* error) {
    TOOLKIT_PNG png;
    if (!Toolkit_ReadPng(sheet, &png, error)) return false;
    // There is one gap fewer than there are cells, so a gap is added to the sheet before dividing.
    // Four cells 24 wide take 4 x 24 + 3 = 99 pixels, and (99 + 1) / 25 gives 4 again.
    const int w = spec->width + kSheetGap, h = spec->height + kSheetGap;
    if ((png.width + kSheetGap) % w != 0 || (png.height + kSheetGap) % h != 0) {
        *error = sheet + ": a " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                 " sheet is not a grid of " + std::to_string(spec->width) + "x" + std::to_string(spec->height) +
                 " cells with 1-pixel gaps";
        return false;
    }
    spec->frames = (png.width + kSheetGap) / w;
    spec->rotations = (png.height + kSheetGap) / h;
    spec->sheet = sheet;
    // Frames run across the sheet and rotations down it. Rotation is the inner loop so that the
    // cells are stored frame-major, the order of the file's size table.
    for (int f = 0; f < spec->frames; ++f)
        for (int r = 0; r < spec->rotations; ++r) {
            SPRITE_SPEC_CELL cell;
            cell.frame = f, cell.rotation = r, cell.x = f * w, cell.y = r * h;
            spec->cells.push_back(cell);
        }
    return true;
}

// --frames F --rotations R with F x R files, frame-major; the size is the first file's.
bool list_frames(const TOOLKIT_COMMAND_LINE& line, SPRITE_SPEC* spec, std::string* error, bool* usage) {
    *usage = true;
    // operands[0] is the output file, hence the 1 taken off the count. The product is formed as
    // long long so that two large numbers cannot overflow before they are compared with it.
    if (!Toolkit_ParseInt(line.value("frames"), 1, SPRITE_SPEC_MAX_CELLS, &spec->frames) ||
        !Toolkit_ParseInt(line.value("rotations", "1"), 1, SPRITE_SPEC_MAX_CELLS, &spec->rotations) ||
        static_cast<long long>(spec->frames) * spec->rotations != static_cast<long long>(line.operands.size()) - 1) {
        *error = "--frames F --rotations R take F x R frame files, frame-major";
        return false;
    }
    *usage = false;
    TOOLKIT_PNG first;
    if (!Toolkit_ReadPng(line.operands[1], &first, error)) return false;
    // The other files are not opened here; cell_pixels later checks that they have this size.
    spec->width = first.width, spec->height = first.height;
    for (int k = 0; k < spec->frames * spec->rotations; ++k) {
        SPRITE_SPEC_CELL cell;
        // With 8 rotations, k = 10 is frame 1, rotation 2, read from operands[11].
        cell.frame = k / spec->rotations, cell.rotation = k % spec->rotations, cell.file = line.operands[1 + k];
        spec->cells.push_back(cell);
    }
    return true;
}

bool read_spec(const std::string& path, SPRITE_SPEC* spec, std::string* error) {
    std::vector<uint8_t> bytes;
    return Toolkit_ReadFile(path, &bytes, error) &&
           SpriteSpec_Parse(std::string(bytes.begin(), bytes.end()), path, spec, error);
}

// Fills job from the command line; false with status set after a message.
bool parse_job(const std::vector<std::string>& args, BuildJob* job, int* status) {
    TOOLKIT_COMMAND_LINE line;
    std::string error;
    // Tells how a failure is reported: true for a wrong command line, which ends in a usage error,
    // and false once the arguments are well formed and a file is at fault.
    bool usage = true;
    if (!Toolkit_ParseCommandLine(args, kOptions, &line, &error)) {
        *status = Toolkit_UsageError(error);
        return false;
    }
    if (line.operands.empty()) {
        *status = Toolkit_UsageError("build takes OUT.spr and the images");
        return false;
    }
    job->output = line.operands[0];
    job->palette = line.value("palette");
    job->hotspots = line.value("hotspots");
    job->quiet = line.has("quiet");
    bool parsed = false;
    // The source is chosen in the order sheet, frame files, spec file. Each branch has to leave
    // frames, rotations, size and cells in the spec, since the steps after this rely on them.
    if (line.has("sheet")) {
        parsed = line.operands.size() == 1 && parse_size(line.value("cell"), &job->spec.width, &job->spec.height);
        if (!parsed) error = "--sheet SHEET.png takes --cell WxH and no image operands";
        // The sheet is opened once the cell size is known, because cut_sheet divides by it.
        if (parsed) usage = false, parsed = cut_sheet(line.value("sheet"), &job->spec, &error);
    } else if (line.has("frames")) {
        parsed = list_frames(line, &job->spec, &error, &usage);
    } else if (line.operands.size() == 2) {
        usage = false;
        parsed = read_spec(line.operands[1], &job->spec, &error);
        // File names inside the spec are relative to the spec's own folder, not to the current
        // one.
        job->base = std::filesystem::path(line.operands[1]).parent_path().string();
    } else {
        error = "build takes OUT.spr SPEC.json, --sheet SHEET.png --cell WxH, or --frames F --rotations R FILES";
    }
    // This comes after the source has been read, so the option overrides a remap range given in a
    // spec file. usage is set again because the branches above may have cleared it.
    if (parsed && line.has("remap") && !SpriteSpec_ParseRemap(line.value("remap"), &job->spec)) {
        error = "--remap takes FIRST-LAST (colours 0..255) or none";
        parsed = false;
        usage = true;
    }
    // The comma expression prints the error and then yields the failure status.
    if (!parsed) *status = usage ? Toolkit_UsageError(error) : (Toolkit_Error(error), TOOLKIT_EXIT_FAILURE);
    return parsed;
}

// "frame,rotation,hotspot,x,y,infront" lines (a first line of names allowed).
bool read_hotspot_csv(const std::string& path, SPRITE_SPEC* spec, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!Toolkit_ReadFile(path, &bytes, error)) return false;
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    // The table replaces the hot spots of a spec file instead of adding to them, even for cells it
    // does not mention.
    for (auto& cell : spec->cells) cell.hotspots.clear();
    std::string row;
    for (int number = 1; std::getline(text, row); ++number) {
        // getline leaves the carriage return of a CRLF line ending, which would otherwise count as
        // trailing text below.
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.empty() || (number == 1 && row.rfind("frame", 0) == 0)) continue;
        int f, r, h, x, y, infront, used = 0;
        // %n stores how many characters were read and is not counted in the 6. Comparing it with
        // the row length rejects text after the last number: "1,0,2,12,20,1" has 13 characters and
        // sets used to 13.
        const bool read = std::sscanf(row.c_str(), "%d,%d,%d,%d,%d,%d%n", &f, &r, &h, &x, &y, &infront, &used) == 6 &&
                          used == static_cast<int>(row.size());
        // read is tested first, as a short match leaves some of the numbers unset.
        if (!read || f < 0 || f >= spec->frames || r < 0 || r >= spec->rotations || h < 0 ||
            h >= SPRITE_SPEC_MAX_HOTSPOTS || x < 0 || x > 255 || y < 0 || y > 255 || infront < 0 || infront > 255) {
            *error = path + ":" + std::to_string(number) +
                     ": expected frame,rotation,hotspot,x,y,infront of this sprite, each 0..255";
            return false;
        }
        // Relies on the cells being complete and frame-major: with 8 rotations, frame 1 rotation 2
        // is cell 10.
        auto& spots = spec->cells[size_t(f) * spec->rotations + r].hotspots;
        // Lines may come in any order. The list grows to the highest number seen, numbers skipped
        // on the way get default entries, and a repeated number overwrites the earlier one.
        if (spots.size() <= size_t(h)) spots.resize(size_t(h) + 1);
        spots[size_t(h)] = {x, y, infront};
    }
    return true;
}

// Keeps decoded PNGs by path, so a sheet shared by many cells is read once. The pointers from get
// stay valid as long as the object lives, because a std::map does not move its elements when
// others are added. A failed read is not stored.
class Images {
public:
    explicit Images(std::string base) : base_(std::move(base)) {}
    const TOOLKIT_PNG* get(const std::string& name, std::string* error) {
        const std::string path = path_of(name);
        auto found = loaded_.find(path);
        if (found != loaded_.end()) return &found->second;
        TOOLKIT_PNG png;
        if (!Toolkit_ReadPng(path, &png, error)) return nullptr;
        return &loaded_.emplace(path, std::move(png)).first->second;
    }
    std::string path_of(const std::string& name) const {
        return base_.empty() ? name : (std::filesystem::path(base_) / name).string();  // "/" keeps an absolute name
    }

private:
    std::string base_;
    std::map<std::string, TOOLKIT_PNG> loaded_;
};

// The encoder's pixel for pixel i of png.
int pixel_value(const TOOLKIT_PNG& png, size_t i, const SPRITE_SPEC& spec) {
    int colour = 0;
    if (png.indexed) {
        colour = png.indices[i];
        // The alpha list may be shorter than the palette; colours beyond its end count as opaque.
        if (size_t(colour) < png.palette_alpha.size() && png.palette_alpha[size_t(colour)] < kOpaqueAlpha)
            return SPRITE_PIXEL_TRANSPARENT;
    } else {
        const uint8_t* p = &png.rgba[4 * i];
        if (p[3] < kOpaqueAlpha) return SPRITE_PIXEL_TRANSPARENT;
        // Each 8-bit channel is cut to its top 5 bits: (255, 128, 0) gives 31 << 10 | 16 << 5 | 0
        // = 32256.
        colour = rgb_to_index[(p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3];
    }
    // Both ends of the range belong to it. With 16..31, colour 16 becomes 0x110 and colour 32
    // stays plain.
    const bool remapped = spec.remap && colour >= spec.remap_first && colour <= spec.remap_last;
    return remapped ? colour | SPRITE_PIXEL_REMAPPED : colour;
}

bool cell_pixels(const BuildJob& job, Images& images, const SPRITE_SPEC_CELL& cell, bool palette_loaded,
                 std::vector<int>* pixels, std::string* error) {
    const SPRITE_SPEC& spec = job.spec;
    const std::string name = spec.sheet.empty() ? cell.file : spec.sheet;
    const TOOLKIT_PNG* png = images.get(name, error);
    if (png == nullptr) return false;
    const std::string path = images.path_of(name);
    // This must come before the pixel loop, since pixel_value reads rgb_to_index for RGB images.
    if (!png->indexed && !palette_loaded) {
        *error = path + ": an RGB PNG needs --palette PALETTE.pal to map its colours";
        return false;
    }
    // A cell of a sheet has to lie inside the picture, but a file of its own must match the cell
    // size exactly, so that a larger picture is not silently cropped.
    const bool fits = cell.x + spec.width <= png->width && cell.y + spec.height <= png->height;
    const bool whole = !spec.sheet.empty() || (png->width == spec.width && png->height == spec.height);
    if (!fits || !whole) {
        *error = path + ": a " + std::to_string(png->width) + "x" + std::to_string(png->height) + " PNG; frame " +
                 std::to_string(cell.frame) + " rotation " + std::to_string(cell.rotation) + " needs " +
                 std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                 (spec.sheet.empty() ? "" : " at " + std::to_string(cell.x) + "," + std::to_string(cell.y));
        return false;
    }
    // The caller passes the same vector for every cell, and the loops below overwrite each element
    // of it.
    pixels->resize(size_t(spec.width) * spec.height);
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            (*pixels)[size_t(y) * spec.width + x] =
                pixel_value(*png, size_t(cell.y + y) * png->width + size_t(cell.x + x), spec);
    return true;
}

// The file has one hot-spot count for the whole sprite, so the longest list decides it and shorter
// lists are filled up with zero entries. Without hot spots the layout is left alone and the
// optional part is not written.
void add_hotspots(const SPRITE_SPEC& spec, SPRITE_FILE_LAYOUT* layout) {
    size_t count = 0;
    for (const auto& cell : spec.cells) count = std::max(count, cell.hotspots.size());
    if (count == 0) return;
    layout->write_hotspots = true;
    layout->hsize = static_cast<int32_t>(count);
    layout->hotspots.assign(3 * count * spec.cells.size(), 0);
    for (size_t k = 0; k < spec.cells.size(); ++k)
        for (size_t h = 0; h < spec.cells[k].hotspots.size(); ++h) {
            // Entries are grouped by hot spot, then by cell. With 8 cells, hot spot 1 of cell 2 is
            // entry 1 x 8 + 2 = 10, at byte 30.
            uint8_t* entry = &layout->hotspots[3 * (h * spec.cells.size() + k)];
            const SPRITE_SPEC_HOTSPOT& spot = spec.cells[k].hotspots[h];
            entry[0] = uint8_t(spot.x), entry[1] = uint8_t(spot.y), entry[2] = uint8_t(spot.infront);
        }
}

// Blocks are appended in the order of spec.cells, which therefore has to be the order of the size
// table. The layout may be partly filled when this returns false.
bool encode(const BuildJob& job, bool palette_loaded, SPRITE_FILE_LAYOUT* layout, std::string* error) {
    const SPRITE_SPEC& spec = job.spec;
    layout->fsize = spec.frames, layout->rsize = spec.rotations;
    layout->xsize = spec.width, layout->ysize = spec.height;
    Images images(job.base);
    TOOLKIT_PROGRESS progress("build", static_cast<int>(spec.cells.size()), job.quiet);
    std::vector<int> pixels;
    for (const SPRITE_SPEC_CELL& cell : spec.cells) {
        if (!cell_pixels(job, images, cell, palette_loaded, &pixels, error)) return false;
        layout->images.push_back(SpriteEncoder_EncodeImage(pixels, spec.width, spec.height));
        // SpriteEncoder_BuildFile has the same limit but answers with an empty vector; checking
        // here lets the message name the frame and rotation.
        if (layout->images.back().size() > kMaxImageBytes) {
            *error = job.output + ": frame " + std::to_string(cell.frame) + " rotation " +
                     std::to_string(cell.rotation) + " encodes to " + std::to_string(layout->images.back().size()) +
                     " bytes, more than the 65535 a sprite file can hold";
            return false;
        }
        progress.step(static_cast<int>(layout->images.size()));
    }
    add_hotspots(spec, layout);
    return true;
}

}  // namespace

int run_build(const std::vector<std::string>& args) {
    BuildJob job;
    int status = 0;
    if (!parse_job(args, &job, &status)) return status;
    std::string error;
    // The table can be read only after parse_job, because its frame and rotation numbers are
    // checked against the spec.
    if (!job.hotspots.empty() && !read_hotspot_csv(job.hotspots, &job.spec, &error)) {
        Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    // Has to precede encode, which maps RGB pixels through the palette module's tables. Indexed
    // PNGs need no palette, so leaving it out is no error here.
    if (!job.palette.empty() && !load_palette(job.palette)) return TOOLKIT_EXIT_FAILURE;
    SPRITE_FILE_LAYOUT layout;
    // The || stops at a failed encode, so an incomplete layout is not written.
    if (!encode(job, !job.palette.empty(), &layout, &error) ||
        !Toolkit_WriteFile(job.output, SpriteEncoder_BuildFile(layout), &error)) {
        Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    return TOOLKIT_EXIT_OK;
}

}  // namespace morvit_sprite_private
