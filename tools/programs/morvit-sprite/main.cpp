// SPDX-License-Identifier: Zlib
// morvit-sprite: information on, checks of, pictures from and sprite files
// built from run-length sprite files. See docs/tools.md.
#include <string>
#include <vector>

#include "tools/programs/morvit-sprite/morvit_sprite_private.h"
#include "tools/programs/toolkit/command_line.h"

namespace {

// Starts the program: main hands the command line, this help text and a table of subcommands to
// Toolkit_RunSubcommands and returns its result as the exit status. Each subcommand is a function
// that takes its arguments as strings and returns a status, and it parses its own options. The
// text is therefore not tied to the parsers: a changed option, range or default has to be changed
// here by hand too, such as export's default of 10 frames a second, which parse_job sets. The
// adjacent literals join into one string, so each line needs its own \n.
constexpr const char* kHelp =
    "Usage: morvit-sprite info [--json] FILE.spr\n"
    "       morvit-sprite check [--quiet] FILE.spr\n"
    "       morvit-sprite export [OPTIONS] FILE.spr PALETTE.pal OUTDIR\n"
    "       morvit-sprite build [OPTIONS] OUT.spr DESCRIPTION.json\n"
    "       morvit-sprite build [OPTIONS] OUT.spr SHEET-DATA.json\n"
    "       morvit-sprite build [OPTIONS] OUT.spr --sheet SHEET.png --cell WxH\n"
    "       morvit-sprite build [OPTIONS] OUT.spr --frames F --rotations R FRAME.png...\n"
    "       morvit-sprite build [OPTIONS] OUT.spr FILE.aseprite\n"
    "Information on run-length sprite files, their images as PNG and GIF, and\n"
    "sprite files built from PNG images and Aseprite files.\n"
    "\n"
    "info      frames, rotations, image size, hot spots and bytes of every cell,\n"
    "          and the cells whose image repeats an earlier one; --json for scripts\n"
    "check     validates every image block; exit 0 for a sound file, 1 for a\n"
    "          damaged one (each fault with frame, rotation, row and byte offset)\n"
    "export    every cell as an 8-bit indexed PNG OUTDIR/fFF_rRR.png in the\n"
    "          palette's colours, transparent pixels as a transparent index,\n"
    "          and OUTDIR/sprite.json for build\n"
    "  --sheet             one OUTDIR/sheet.png instead: frames across, rotations\n"
    "                      down, 1-pixel gaps; OUTDIR/sheet.json gives each cell\n"
    "  --format aseprite   (with --sheet) sheet.json as json-hash sheet data:\n"
    "                      a frame tag a rotation, a slice a hot spot\n"
    "  --bank B            remapped runs through the viewer's colour bank B (0..7)\n"
    "  --hotspots          also OUTDIR/hotspots.csv\n"
    "  --gif FILE          also one rotation as a looping animated GIF\n"
    "  --rotation R        the GIF's rotation (0)\n"
    "  --fps N             the GIF's (and the sheet data's) frames a second (10)\n"
    "build     encodes PNG images, or an Aseprite file's composited frames, into\n"
    "          a sprite file; the JSON is ours or json-hash or json-array sheet\n"
    "          data (frame tags as rotations)\n"
    "  --palette FILE.pal  maps colours to the palettestuff file's: exact, else\n"
    "                      nearest (alpha below 128 is transparent); an Aseprite\n"
    "                      file's through the file's colour map\n"
    "  --keep-indices      indexed images keep their indices, palette or not\n"
    "  --transparent N     index N of indexed images is transparent, and no\n"
    "                      colour is mapped to N\n"
    "  --rotations R|tags  (sheet data, Aseprite files) the frames frame-major in\n"
    "                      R rotations, or (Aseprite files) one rotation a tag\n"
    "  --remap FIRST-LAST  colours stored as remapped runs (32-41; none for none)\n"
    "  --hotspots FILE.csv hot spots: frame,rotation,hotspot,x,y,infront lines\n"
    "\n"
    "  --quiet             no progress line\n"
    "  --help              this help\n"
    "  --version           the version\n"
    "Exit status: 0 done, 1 a bad or unreadable file, 2 a usage error.\n";

}  // namespace

// Holds no logic of its own, so that usage errors and exit codes stay with the toolkit and the
// subcommands. The statuses the help promises, 0, 1 and 2, reach the shell only because the result
// is returned unchanged.
int main(int argc, char** argv) {
    // Pairs each name typed on the command line with its function. A new subcommand needs an entry
    // here, a declaration that this file can see and its lines in kHelp; the name must match the
    // one in the help exactly, as nothing compares the two.
    return Toolkit_RunSubcommands("morvit-sprite", argc, argv, kHelp,
                                  {{"info", morvit_sprite_private::run_info},
                                   {"check", morvit_sprite_private::run_check},
                                   {"export", morvit_sprite_private::run_export},
                                   {"build", morvit_sprite_private::run_build}});
}
