// SPDX-License-Identifier: Zlib
// morvit-sprite build: PNG cells (from a JSON description, another tool's
// sheet data, a sheet cut into cells, or one file a cell) mapped to the
// palette's colours and encoded into a sprite file by the sprite encoder.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "lib/palette/palette.h"
#include "tools/programs/morvit-sprite/morvit_sprite_private.h"
#include "tools/programs/morvit-sprite/sprite_description.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/output_file.h"

namespace morvit_sprite_private {

namespace {

// Turns PNG cells into one encoded sprite file. parse_job settles a BuildJob from a sheet, a list
// of frame files or a description, and all three end as the same list of cells. run_build then
// loads the palette, and encode_cells asks for each cell's pixels through cell_pixels, which takes
// PNGs from the Images cache and passes every pixel through PixelRules. Hotspots join the layout
// after the last image, and the output is written only once every cell has encoded. The cells must
// be in frame-major order, because hotspot rows find their cell by frame x rotations + rotation.
constexpr int kSheetGap = 1;
constexpr int kOpaqueAlpha = 128;  // alpha below this is transparent
// Largest encoded size accepted for one image, in bytes; exactly 65535 still passes in
// encode_cells.
constexpr unsigned kMaxImageBytes = 65535;

// The flag says whether an option takes a value; --keep-indices and --quiet are plain switches.
const std::vector<TOOLKIT_OPTION> kOptions = {
    {"sheet", true}, {"cell", true},     {"frames", true},        {"rotations", true},   {"palette", true},
    {"remap", true}, {"hotspots", true}, {"keep-indices", false}, {"transparent", true}, {"quiet", false}};

// Everything a build needs from the command line. PixelRules keeps a reference to the description
// in here, so a job must outlive the rules made from it.
struct BuildJob {
    std::string output;
    SPRITE_DESCRIPTION description;
    // Stays empty for --sheet and --frames, whose names are then used just as given.
    std::string base;  // folder the description's file names are relative to
    std::string palette, hotspots;
    int transparent = TOOLKIT_NO_TRANSPARENCY;  // the index --transparent names
    bool keep_indices = false, quiet = false;
};

// Splits WxH at the first x, so "32x48" gives 32 and 48. The height is read only after the width
// has been accepted.
bool parse_size(const std::string& text, int* width, int* height) {
    const size_t x = text.find('x');
    return x != std::string::npos && Toolkit_ParseInt(text.substr(0, x), 1, SPRITE_DESCRIPTION_MAX_SIDE, width) &&
           Toolkit_ParseInt(text.substr(x + 1), 1, SPRITE_DESCRIPTION_MAX_SIDE, height);
}

// Frames and rotations of a sheet of whole cells with 1-pixel gaps: at
// most as many cells as a sprite holds.
bool cut_sheet(const std::string& sheet, SPRITE_DESCRIPTION* description, std::string* error) {
    // One step from cell to cell, gap included. The last cell has no gap after it, so a sheet of n
    // cells is n x step - 1 pixels wide.
    const int w = description->width + kSheetGap, h = description->height + kSheetGap;
    // Multiplied as size_t, since the product of three ints could overflow. It bounds the pixels
    // read to what a full sprite of this cell size needs.
    const size_t most = size_t(w) * size_t(h) * SPRITE_DESCRIPTION_MAX_CELLS;
    TOOLKIT_PNG png;
    if (!Toolkit_ReadPng(sheet, std::min(most, TOOLKIT_MAX_PNG_PIXELS), &png, error)) return false;
    // Adding the missing last gap makes a proper sheet divide evenly: three 32-pixel cells are 98
    // wide, and 99 / 33 leaves no remainder. A 99-pixel sheet gives 100 and is refused.
    if ((png.width + kSheetGap) % w != 0 || (png.height + kSheetGap) % h != 0) {
        *error = sheet + ": a " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                 " sheet is not a grid of " + std::to_string(description->width) + "x" +
                 std::to_string(description->height) + " cells with 1-pixel gaps";
        return false;
    }
    description->frames = (png.width + kSheetGap) / w;
    description->rotations = (png.height + kSheetGap) / h;
    description->sheet = sheet;
    // Rotations run inside frames, which gives the frame-major order that read_hotspot_csv indexes
    // by. Frames go across the sheet and rotations go down.
    for (int f = 0; f < description->frames; ++f)
        for (int r = 0; r < description->rotations; ++r) {
            SPRITE_DESCRIPTION_CELL cell;
            cell.frame = f, cell.rotation = r, cell.x = f * w, cell.y = r * h;
            description->cells.push_back(cell);
        }
    return true;
}

// The values of the options, checked before any file is read: --cell,
// --frames and --rotations into description. False after an option error.
bool check_options(const TOOLKIT_COMMAND_LINE& line, SPRITE_DESCRIPTION* description, int* status) {
    const std::string side = std::to_string(SPRITE_DESCRIPTION_MAX_SIDE);
    if (line.has("cell") && !parse_size(line.value("cell"), &description->width, &description->height)) {
        *status = Toolkit_OptionError("cell", line.value("cell"), "width and height must be 1 to " + side);
        return false;
    }
    // A throwaway target: this parse only checks the text, so that a bad range fails before any
    // file is read. parse_job parses it again into the real description once that has been filled.
    SPRITE_DESCRIPTION remapped;
    if (line.has("remap") && !SpriteDescription_ParseRemap(line.value("remap"), &remapped)) {
        *status = Toolkit_OptionError("remap", line.value("remap"), "must be FIRST-LAST of colours 0 to 255, or none");
        return false;
    }
    // The first option refused stops the chain, so status belongs to that one.
    return Toolkit_IntOption(line, "frames", 1, SPRITE_DESCRIPTION_MAX_CELLS, 0, &description->frames, status) &&
           Toolkit_IntOption(line, "rotations", 1, SPRITE_DESCRIPTION_MAX_CELLS, 1, &description->rotations, status);
}

// --frames F --rotations R with F x R files, frame-major; the size is the first file's.
bool list_frames(const TOOLKIT_COMMAND_LINE& line, SPRITE_DESCRIPTION* description, std::string* error, bool* usage) {
    *usage = true;
    // Widened before multiplying, since the two counts come from the user. Once the product equals
    // the number of operands after OUT.spr, the int products below are in range and operands[1]
    // exists.
    const long long files = static_cast<long long>(description->frames) * description->rotations;
    if (files != static_cast<long long>(line.operands.size()) - 1) {
        *error = "--frames " + std::to_string(description->frames) + " --rotations " +
                 std::to_string(description->rotations) + " take " + std::to_string(files) +
                 " frame files, frame-major; " + std::to_string(line.operands.size() - 1) + " given";
        return false;
    }
    *usage = false;
    // Only the size of this PNG is used here. The pixels are read later through Images, and
    // cell_pixels then holds every other file to the same size.
    TOOLKIT_PNG first;
    if (!Toolkit_ReadPng(line.operands[1], TOOLKIT_MAX_CELL_PIXELS, &first, error)) return false;
    description->width = first.width, description->height = first.height;
    // With 2 frames of 3 rotations, k = 4 is frame 1, rotation 1, taken from operands[5], because
    // operands[0] is the output.
    for (int k = 0; k < description->frames * description->rotations; ++k) {
        SPRITE_DESCRIPTION_CELL cell;
        cell.frame = k / description->rotations, cell.rotation = k % description->rotations,
        cell.file = line.operands[1 + k];
        description->cells.push_back(cell);
    }
    return true;
}

// Our own description, or another tool's sheet data laid out in rotations.
bool read_description(const std::string& path, int rotations, SPRITE_DESCRIPTION* description, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!Toolkit_ReadFile(path, TOOLKIT_MAX_TEXT_FILE, &bytes, error)) return false;
    const std::string text(bytes.begin(), bytes.end());
    if (!SpriteDescription_IsSheetData(text)) return SpriteDescription_Parse(text, path, description, error);
    std::string warning;
    if (!SpriteDescription_ParseSheetData(text, path, rotations, description, &warning, error)) return false;
    // A warning is printed but does not fail the build.
    if (!warning.empty()) Toolkit_Error("warning: " + warning);
    return true;
}

// Fills job from the command line; false with status set after a message.
bool parse_job(const std::vector<std::string>& args, BuildJob* job, int* status) {
    TOOLKIT_COMMAND_LINE line;
    std::string error;
    // True while a failure would be a mistake in the command line. Each branch clears it before
    // reading files, so a damaged PNG is reported as a failure and not as wrong usage.
    bool usage = true;
    if (!Toolkit_ParseCommandLine(args, kOptions, &line, &error)) {
        *status = Toolkit_UsageError(error);
        return false;
    }
    if (line.operands.empty()) {
        *status = Toolkit_UsageError("build takes OUT.spr and the images");
        return false;
    }
    if (!check_options(line, &job->description, status)) return false;
    job->output = line.operands[0];
    job->palette = line.value("palette");
    job->hotspots = line.value("hotspots");
    job->quiet = line.has("quiet");
    job->keep_indices = line.has("keep-indices");
    if (!Toolkit_IntOption(line, "transparent", 0, 255, TOOLKIT_NO_TRANSPARENCY, &job->transparent, status))
        return false;
    bool parsed = false;
    if (line.has("sheet")) {
        parsed = line.operands.size() == 1 && line.has("cell");
        if (!parsed) error = "--sheet SHEET.png takes --cell WxH and no image operands";
        // cut_sheet needs the cell size that check_options has already put into the description.
        if (parsed) usage = false, parsed = cut_sheet(line.value("sheet"), &job->description, &error);
    } else if (line.has("frames")) {
        parsed = list_frames(line, &job->description, &error, &usage);
    } else if (line.operands.size() == 2) {
        // --rotations was checked with the other options; without it, tags decide.
        const int rotations =
            line.has("rotations") ? job->description.rotations : SPRITE_DESCRIPTION_ROTATIONS_FROM_TAGS;
        usage = false;
        parsed = read_description(line.operands[1], rotations, &job->description, &error);
        // File names inside a description are taken from its own folder, not from the current one.
        job->base = std::filesystem::path(line.operands[1]).parent_path().string();
    } else {
        error = "build takes OUT.spr DESCRIPTION.json, --sheet SHEET.png --cell WxH, or --frames F --rotations R FILES";
    }
    // Done last, so that the option is applied on top of whatever the description file said. Its
    // result needs no test, because check_options has accepted the same text.
    if (parsed && line.has("remap")) SpriteDescription_ParseRemap(line.value("remap"), &job->description);
    if (!parsed) *status = usage ? Toolkit_UsageError(error) : (Toolkit_Error(error), TOOLKIT_EXIT_FAILURE);
    return parsed;
}

// "frame,rotation,hotspot,x,y,infront" lines (a first line of names allowed).
bool read_hotspot_csv(const std::string& path, SPRITE_DESCRIPTION* description, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!Toolkit_ReadFile(path, TOOLKIT_MAX_TEXT_FILE, &bytes, error)) return false;
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    // The CSV replaces the description's hotspots as a whole; cells without a row end up with
    // none.
    for (auto& cell : description->cells) cell.hotspots.clear();
    std::string row;
    // Skipped lines are counted too, so the number in an error matches the line in the file.
    for (int number = 1; std::getline(text, row); ++number) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.empty() || (number == 1 && row.rfind("frame", 0) == 0)) continue;
        int f, r, h, x, y, infront, used = 0;
        // %n stores how many characters were consumed and does not count towards the 6. Comparing
        // it with the row's length refuses trailing text: "0,0,0,5,6,1" passes, "0,0,0,5,6,1,9"
        // does not.
        const bool read = std::sscanf(row.c_str(), "%d,%d,%d,%d,%d,%d%n", &f, &r, &h, &x, &y, &infront, &used) == 6 &&
                          used == static_cast<int>(row.size());
        // The test of read must come first, since a scan that stops early leaves some of the
        // values unset.
        if (!read || f < 0 || f >= description->frames || r < 0 || r >= description->rotations || h < 0 ||
            h >= SPRITE_DESCRIPTION_MAX_HOTSPOTS || x < 0 || x > 255 || y < 0 || y > 255 || infront < 0 ||
            infront > 255) {
            *error = path + ":" + std::to_string(number) +
                     ": expected frame,rotation,hotspot,x,y,infront of this sprite, each 0..255";
            return false;
        }
        // With 4 rotations, frame 2 rotation 1 is cell 2 x 4 + 1 = 9.
        auto& spots = description->cells[size_t(f) * description->rotations + r].hotspots;
        // Rows may come in any order. Hotspot 2 in an empty cell makes three entries, the first
        // two at their defaults until rows fill them; a repeated row overwrites the earlier one.
        if (spots.size() <= size_t(h)) spots.resize(size_t(h) + 1);
        spots[size_t(h)] = {x, y, infront};
    }
    return true;
}

