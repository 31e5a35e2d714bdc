// SPDX-License-Identifier: Zlib
// morvit-palette: information on palettestuff files, their colours as a
// swatch PNG or a paint program's palette, and palettestuff files built from
// a paint program's palette. See docs/tools.md.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lib/palette/palette.h"
#include "tools/programs/morvit-palette/palette_build.h"
#include "tools/programs/morvit-palette/palette_formats.h"
#include "tools/datagen/palettefile/palette_tables.h"
#include "tools/programs/toolkit/command_line.h"
#include "tools/programs/toolkit/output_file.h"

namespace {

constexpr int kSwatchColumns = 16;
// With 16 columns of 16-pixel cells the swatch is 256 pixels wide and, being square, has 16 rows,
// so its cells match the 256 palette indices one to one.
constexpr int kSwatchCell = 16;
// The help text numbers the shade rows 0..64, which puts this row at 32, between the fade to dark
// and the fade to light.
constexpr int kIdentityShade = SHADE_LEVELS / 2;  // the shade row that leaves every colour

constexpr const char* kHelp =
    "Usage: morvit-palette info FILE.pal\n"
    "       morvit-palette export [--format F] FILE.pal OUT\n"
    "       morvit-palette build [--dark RRGGBB] [--light RRGGBB] OUT.pal SOURCE\n"
    "Palettestuff files (256 colours with their lighting and shade tables) and\n"
    "the palettes of paint programs.\n"
    "\n"
    "info      the 256 colours (DAC intensities and #RRGGBB) and the distinct count\n"
    "export    OUT as a 16 x 16 swatch PNG (.png), a GIMP palette (.gpl), a JASC\n"
    "          palette (.pal), an .act, a .hex or a Paint.NET palette (.txt), by\n"
    "          OUT's extension; the palettes hold the colours up to the last one\n"
    "          that is not black or that the file's tables use\n"
    "  --format F          png, gpl, jasc, act, hex or paintnet, whatever the\n"
    "                      extension\n"
    "build     a palettestuff file from SOURCE (a regular file of at most 1 MiB,\n"
    "          or 32 MiB for a PNG):\n"
    "          a GIMP .gpl, a JASC .pal, an .act, a .hex, a Paint.NET .txt or an\n"
    "          indexed PNG's palette; colours beyond the source's are black.\n"
    "          The colour map is by nearest colour, the light and shade tables are\n"
    "          computed as for the demo palette.\n"
    "  --dark RRGGBB       the colour shade rows 0..31 fade towards (000000)\n"
    "  --light RRGGBB      the colour shade rows 33..64 fade towards (ffffff)\n"
    "\n"
    "  --help              this help\n"
    "  --version           the version\n"
    "Exit status: 0 done, 1 a bad or unreadable file, 2 a usage error.\n";

// Loading the file fills the palette module's global tables. Both colour columns of the listing
// come from that load: the DAC values straight from pal_red, pal_green and pal_blue, the #RRGGBB
// from the palette copied out of the module.
int run_info(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    // When parsing returns false, status already holds the exit status to pass on.
    if (!Toolkit_ParseSubcommand(args, {}, 1, "info takes FILE.pal", &line, &status)) return status;
    if (!Toolkit_LoadPalettestuff(line.operands[0])) return TOOLKIT_EXIT_FAILURE;
    const TOOLKIT_PALETTE palette = Toolkit_LoadedPalette();
    int distinct = 0;
    for (int c = 0; c < 256; ++c) {
        bool repeated = false;
        // A colour counts as distinct only at its first index, so the inner loop looks at the
        // lower indices alone and stops at the first match. Black at 0, 7 and 9 adds one to the
        // count, at index 0.
        for (int d = 0; d < c && !repeated; ++d) repeated = palette[d] == palette[c];
        distinct += !repeated;
    }
    std::printf("%s: palettestuff file, 256 colours (%d distinct)\n", line.operands[0].c_str(), distinct);
    std::printf("index  DAC (0..63)  RGB\n");
    for (int c = 0; c < 256; ++c)
        std::printf("%5d  %3d %3d %3d  #%02x%02x%02x\n", c, pal_red[c], pal_green[c], pal_blue[c], palette[c].r,
                    palette[c].g, palette[c].b);
    return TOOLKIT_EXIT_OK;
}

// The pixels are palette indices, not colours; the caller supplies the palette when it encodes the
// PNG. Pixel x 40, y 20 lies in column 2 of row 1 and gets index 1 * 16 + 2 = 18, and the bottom
// right cell gets 15 * 16 + 15 = 255, so the cast to a byte loses nothing.
TOOLKIT_INDEXED_IMAGE swatch() {
    TOOLKIT_INDEXED_IMAGE image;
    image.width = image.height = kSwatchColumns * kSwatchCell;
    image.pixels.resize(size_t(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[size_t(y) * image.width + x] =
                static_cast<uint8_t>((y / kSwatchCell) * kSwatchColumns + x / kSwatchCell);
    return image;
}

// The formats of export: the name --format takes and the extension.
struct ExportFormat {
    const char* name;
    // Written with its dot, because std::filesystem's extension() returns the dot too.
    const char* extension;
    PALETTE_FORMATS_FORMAT palette;  // unused for the swatch
};
// The swatch has to stay the first entry, since kSwatch points at element 0 and run_export
// recognises the PNG case by comparing addresses.
constexpr ExportFormat kExportFormats[] = {
    {"png", ".png", PALETTE_FORMATS_FORMAT::GPL},   {"gpl", ".gpl", PALETTE_FORMATS_FORMAT::GPL},
    {"jasc", ".pal", PALETTE_FORMATS_FORMAT::JASC}, {"act", ".act", PALETTE_FORMATS_FORMAT::ACT},
    {"hex", ".hex", PALETTE_FORMATS_FORMAT::HEX},   {"paintnet", ".txt", PALETTE_FORMATS_FORMAT::PAINT_NET}};
constexpr const ExportFormat* kSwatch = &kExportFormats[0];

// The format of --format, else of OUT's extension; null for none.
const ExportFormat* format_of(const TOOLKIT_COMMAND_LINE& line) {
    // Needs both operands parsed, as OUT is the second. The loop variable is a reference so that
    // the address returned is that of the table entry and stays valid after the call. Once
    // --format is given the extension plays no part: an unknown format name yields null even if
    // OUT ends in .png.
    const std::string extension = std::filesystem::path(line.operands[1]).extension().string();
    for (const ExportFormat& format : kExportFormats)
        if (line.has("format") ? line.value("format") == format.name : extension == format.extension) return &format;
    return nullptr;
}

// The colours of the loaded palettestuff file that it uses: up to the last
// one that is not black or that rgb_to_index or a shade row names (at least
// one; the identity row names every colour and does not count). A
// palettestuff file holds no count; this is the source's count when it was
// built from one, and building from these colours gives the same file.
std::vector<TOOLKIT_COLOUR> used_colours(const TOOLKIT_PALETTE& palette) {
    // Starting at 0 is what keeps at least one colour when the whole palette is black and the
    // tables name nothing else.
    int last = 0;
    for (int c = 0; c < 256; ++c)
        if (palette[c] != TOOLKIT_COLOUR{}) last = c;
    // A black entry still counts when a table refers to it. If the last colour that is not black
    // is 9 but a shade row names 12, last becomes 12 and 13 colours are returned. The tables read
    // here are the module's globals, so they must belong to the same load as the palette passed
    // in.
    for (const uint8_t index : rgb_to_index) last = std::max<int>(last, index);
    // Counting the identity row would raise last to 255 for every file and nothing would be
    // trimmed.
    for (int v = 0; v < SHADE_LEVELS; ++v)
        if (v != kIdentityShade)
            for (const uint8_t index : shade_table[v]) last = std::max<int>(last, index);
    return {palette.begin(), palette.begin() + last + 1};
}

int run_export(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    if (!Toolkit_ParseSubcommand(args, {{"format", true}}, 2, "export takes FILE.pal OUT", &line, &status))
        return status;
    // The format is settled before the input is opened, so a bad option or extension is reported
    // as a usage error without touching either file.
    const ExportFormat* format = format_of(line);
    if (format == nullptr)
        return line.has("format")
                   ? Toolkit_OptionError("format", line.value("format"), "must be png, gpl, jasc, act, hex or paintnet")
                   : Toolkit_UsageError(
                         "give OUT the extension .png, .gpl, .pal, .act, .hex or .txt, or --format "
                         "png|gpl|jasc|act|hex|paintnet");
    // This has to come before the palette is fetched and before used_colours runs, because both
    // read what the load leaves in the palette module.
    if (!Toolkit_LoadPalettestuff(line.operands[0])) return TOOLKIT_EXIT_FAILURE;
    const TOOLKIT_PALETTE palette = Toolkit_LoadedPalette();
    // The input's file name without directory or extension becomes the palette's title:
    // dir/fire.pal gives "fire". Of the formats written, just the GIMP one stores it.
    const std::string name = std::filesystem::path(line.operands[0]).stem().string();
    // The swatch gets the full palette because its pixels use all 256 indices; the palette formats
    // get the trimmed list.
    const std::vector<uint8_t> bytes = format == kSwatch
                                           ? Toolkit_EncodePng(swatch(), palette, TOOLKIT_NO_TRANSPARENCY)
                                           : PaletteFormats_Write(format->palette, used_colours(palette), name);
    std::string error;
    const bool written = Toolkit_WriteFile(line.operands[1], bytes, &error);
    if (!written) Toolkit_Error(error);
    return written ? TOOLKIT_EXIT_OK : TOOLKIT_EXIT_FAILURE;
}

// Reads a --dark or --light value. %n stores how many characters the conversion consumed, so text
// whose digits end early is refused: "12zz34" stops with used at 2. For ff8000, the shifts and the
// casts to a byte pick out ff, 80 and 00, and each goes through Toolkit_Narrow just as the
// source's colours do in palette_build.cpp. *rgb is left alone on failure.
bool parse_rgb(const std::string& text, PALETTE_TABLES_RGB* rgb) {
    unsigned value = 0;
    int used = 0;
    if (text.size() != 6 || std::sscanf(text.c_str(), "%6x%n", &value, &used) != 1 || used != 6) return false;
    *rgb = {Toolkit_Narrow(uint8_t(value >> 16)), Toolkit_Narrow(uint8_t(value >> 8)), Toolkit_Narrow(uint8_t(value))};
    return true;
}

int run_build(const std::vector<std::string>& args) {
    TOOLKIT_COMMAND_LINE line;
    int status = 0;
    if (!Toolkit_ParseSubcommand(args, {{"dark", true}, {"light", true}}, 2, "build takes OUT.pal SOURCE", &line,
                                 &status))
        return status;
    PALETTE_TABLES_RAMP ramp;
    // The pairs hold pointers into ramp, so parse_rgb writes the chosen end directly. An option
    // that is absent leaves its member as the ramp was constructed.
    for (const auto& [name, rgb] : {std::pair{"dark", &ramp.dark}, std::pair{"light", &ramp.light}})
        if (line.has(name) && !parse_rgb(line.value(name), rgb))
            return Toolkit_OptionError(name, line.value(name), "must be a colour RRGGBB in hexadecimal");
    std::vector<uint8_t> source, bytes;
    std::string error;
    // The chain stops at the first step that fails, with that step's reason in error, so OUT is
    // not written unless SOURCE was read and converted in full. OUT is operand 0 and SOURCE
    // operand 1, the reverse of export's order of input and output.
    const bool built = Toolkit_ReadFile(line.operands[1], TOOLKIT_MAX_PNG_FILE, &source, &error) &&
                       PaletteBuild_FromSource(source, line.operands[1], ramp, &bytes, &error) &&
                       Toolkit_WriteFile(line.operands[0], bytes, &error);
    if (!built) {
        Toolkit_Error(error);
        return TOOLKIT_EXIT_FAILURE;
    }
    return TOOLKIT_EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
    return Toolkit_RunSubcommands("morvit-palette", argc, argv, kHelp,
                                  {{"info", run_info}, {"export", run_export}, {"build", run_build}});
}
