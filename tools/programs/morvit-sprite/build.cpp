// SPDX-License-Identifier: Zlib
// morvit-sprite build: PNG cells (from a JSON description, a sheet cut into
// cells, or one file a cell) encoded into a sprite file by the sprite encoder.
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "lib/palette/palette.h"
#include "tools/programs/morvit-sprite/morvit_sprite_private.h"
#include "tools/programs/morvit-sprite/sprite_description.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/output_file.h"

namespace morvit_sprite_private {

namespace {

constexpr int kSheetGap = 1;
constexpr int kOpaqueAlpha = 128;  // alpha below this is transparent
constexpr unsigned kMaxImageBytes = 65535;

const std::vector<TOOLKIT_OPTION> kOptions = {{"sheet", true},     {"cell", true},    {"frames", true},
                                              {"rotations", true}, {"palette", true}, {"remap", true},
                                              {"hotspots", true},  {"quiet", false}};

struct BuildJob {
    std::string output;
    SPRITE_DESCRIPTION description;
    std::string base;  // folder the description's file names are relative to
    std::string palette, hotspots;
    bool quiet = false;
};

bool parse_size(const std::string& text, int* width, int* height) {
    const size_t x = text.find('x');
    return x != std::string::npos && Toolkit_ParseInt(text.substr(0, x), 1, SPRITE_DESCRIPTION_MAX_SIDE, width) &&
           Toolkit_ParseInt(text.substr(x + 1), 1, SPRITE_DESCRIPTION_MAX_SIDE, height);
}

// Frames and rotations of a sheet of whole cells with 1-pixel gaps.
bool cut_sheet(const std::string& sheet, SPRITE_DESCRIPTION* description, std::string* error) {
    TOOLKIT_PNG png;
    if (!Toolkit_ReadPng(sheet, &png, error)) return false;
    const int w = description->width + kSheetGap, h = description->height + kSheetGap;
    if ((png.width + kSheetGap) % w != 0 || (png.height + kSheetGap) % h != 0) {
        *error = sheet + ": a " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                 " sheet is not a grid of " + std::to_string(description->width) + "x" +
                 std::to_string(description->height) + " cells with 1-pixel gaps";
        return false;
    }
    description->frames = (png.width + kSheetGap) / w;
    description->rotations = (png.height + kSheetGap) / h;
    description->sheet = sheet;
    for (int f = 0; f < description->frames; ++f)
        for (int r = 0; r < description->rotations; ++r) {
            SPRITE_DESCRIPTION_CELL cell;
            cell.frame = f, cell.rotation = r, cell.x = f * w, cell.y = r * h;
            description->cells.push_back(cell);
        }
    return true;
}

// --frames F --rotations R with F x R files, frame-major; the size is the first file's.
bool list_frames(const TOOLKIT_COMMAND_LINE& line, SPRITE_DESCRIPTION* description, std::string* error, bool* usage) {
    *usage = true;
    if (!Toolkit_ParseInt(line.value("frames"), 1, SPRITE_DESCRIPTION_MAX_CELLS, &description->frames) ||
        !Toolkit_ParseInt(line.value("rotations", "1"), 1, SPRITE_DESCRIPTION_MAX_CELLS, &description->rotations) ||
        static_cast<long long>(description->frames) * description->rotations !=
            static_cast<long long>(line.operands.size()) - 1) {
        *error = "--frames F --rotations R take F x R frame files, frame-major";
        return false;
    }
    *usage = false;
    TOOLKIT_PNG first;
    if (!Toolkit_ReadPng(line.operands[1], &first, error)) return false;
    description->width = first.width, description->height = first.height;
    for (int k = 0; k < description->frames * description->rotations; ++k) {
        SPRITE_DESCRIPTION_CELL cell;
        cell.frame = k / description->rotations, cell.rotation = k % description->rotations,
        cell.file = line.operands[1 + k];
        description->cells.push_back(cell);
    }
    return true;
}

bool read_description(const std::string& path, SPRITE_DESCRIPTION* description, std::string* error) {
    std::vector<uint8_t> bytes;
    return Toolkit_ReadFile(path, &bytes, error) &&
           SpriteDescription_Parse(std::string(bytes.begin(), bytes.end()), path, description, error);
}

// Fills job from the command line; false with status set after a message.
bool parse_job(const std::vector<std::string>& args, BuildJob* job, int* status) {
    TOOLKIT_COMMAND_LINE line;
    std::string error;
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
    if (line.has("sheet")) {
        parsed = line.operands.size() == 1 &&
                 parse_size(line.value("cell"), &job->description.width, &job->description.height);
        if (!parsed) error = "--sheet SHEET.png takes --cell WxH and no image operands";
        if (parsed) usage = false, parsed = cut_sheet(line.value("sheet"), &job->description, &error);
    } else if (line.has("frames")) {
        parsed = list_frames(line, &job->description, &error, &usage);
    } else if (line.operands.size() == 2) {
        usage = false;
        parsed = read_description(line.operands[1], &job->description, &error);
        job->base = std::filesystem::path(line.operands[1]).parent_path().string();
    } else {
        error = "build takes OUT.spr DESCRIPTION.json, --sheet SHEET.png --cell WxH, or --frames F --rotations R FILES";
    }
    if (parsed && line.has("remap") && !SpriteDescription_ParseRemap(line.value("remap"), &job->description)) {
        error = "--remap takes FIRST-LAST (colours 0..255) or none";
        parsed = false;
        usage = true;
    }
    if (!parsed) *status = usage ? Toolkit_UsageError(error) : (Toolkit_Error(error), TOOLKIT_EXIT_FAILURE);
    return parsed;
}

// "frame,rotation,hotspot,x,y,infront" lines (a first line of names allowed).
bool read_hotspot_csv(const std::string& path, SPRITE_DESCRIPTION* description, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!Toolkit_ReadFile(path, &bytes, error)) return false;
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    for (auto& cell : description->cells) cell.hotspots.clear();
    std::string row;
    for (int number = 1; std::getline(text, row); ++number) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.empty() || (number == 1 && row.rfind("frame", 0) == 0)) continue;
        int f, r, h, x, y, infront, used = 0;
        const bool read = std::sscanf(row.c_str(), "%d,%d,%d,%d,%d,%d%n", &f, &r, &h, &x, &y, &infront, &used) == 6 &&
                          used == static_cast<int>(row.size());
        if (!read || f < 0 || f >= description->frames || r < 0 || r >= description->rotations || h < 0 ||
            h >= SPRITE_DESCRIPTION_MAX_HOTSPOTS || x < 0 || x > 255 || y < 0 || y > 255 || infront < 0 ||
            infront > 255) {
            *error = path + ":" + std::to_string(number) +
                     ": expected frame,rotation,hotspot,x,y,infront of this sprite, each 0..255";
            return false;
        }
        auto& spots = description->cells[size_t(f) * description->rotations + r].hotspots;
        if (spots.size() <= size_t(h)) spots.resize(size_t(h) + 1);
        spots[size_t(h)] = {x, y, infront};
    }
    return true;
}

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
int pixel_value(const TOOLKIT_PNG& png, size_t i, const SPRITE_DESCRIPTION& description) {
    int colour = 0;
    if (png.indexed) {
        colour = png.indices[i];
        if (size_t(colour) < png.palette_alpha.size() && png.palette_alpha[size_t(colour)] < kOpaqueAlpha)
            return SPRITE_PIXEL_TRANSPARENT;
    } else {
        const uint8_t* p = &png.rgba[4 * i];
        if (p[3] < kOpaqueAlpha) return SPRITE_PIXEL_TRANSPARENT;
        colour = mapped_colour(p[0], p[1], p[2]);
    }
    return stored_colour(colour, description);
}