// The PNGs of a build, each read once; a sheet takes up to
// TOOLKIT_MAX_PNG_PIXELS, a cell's own file up to TOOLKIT_MAX_CELL_PIXELS.
class Images {
public:
    Images(std::string base, bool sheet)
        : base_(std::move(base)), max_pixels_(sheet ? TOOLKIT_MAX_PNG_PIXELS : TOOLKIT_MAX_CELL_PIXELS) {}
    // Returns null with the reason in error when the PNG cannot be read, and stores nothing then.
    // Images owns the result; the pointer stays good while later PNGs are added, because a
    // std::map never moves its elements.
    const TOOLKIT_PNG* get(const std::string& name, std::string* error) {
        const std::string path = path_of(name);
        auto found = loaded_.find(path);
        if (found != loaded_.end()) return &found->second;
        TOOLKIT_PNG png;
        if (!Toolkit_ReadPng(path, max_pixels_, &png, error)) return nullptr;
        return &loaded_.emplace(path, std::move(png)).first->second;
    }
    std::string path_of(const std::string& name) const {
        return base_.empty() ? name : (std::filesystem::path(base_) / name).string();  // "/" keeps an absolute name
    }

private:
    std::string base_;
    size_t max_pixels_;
    std::map<std::string, TOOLKIT_PNG> loaded_;
};

