// SPDX-License-Identifier: Zlib
// morvit-sprite export: the cells as indexed PNGs (one a cell, or one sheet),
// the JSON description that build reads back (ours, or a sheet's data in the
// json-hash form engines import), hot spots as CSV, and one rotation as an
// animated GIF.
#include <cstdio>
#include <set>

#include "app/viewer.h"
#include "morvit_version.h"
#include "tools/programs/morvit-sprite/morvit_sprite_private.h"
#include "tools/programs/morvit-sprite/sprite_description.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/json_files.h"
#include "tools/programs/toolkit/output_file.h"

namespace morvit_sprite_private {

namespace {

using json = nlohmann::ordered_json;

// Turns one sprite file and a palette into pictures and data files in an output directory.
// run_export parses the arguments into an ExportJob, loads the palette and the sprite, draws the
// cells into an Exported and picks one transparent index; the writers then read those two structs.
// The index depends on the opaque pixels of all cells, so it is chosen after drawing and before
// anything is written. The cell list is indexed as frame * rotations + rotation, while the
// json-hash data numbers its frames rotation by rotation.
constexpr int kSheetGap = 1;
// GIF delays count hundredths of a second. This is also the upper limit of --fps, so the delay in
// write_gif is at least 1.
constexpr int kCentiseconds = 100;
constexpr int kMilliseconds = 1000;

// The flag tells whether the option takes a value: parse_job reads the false ones with has()
// alone.
const std::vector<TOOLKIT_OPTION> kOptions = {{"bank", true},   {"sheet", false},   {"hotspots", false},
                                              {"gif", true},    {"rotation", true}, {"fps", true},
                                              {"format", true}, {"quiet", false}};

// An empty gif means that no GIF is wanted. parse_job can't check gif_rotation against the sprite,
// which isn't loaded yet; run_export does that.
struct ExportJob {
    std::string sprite_path, palette_path, directory;
    int bank = -1;  // -1: remapped runs as stored
    bool sheet = false, hotspots = false, quiet = false;
    bool sheet_data = false;  // --format aseprite: sheet.json as a sheet's json-hash data
    std::string gif;
    int gif_rotation = 0, fps = 10;
};

// The sprite is a plain pointer that this struct does not free; run_export releases it after the
// last writer. The writers expect transparent to hold a real index, since marked and sheet_of cast
// it to a byte.
struct Exported {
    SPRITE* sprite = nullptr;
    TOOLKIT_PALETTE palette;
    std::vector<DrawnCell> cells;
    int transparent = TOOLKIT_NO_TRANSPARENCY;
};

// On false, *status holds the exit status that run_export returns; on true it is left alone.
// Options that depend on each other are checked last, once the values they need are read.
bool parse_job(const std::vector<std::string>& args, ExportJob* job, int* status) {
    TOOLKIT_COMMAND_LINE line;
    std::string error;
    if (!Toolkit_ParseCommandLine(args, kOptions, &line, &error)) {
        *status = Toolkit_UsageError(error);
        return false;
    }
    if (line.operands.size() != 3) {
        *status = Toolkit_UsageError("export takes FILE.spr PALETTE.pal OUTDIR");
        return false;
    }
    job->sprite_path = line.operands[0];
    job->palette_path = line.operands[1];
    job->directory = line.operands[2];
    job->sheet = line.has("sheet");
    job->hotspots = line.has("hotspots");
    job->quiet = line.has("quiet");
    job->gif = line.value("gif");
    // The default bank -1 lies outside the accepted range, so it can only mean that --bank was not
    // given. The lower limit 1 of fps keeps the later divisions by it from dividing by zero.
    if (!Toolkit_IntOption(line, "bank", 0, VIEWER_BANKS - 1, -1, &job->bank, status) ||
        !Toolkit_IntOption(line, "fps", 1, kCentiseconds, 10, &job->fps, status))
        return false;
    // The limit 1 << 30 only keeps the number within an int; the sprite's own count of rotations
    // is the real limit.
    if (line.has("rotation") && !Toolkit_ParseInt(line.value("rotation"), 0, 1 << 30, &job->gif_rotation)) {
        *status = Toolkit_OptionError("rotation", line.value("rotation"), "must be a rotation of the sprite, from 0");
        return false;
    }
    const std::string format = line.value("format", "morvit");
    job->sheet_data = format == "aseprite";
    // Two cases fail here: a name that is neither format, and aseprite without --sheet, because
    // that data describes places in sheet.png.
    if ((format != "morvit" && !job->sheet_data) || (job->sheet_data && !job->sheet)) {
        *status = Toolkit_UsageError("--format takes morvit, or aseprite with --sheet");
        return false;
    }
    // The sheet data turns fps into frame durations, so --fps is useful there without a GIF.
    // --rotation matters to the GIF alone.
    if (job->gif.empty() && (line.has("rotation") || (line.has("fps") && !job->sheet_data))) {
        *status = Toolkit_UsageError("--rotation and --fps go with --gif (--fps also with --format aseprite)");
        return false;
    }
    return true;
}

// An index no opaque pixel uses, 0 when free: the one the pictures mark
// transparent.
int free_index(const std::vector<DrawnCell>& cells) {
    // Pixels the drawer left transparent don't count as use, whatever value they hold, because
    // marked overwrites them.
    bool used[256] = {};
    for (const DrawnCell& cell : cells)
        for (size_t i = 0; i < cell.picture.pixels.size(); ++i)
            if (!cell.transparent[i]) used[cell.picture.pixels[i]] = true;
    // Takes the lowest free index: with opaque pixels in 0, 1 and 3 the result is 2.
    for (int c = 0; c < 256; ++c)
        if (!used[c]) return c;
    return TOOLKIT_NO_TRANSPARENCY;
}

// The cell's picture with the transparent index where the drawer drew nothing.
TOOLKIT_INDEXED_IMAGE marked(const DrawnCell& cell, int transparent) {
    // Works on a copy, so the drawn cell stays as it was for the other writers.
    TOOLKIT_INDEXED_IMAGE image = cell.picture;
    for (size_t i = 0; i < image.pixels.size(); ++i)
        if (cell.transparent[i]) image.pixels[i] = static_cast<uint8_t>(transparent);
    return image;
}

// The colour range of the remapped pixels, when no plain pixel falls in it:
// what build needs to store the same runs remapped again.
json remap_range(const std::vector<DrawnCell>& cells, bool* separable) {
    // Starting values outside 0 to 255 make the first remapped pixel set both ends, and last stays
    // -1 when there is none.
    int first = 256, last = -1;
    std::set<int> plain;
    for (const DrawnCell& cell : cells)
        for (size_t i = 0; i < cell.picture.pixels.size(); ++i) {
            if (cell.transparent[i]) continue;
            const int c = cell.picture.pixels[i];
            if (cell.remapped[i])
                first = std::min(first, c), last = std::max(last, c);
            else
                plain.insert(c);
        }
    *separable = true;
    // Without remapped pixels the member is a JSON null, and separable stays true, so no warning
    // follows.
    if (last < 0) return nullptr;
    // The smallest plain colour at or above first decides it. With remapped colours 32 to 41 and
    // plain colours 10 and 50 it is 50, past the end, so the two are separable; a plain 35 would
    // fall inside. The range is returned in both cases.
    const auto inside = plain.lower_bound(first);
    *separable = inside == plain.end() || *inside > last;
    return json::array({first, last});
}

std::string number(int value, int count) {
    // The width follows the highest number, count - 1, with at least two digits: 3 of 8 gives
    // "03", 7 of 120 gives "007". Equal widths make the file names sort in numeric order.
    const int digits = std::max(2, static_cast<int>(std::to_string(count - 1).size()));
    std::string text = std::to_string(value);
    return std::string(static_cast<size_t>(std::max(0, digits - static_cast<int>(text.size()))), '0') + text;
}

// Built piece by piece: GCC's -O3 takes "f" + a temporary for an overlapping copy.
std::string cell_file(const Exported& e, int f, int r) {
    // Frame 7 and rotation 3 of a small sprite give "f07_r03.png". sheet_data uses the same names
    // as keys, where they must be unique but name no file on disk.
    std::string name(1, 'f');
    name += number(f, Sprite_Frames(e.sprite));
    name += "_r";
    name += number(r, Sprite_Rotations(e.sprite));
    name += ".png";
    return name;
}

json hotspots_json(SPRITE* s, int f, int r) {
    json list = json::array();
    for (int h = 0; h < Sprite_Hotspots(s); ++h) {
        int x = 0, y = 0;
        const int infront = Sprite_Hotspot(s, h, f, r, &x, &y);
        list.push_back({{"x", x}, {"y", y}, {"infront", infront}});
    }
    return list;
}

// remap_range, with a warning when a build would store more runs remapped.
json remap_member(const ExportJob& job, const Exported& e) {
    // description and sheet_data each call this once and write_all builds just one of them, so the
    // warning appears at most once in a run.
    bool separable = true;
    json range = remap_range(e.cells, &separable);
    if (!separable)
        Toolkit_Error("warning: " + job.sprite_path +
                      ": plain runs use colours of the remapped range; a build from the export stores them remapped");
    return range;
}

// Cells are listed frame by frame, each with its place in the sheet or its own file name,
// depending on job.sheet. The names come from cell_file, as in write_pictures, so the two must
// keep sharing it.
json description(const ExportJob& job, const Exported& e) {
    SPRITE* s = e.sprite;
    json out = {{"frames", Sprite_Frames(s)}, {"rotations", Sprite_Rotations(s)}, {"width", Sprite_Width(s)},
                {"height", Sprite_Height(s)}, {"transparent", e.transparent},     {"remap", remap_member(job, e)}};
    if (job.sheet) out["sheet"] = "sheet.png", out["gap"] = kSheetGap;
    json cells = json::array();
    for (int f = 0; f < Sprite_Frames(s); ++f)
        for (int r = 0; r < Sprite_Rotations(s); ++r) {
            json cell = {{"frame", f}, {"rotation", r}};
            if (job.sheet) {
                // Must match the placement in sheet_of: with cells 32 wide, frame 2 starts at x =
                // 2 * 33 = 66.
                cell["x"] = f * (Sprite_Width(s) + kSheetGap);
                cell["y"] = r * (Sprite_Height(s) + kSheetGap);
                cell["width"] = Sprite_Width(s);
                cell["height"] = Sprite_Height(s);
            } else {
                cell["file"] = cell_file(e, f, r);
            }
            cell["hotspots"] = hotspots_json(s, f, r);
            cells.push_back(cell);
        }
    out["cells"] = cells;
    return out;
}

// The sheet's width (or height): count cells of side pixels with gaps between.
int sheet_side(int count, int side) { return count * side + (count - 1) * kSheetGap; }

// The JSON library turns a braced list of pairs that each begin with a string into an object, here
// with the short keys "w" and "h" of the json-hash form.
json rect(int x, int y, int w, int h) { return {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }
json size(int w, int h) { return {{"w", w}, {"h", h}}; }

// The sheet's data in the json-hash form: frames rotation after rotation,
// one frame tag a rotation, one slice a hot spot with its pivot in every
// frame; "remap" and each key's "infront" are ours, for build.
json sheet_data(const ExportJob& job, const Exported& e) {
    SPRITE* s = e.sprite;
    const int w = Sprite_Width(s), h = Sprite_Height(s), frames = Sprite_Frames(s), rotations = Sprite_Rotations(s);
    // The order of insertion matters: tags and slice keys refer to frames by their position in
    // this list. ordered_json keeps that order, where a sorting object would put f00_r01 before
    // f01_r00 and break the numbers.
    json list = json::object(), tags = json::array(), slices = json::array();
    for (int r = 0; r < rotations; ++r) {
        for (int f = 0; f < frames; ++f)
            list[cell_file(e, f, r)] = {{"frame", rect(f * (w + kSheetGap), r * (h + kSheetGap), w, h)},
                                        {"rotated", false},
                                        {"trimmed", false},
                                        {"spriteSourceSize", rect(0, 0, w, h)},
                                        {"sourceSize", size(w, h)},
                                        {"duration", (kMilliseconds + job.fps / 2) / job.fps}};
        // Both ends are included: with 8 frames, rotation 2 covers 16 to 23.
        tags.push_back({{"name", "rotation " + std::to_string(r)},
                        {"from", r * frames},
                        {"to", r * frames + frames - 1},
                        {"direction", "forward"}});
    }
    for (int spot = 0; spot < Sprite_Hotspots(s); ++spot) {
        json keys = json::array();
        for (int r = 0; r < rotations; ++r)
            for (int f = 0; f < frames; ++f) {
                int x = 0, y = 0;
                const int infront = Sprite_Hotspot(s, spot, f, r, &x, &y);
                // Same numbering as the list above. The bounds span the whole cell, and the hot
                // spot itself is in the pivot.
                keys.push_back({{"frame", r * frames + f},
                                {"bounds", rect(0, 0, w, h)},
                                {"pivot", {{"x", x}, {"y", y}}},
                                {"infront", infront}});
            }
        slices.push_back({{"name", "hotspot " + std::to_string(spot)}, {"color", "#0000ffff"}, {"keys", keys}});
    }
    // The size goes through sheet_side just as in sheet_of, so the data and the picture agree.
    const json meta = {{"app", "morvit-sprite"},
                       {"version", MORVIT_VERSION},
                       {"image", "sheet.png"},
                       {"format", "I8"},
                       {"size", size(sheet_side(frames, w), sheet_side(rotations, h))},
                       {"scale", "1"},
                       {"frameTags", tags},
                       {"slices", slices},
                       {"remap", remap_member(job, e)}};
    return {{"frames", list}, {"meta", meta}};
}

TOOLKIT_INDEXED_IMAGE sheet_of(const Exported& e) {
    SPRITE* s = e.sprite;
    const int w = Sprite_Width(s), h = Sprite_Height(s), frames = Sprite_Frames(s), rotations = Sprite_Rotations(s);
    TOOLKIT_INDEXED_IMAGE sheet;
    sheet.width = sheet_side(frames, w);
    sheet.height = sheet_side(rotations, h);
    // Filling with the transparent index first makes the gaps transparent, as the copies below
    // touch only the cells.
    sheet.pixels.assign(size_t(sheet.width) * sheet.height, static_cast<uint8_t>(e.transparent));
    for (int f = 0; f < frames; ++f)
        for (int r = 0; r < rotations; ++r) {
            const TOOLKIT_INDEXED_IMAGE cell = marked(e.cells[size_t(f) * rotations + r], e.transparent);
            // Copies row by row because the sheet's rows are longer than the cell's. With 3 frames
            // of 32 x 20 the sheet is 98 wide, and frame 1 of rotation 1 starts at 21 * 98 + 33 =
            // 2091.
            for (int y = 0; y < h; ++y)
                std::copy_n(&cell.pixels[size_t(y) * w], w,
                            &sheet.pixels[size_t(r * (h + kSheetGap) + y) * sheet.width + f * (w + kSheetGap)]);
        }
    return sheet;
}

bool write_png(const std::string& path, const TOOLKIT_INDEXED_IMAGE& image, const Exported& e, std::string* error) {
    const std::vector<uint8_t> bytes = Toolkit_EncodePng(image, e.palette, e.transparent);
    // An empty result is the encoder's only sign of failure here, so the message is made on the
    // spot.
    if (bytes.empty()) {
        *error = path + ": cannot encode the PNG";
        return false;
    }
    return Toolkit_WriteFile(path, bytes, error);
}

bool write_pictures(const ExportJob& job, const Exported& e, std::string* error) {
    if (job.sheet) return write_png(job.directory + "/sheet.png", sheet_of(e), e, error);
    const int rotations = Sprite_Rotations(e.sprite);
    TOOLKIT_PROGRESS progress("export", static_cast<int>(e.cells.size()), job.quiet);
    // Undoes the frame * rotations + rotation index: with 8 rotations, cell 19 is frame 2,
    // rotation 3.
    for (size_t k = 0; k < e.cells.size(); ++k) {
        const std::string path = job.directory + "/" + cell_file(e, int(k / rotations), int(k % rotations));
        if (!write_png(path, marked(e.cells[k], e.transparent), e, error)) return false;
        progress.step(static_cast<int>(k + 1));
    }
    return true;
}

// The columns are those that build's --hotspots reads. A sprite without hot spots gives the header
// line alone.
std::string hotspots_csv(SPRITE* s) {
    std::string text = "frame,rotation,hotspot,x,y,infront\n";
    for (int f = 0; f < Sprite_Frames(s); ++f)
        for (int r = 0; r < Sprite_Rotations(s); ++r)
            for (int h = 0; h < Sprite_Hotspots(s); ++h) {
                int x = 0, y = 0;
                const int infront = Sprite_Hotspot(s, h, f, r, &x, &y);
                text += std::to_string(f) + "," + std::to_string(r) + "," + std::to_string(h) + "," +
                        std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(infront) + "\n";
            }
    return text;
}

bool write_gif(const ExportJob& job, const Exported& e, std::string* error) {
    std::vector<TOOLKIT_INDEXED_IMAGE> frames;
    const int rotations = Sprite_Rotations(e.sprite);
    // Relies on run_export having checked gif_rotation; too large a value would pick cells of a
    // later frame or run past the end.
    for (int f = 0; f < Sprite_Frames(e.sprite); ++f)
        frames.push_back(marked(e.cells[size_t(f) * rotations + job.gif_rotation], e.transparent));
    // Adding half of fps rounds to the nearest: 30 frames a second give 115 / 30 = 3, 40 give 120
    // / 40 = 3.
    const int delay = (kCentiseconds + job.fps / 2) / job.fps;
    const std::vector<uint8_t> bytes = Toolkit_EncodeGif(frames, e.palette, e.transparent, delay, error);
    if (bytes.empty()) {
        *error = job.gif + ": " + *error;
        return false;
    }
    return Toolkit_WriteFile(job.gif, bytes, error);
}

bool write_all(const ExportJob& job, const Exported& e, std::string* error) {
    const std::string json_name = job.sheet ? "/sheet.json" : "/sprite.json";
    // The chain stops at the first failure with its message in *error, and files already written
    // stay. The GIF goes to its own path, not into the directory.
    return Toolkit_MakeDirectory(job.directory, error) && write_pictures(job, e, error) &&
           Toolkit_WriteText(job.directory + json_name,
                             Toolkit_JsonText(job.sheet_data ? sheet_data(job, e) : description(job, e)), error) &&
           (!job.hotspots || Toolkit_WriteText(job.directory + "/hotspots.csv", hotspots_csv(e.sprite), error)) &&
           (job.gif.empty() || write_gif(job, e, error));
}

}  // namespace

int run_export(const std::vector<std::string>& args) {
    ExportJob job;
    int status = 0;
    if (!parse_job(args, &job, &status)) return status;
    if (!Toolkit_LoadPalettestuff(job.palette_path)) return TOOLKIT_EXIT_FAILURE;
    Exported e;
    e.sprite = load_sprite(job.sprite_path);
    if (e.sprite == nullptr) return TOOLKIT_EXIT_FAILURE;
    // Only possible now that the sprite is loaded. Without --gif the rotation is unused and isn't
    // checked.
    if (!job.gif.empty() && job.gif_rotation >= Sprite_Rotations(e.sprite))
        return Toolkit_OptionError(
            "rotation", std::to_string(job.gif_rotation),
            "must be 0 to " + std::to_string(Sprite_Rotations(e.sprite) - 1) + ", the rotations of " + job.sprite_path);
    e.palette = Toolkit_LoadedPalette();
    const std::vector<uint8_t> table = viewer_bank(job.bank);
    std::string error;
    if (!draw_cells(e.sprite, table.data(), &e.cells, &error)) {
        Toolkit_Error(job.sprite_path + ": " + error);
        return TOOLKIT_EXIT_FAILURE;
    }
    // One index for the whole sprite, so that every picture, the JSON and the GIF share it.
    e.transparent = free_index(e.cells);
    if (e.transparent == TOOLKIT_NO_TRANSPARENCY) {
        Toolkit_Error(job.sprite_path + ": the images use all 256 colours; no index is left for transparency");
        return TOOLKIT_EXIT_FAILURE;
    }
    if (!write_all(job, e, &error)) {
        Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    Sprite_Free(e.sprite);
    return TOOLKIT_EXIT_OK;
}

}  // namespace morvit_sprite_private