bool cell_pixels(const BuildJob& job, Images& images, const SPRITE_DESCRIPTION_CELL& cell, bool palette_loaded,
                 std::vector<int>* pixels, std::string* error) {
    const SPRITE_DESCRIPTION& description = job.description;
    const std::string name = description.sheet.empty() ? cell.file : description.sheet;
    const TOOLKIT_PNG* png = images.get(name, error);
    if (png == nullptr) return false;
    const std::string path = images.path_of(name);
    if (!png->indexed && !palette_loaded) {
        *error = path + ": an RGB PNG needs --palette PALETTE.pal to map its colours";
        return false;
    }
    const bool fits = cell.x + description.width <= png->width && cell.y + description.height <= png->height;
    const bool whole =
        !description.sheet.empty() || (png->width == description.width && png->height == description.height);
    if (!fits || !whole) {
        *error = path + ": a " + std::to_string(png->width) + "x" + std::to_string(png->height) + " PNG; frame " +
                 std::to_string(cell.frame) + " rotation " + std::to_string(cell.rotation) + " needs " +
                 std::to_string(description.width) + "x" + std::to_string(description.height) +
                 (description.sheet.empty() ? "" : " at " + std::to_string(cell.x) + "," + std::to_string(cell.y));
        return false;
    }
    pixels->resize(size_t(description.width) * description.height);
    for (int y = 0; y < description.height; ++y)
        for (int x = 0; x < description.width; ++x)
            (*pixels)[size_t(y) * description.width + x] =
                pixel_value(*png, size_t(cell.y + y) * png->width + size_t(cell.x + x), description);
    return true;
}