// How pixels become the encoder's: alpha below 128, and the index
// --transparent names, are transparent; an indexed PNG keeps its indices
// without --palette, with --keep-indices and for each palette entry whose
// colour the palette has at that index; every other colour takes its index
// in the palette through TOOLKIT_COLOUR_MAP, never the --transparent one.
class PixelRules {
public:
    PixelRules(const BuildJob& job, bool palette_loaded)
        : description_(job.description), transparent_(job.transparent), keep_indices_(job.keep_indices) {
        // Copies the palette loaded at this moment, so the palette file must be loaded before the
        // rules are made. Without one, map_ stays empty and target_ is not read.
        if (palette_loaded) target_ = Toolkit_LoadedPalette(), map_.emplace(target_, transparent_);
    }
    bool maps_colours() const { return map_.has_value(); }
    // Counts pixels over all cells so far, not distinct colours: one inexact palette entry used by
    // 50 pixels adds 50.
    long long inexact() const { return inexact_; }

    // What a palette entry of an indexed PNG becomes.
    struct Entry {
        int colour = SPRITE_PIXEL_TRANSPARENT;  // or an index
        bool exact = true;
    };
    // Builds a table with one entry for each palette colour, so that an indexed image searches for
    // each colour once and its pixels only look up the result.
    std::vector<Entry> entries(const TOOLKIT_PNG& png) {
        std::vector<Entry> out(png.palette.size());
        for (size_t c = 0; c < out.size(); ++c) {
            // Skipped entries keep their default, transparent and exact, and so never count as
            // inexact. Alpha 127 is transparent, 128 is opaque.
            if (png.palette_alpha[c] < kOpaqueAlpha || int(c) == transparent_) continue;
            // The order matters: target_ holds real colours only when map_ is set. The comparison
            // keeps an index whose colour already matches, even if the same colour also stands
            // elsewhere in the palette.
            if (!map_ || keep_indices_ || png.palette[c] == target_[c])
                out[c].colour = int(c);
            else
                out[c].colour = map_->index(png.palette[c], &out[c].exact);
        }
        return out;
    }

    // The encoder's pixel for pixel i of png; entries from entries(png) when indexed.
    int pixel(const TOOLKIT_PNG& png, size_t i, const std::vector<Entry>& entries) {
        int colour = 0;
        bool exact = true;
        if (png.indexed) {
            colour = entries[png.indices[i]].colour;
            exact = entries[png.indices[i]].exact;
        } else {
            const uint8_t* p = &png.rgba[4 * i];
            // map_ must be set here; cell_pixels refuses a PNG that is not indexed when no palette
            // is loaded. Partly transparent pixels above the cutoff lose their alpha and count as
            // solid.
            colour = p[3] < kOpaqueAlpha ? SPRITE_PIXEL_TRANSPARENT : map_->index({p[0], p[1], p[2]}, &exact);
        }
        inexact_ += exact ? 0 : 1;
        // The remap range is tested against the final index, after any mapping to the palette.
        return stored_colour(colour, description_);
    }

private:
    const SPRITE_DESCRIPTION& description_;
    int transparent_;
    bool keep_indices_;
    TOOLKIT_PALETTE target_{};
    std::optional<TOOLKIT_COLOUR_MAP> map_;
    long long inexact_ = 0;
};

// Fills pixels with one whole cell of description.width x description.height, row after row. The
// PNG is the shared sheet if there is one, else the cell's own file.
bool cell_pixels(const BuildJob& job, Images& images, const SPRITE_DESCRIPTION_CELL& cell, PixelRules& rules,
                 std::vector<int>* pixels, std::string* error) {
    const SPRITE_DESCRIPTION& description = job.description;
    const std::string name = description.sheet.empty() ? cell.file : description.sheet;
    const TOOLKIT_PNG* png = images.get(name, error);
    if (png == nullptr) return false;
    const std::string path = images.path_of(name);
    if (!png->indexed && !rules.maps_colours()) {
        *error = path + ": a PNG that is not indexed needs --palette PALETTE.pal to map its colours";
        return false;
    }
    // A cell width of 0 means that the cell has no rectangle of its own and takes the full size;
    // the width decides for the height as well.
    const int w = cell.width > 0 ? cell.width : description.width,
              h = cell.width > 0 ? cell.height : description.height;
    const bool fits = cell.x + w <= png->width && cell.y + h <= png->height;
    // A cell's own file must be exactly as large as the sprite, while a sheet only has to contain
    // the rectangle.
    const bool whole =
        !description.sheet.empty() || (png->width == description.width && png->height == description.height);
    if (!fits || !whole) {
        *error = path + ": a " + std::to_string(png->width) + "x" + std::to_string(png->height) + " PNG; frame " +
                 std::to_string(cell.frame) + " rotation " + std::to_string(cell.rotation) + " needs " +
                 std::to_string(w) + "x" + std::to_string(h) +
                 (description.sheet.empty() ? "" : " at " + std::to_string(cell.x) + "," + std::to_string(cell.y));
        return false;
    }
    const std::vector<PixelRules::Entry> entries =
        png->indexed ? rules.entries(*png) : std::vector<PixelRules::Entry>{};
    // Everything starts transparent, so what a smaller rectangle does not cover stays clear. This
    // also wipes the previous cell, as encode_cells passes the same vector each time.
    pixels->assign(size_t(description.width) * description.height, SPRITE_PIXEL_TRANSPARENT);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            (*pixels)[size_t(cell.top + y) * description.width + size_t(cell.left + x)] =
                rules.pixel(*png, size_t(cell.y + y) * png->width + size_t(cell.x + x), entries);
    return true;
}