void add_hotspots(const SPRITE_DESCRIPTION& description, SPRITE_FILE_LAYOUT* layout) {
    size_t count = 0;
    for (const auto& cell : description.cells) count = std::max(count, cell.hotspots.size());
    if (count == 0) return;
    layout->write_hotspots = true;
    layout->hsize = static_cast<int32_t>(count);
    layout->hotspots.assign(3 * count * description.cells.size(), 0);
    for (size_t k = 0; k < description.cells.size(); ++k)
        for (size_t h = 0; h < description.cells[k].hotspots.size(); ++h) {
            uint8_t* entry = &layout->hotspots[3 * (h * description.cells.size() + k)];
            const SPRITE_DESCRIPTION_HOTSPOT& spot = description.cells[k].hotspots[h];
            entry[0] = uint8_t(spot.x), entry[1] = uint8_t(spot.y), entry[2] = uint8_t(spot.infront);
        }
}

}  // namespace

int mapped_colour(uint8_t r, uint8_t g, uint8_t b) { return rgb_to_index[(r >> 3) << 10 | (g >> 3) << 5 | b >> 3]; }

int stored_colour(int colour, const SPRITE_DESCRIPTION& description) {
    const bool remapped = description.remap && colour >= description.remap_first && colour <= description.remap_last;
    return remapped ? colour | SPRITE_PIXEL_REMAPPED : colour;
}

bool encode_cells(const std::string& output, const SPRITE_DESCRIPTION& description, bool quiet,
                  const CellPixels& pixels_of, SPRITE_FILE_LAYOUT* layout, std::string* error) {
    layout->fsize = description.frames, layout->rsize = description.rotations;
    layout->xsize = description.width, layout->ysize = description.height;
    TOOLKIT_PROGRESS progress("build", static_cast<int>(description.cells.size()), quiet);
    std::vector<int> pixels;
    for (const SPRITE_DESCRIPTION_CELL& cell : description.cells) {
        if (!pixels_of(cell, &pixels, error)) return false;
        layout->images.push_back(SpriteEncoder_EncodeImage(pixels, description.width, description.height));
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
    if (names_aseprite_file(args)) return run_build_aseprite(args);
    BuildJob job;
    int status = 0;
    if (!parse_job(args, &job, &status)) return status;
    std::string error;
    if (!job.hotspots.empty() && !read_hotspot_csv(job.hotspots, &job.description, &error)) {
        Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    if (!job.palette.empty() && !load_palette(job.palette)) return TOOLKIT_EXIT_FAILURE;
    SPRITE_FILE_LAYOUT layout;
    Images images(job.base);
    const auto pixels_of = [&](const SPRITE_DESCRIPTION_CELL& cell, std::vector<int>* pixels, std::string* reason) {
        return cell_pixels(job, images, cell, !job.palette.empty(), pixels, reason);
    };
    if (!encode_cells(job.output, job.description, job.quiet, pixels_of, &layout, &error) ||
        !Toolkit_WriteFile(job.output, SpriteEncoder_BuildFile(layout), &error)) {
        Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    return TOOLKIT_EXIT_OK;
}

}  // namespace morvit_sprite_private