void add_hotspots(const SPRITE_DESCRIPTION& description, SPRITE_FILE_LAYOUT* layout) {
    size_t count = 0;
    // The table is rectangular, so the cell with the most hotspots sets the count for all; the
    // spare entries stay zero.
    for (const auto& cell : description.cells) count = std::max(count, cell.hotspots.size());
    if (count == 0) return;
    layout->write_hotspots = true;
    layout->hsize = static_cast<int32_t>(count);
    layout->hotspots.assign(3 * count * description.cells.size(), 0);
    for (size_t k = 0; k < description.cells.size(); ++k)
        for (size_t h = 0; h < description.cells[k].hotspots.size(); ++h) {
            // All cells' first hotspots come before all second ones, three bytes each. With 8
            // cells, hotspot 1 of cell 2 starts at byte 3 x (1 x 8 + 2) = 30.
            uint8_t* entry = &layout->hotspots[3 * (h * description.cells.size() + k)];
            const SPRITE_DESCRIPTION_HOTSPOT& spot = description.cells[k].hotspots[h];
            entry[0] = uint8_t(spot.x), entry[1] = uint8_t(spot.y), entry[2] = uint8_t(spot.infront);
        }
}

}  // namespace

// Keeps the top five bits of each channel and packs them into a 15-bit table index, red highest:
// (255, 128, 0) gives 31744 + 512 + 0 = 32256. Colours that differ only in the low three bits
// share an entry.
int mapped_colour(uint8_t r, uint8_t g, uint8_t b) { return rgb_to_index[(r >> 3) << 10 | (g >> 3) << 5 | b >> 3]; }

// Sets the remap flag on colours inside the range, both ends included: for 10 to 20, both 10 and
// 20 get it and 21 does not. Without a remap range the colour passes unchanged.
int stored_colour(int colour, const SPRITE_DESCRIPTION& description) {
    const bool remapped = description.remap && colour >= description.remap_first && colour <= description.remap_last;
    return remapped ? colour | SPRITE_PIXEL_REMAPPED : colour;
}

// Encodes the cells in list order, which is also the order of layout's images. The pixels come
// through pixels_of, so nothing here depends on where they are from. On failure layout is left
// partly filled and must not be written.
bool encode_cells(const std::string& output, const SPRITE_DESCRIPTION& description, bool quiet,
                  const CellPixels& pixels_of, SPRITE_FILE_LAYOUT* layout, std::string* error) {
    layout->fsize = description.frames, layout->rsize = description.rotations;
    layout->xsize = description.width, layout->ysize = description.height;
    TOOLKIT_PROGRESS progress("build", static_cast<int>(description.cells.size()), quiet);
    std::vector<int> pixels;
    for (const SPRITE_DESCRIPTION_CELL& cell : description.cells) {
        if (!pixels_of(cell, &pixels, error)) return false;
        layout->images.push_back(SpriteEncoder_EncodeImage(pixels, description.width, description.height));
        // Tested after encoding, since the encoded size depends on the pixels and not just on the
        // cell's dimensions.
        if (layout->images.back().size() > kMaxImageBytes) {
            *error = output + ": frame " + std::to_string(cell.frame) + " rotation " + std::to_string(cell.rotation) +
                     " encodes to " + std::to_string(layout->images.back().size()) +
                     " bytes, more than the 65535 a sprite file can hold";
            return false;
        }
        progress.step(static_cast<int>(layout->images.size()));
    }
    add_hotspots(description, layout);
    return true;
}

int run_build(const std::vector<std::string>& args) {
    // Must come before parse_job, which would treat the operands as PNGs or a description.
    if (names_aseprite_file(args)) return run_build_aseprite(args);
    BuildJob job;
    int status = 0;
    if (!parse_job(args, &job, &status)) return status;
    std::string error;
    // Needs the finished description: its frames and rotations bound the rows, and its cells
    // receive the hotspots.
    if (!job.hotspots.empty() && !read_hotspot_csv(job.hotspots, &job.description, &error)) {
        Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    // Must run before PixelRules is made, since its constructor takes a copy of the loaded
    // palette.
    if (!job.palette.empty() && !Toolkit_LoadPalettestuff(job.palette)) return TOOLKIT_EXIT_FAILURE;
    SPRITE_FILE_LAYOUT layout;
    Images images(job.base, !job.description.sheet.empty());
    PixelRules rules(job, !job.palette.empty());
    // Captures by reference, which holds because encode_cells has finished with it before any of
    // these locals go away.
    const auto pixels_of = [&](const SPRITE_DESCRIPTION_CELL& cell, std::vector<int>* pixels, std::string* reason) {
        return cell_pixels(job, images, cell, rules, pixels, reason);
    };
    const bool encoded = encode_cells(job.output, job.description, job.quiet, pixels_of, &layout, &error);
    // One summary for the whole build, given only when every cell encoded; it does not change the
    // exit status.
    if (encoded && rules.inexact() > 0)
        Toolkit_Error("warning: " + std::to_string(rules.inexact()) + " pixels have no exact colour in " + job.palette +
                      " and took the nearest");
    // The write is reached only if encoding succeeded, so a cell that fails leaves an existing
    // output file as it was.
    if (!encoded || !Toolkit_WriteFile(job.output, SpriteEncoder_BuildFile(layout), &error)) {
        Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    return TOOLKIT_EXIT_OK;
}

}  // namespace morvit_sprite_private
