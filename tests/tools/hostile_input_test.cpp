// SPDX-License-Identifier: Zlib
// The tools on what they must refuse at once: devices, pipes, folders and
// oversized files as each kind of input, PNGs that would decode to more
// than their job takes, and option values out of range. The refusals and
// the largest decode run under a 256 MiB address-space limit. Also the
// outputs of morvit-palette build: its failures and the mode it gives.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

#include "lib/palette/palette.h"
#include "lib/tile/tile.h"
#include "tests/tools/tools_fixture.h"
#include "tools/programs/toolkit/image_files.h"
#include "tools/programs/toolkit/output_file.h"

namespace tools_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer run_limited leaves out the ulimit prefix, so the same tests still run but
// check only exit statuses and messages, not memory use.
constexpr bool kAddressLimit = false;  // the sanitizer's shadow memory alone is larger
#else
constexpr bool kAddressLimit = true;
#endif
// ulimit -v counts in KiB, so 256 * 1024 = 262144 KiB is 256 MiB.
constexpr long kLimitKiB = 256 * 1024;

// Runs the tool with its address space limited to 256 MiB.
ToolRun run_limited(const std::string& tool, const std::vector<std::string>& args) {
    // The string after sh -c is the script; the next argument becomes $0, here the tool's path,
    // and the rest become "$@", so arguments with spaces pass through unsplit. The limit is set in
    // the shell and inherited through exec, which leaves the test process itself unlimited.
    // Because exec replaces the shell, the status that comes back is the tool's own.
    std::vector<std::string> shell_args = {
        "-c",
        (kAddressLimit ? "ulimit -v " + std::to_string(kLimitKiB) + " && " : "") + std::string("exec \"$0\" \"$@\""),
        std::string(MORVIT_BINARY_DIR) + "/tools/programs/" + tool + "/" + tool};
    shell_args.insert(shell_args.end(), args.begin(), args.end());
    return test_support::run_program("/bin/sh", shell_args);
}

// PNG stores its integers most significant byte first: 4096, or 0x00001000, goes out as 00 00 10
// 00.
void put_be32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
// That is why start is taken after the length has been written. With empty data, as for IEND, the
// length is 0 and the CRC is that of the type's four letters.
void put_chunk(Bytes& png, const char* type, const Bytes& data) {
    put_be32(png, static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_be32(png, static_cast<uint32_t>(crc32(0, &png[start], static_cast<uInt>(png.size() - start))));
}

// A zlib stream of zero_bytes zeros, deflated a piece at a time.
Bytes zeros_stream(size_t zero_bytes) {
    // Zeroing the struct matters: deflateInit reads zalloc, zfree and opaque, and null there
    // selects zlib's own allocator.
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    // One block of 1 MiB is fed again and again, so even the 256 MiB stream never needs its whole
    // input in memory.
    const Bytes piece(size_t{1} << 20, 0);
    Bytes out, buffer(size_t{1} << 16);
    // The loop has no condition of its own and ends at Z_STREAM_END. For 2.5 MiB it takes 1 MiB, 1
    // MiB and 0.5 MiB.
    for (size_t left = zero_bytes;;) {
        const size_t take = std::min(left, piece.size());
        left -= take;
        z.next_in = const_cast<Bytef*>(piece.data());
        z.avail_in = static_cast<uInt>(take);
        // The piece that brings left to 0 already goes in with Z_FINISH, so a request for 0 bytes
        // also gives a complete, empty stream.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int code = Z_OK;
        // A full output buffer may mean that more output is waiting, so deflate is called again
        // until it leaves room. Only then is the piece used up and next_in free to be set anew.
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            code = deflate(&z, flush);
            // next_out stands just past the last byte written, so only the filled part of the
            // buffer is appended.
            out.insert(out.end(), buffer.data(), z.next_out);
        } while (z.avail_out == 0);
        if (code == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    return out;
}

// A PNG whose header declares width x height (colour type and depth as
// given) and whose image data is stream; a palette of 2 for indexed ones.
Bytes png_file(uint32_t width, uint32_t height, int depth, int colour_type, const Bytes& stream) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Nothing here compares the stream with the declared size. The tests rely on that to pair a
    // header with too little or too much image data.
    Bytes header;
    put_be32(header, width);
    put_be32(header, height);
    // After depth and colour type come compression method 0, filter method 0 and no interlacing,
    // which makes the 13 bytes of an IHDR.
    header.insert(header.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(colour_type), 0, 0, 0});
    put_chunk(png, "IHDR", header);
    // Six zero bytes are two black RGB entries. PLTE has to stand before IDAT.
    if (colour_type == 3) put_chunk(png, "PLTE", Bytes(6, 0));
    put_chunk(png, "IDAT", stream);
    put_chunk(png, "IEND", {});
    return png;
}

// A sparse file of size bytes.
void write_sparse(const fs::path& path, size_t size) {
    // resize_file needs a file that exists, so an empty one is made first. The added length reads
    // back as zeros.
    write_bytes(path, {});
    fs::resize_file(path, size);
}

// The tests put their inputs in the fixture's dir, run a tool on them and compare its exit status
// and error text. Most then pass expect_only the names that may be in dir, so output left by a
// refused run shows up as well.
class HostileInputTest : public ToolsTest {};

// A command line with "@" for the input under test, and the bound of that input.
struct InputCase {
    std::string tool;
    // Only an element that is exactly "@" is replaced. A case without one reaches the hostile
    // input through named.json instead.
    std::vector<std::string> args;
    // In bytes and inclusive: the test builds a file of bound + 1 bytes and expects this same
    // number in the message.
    size_t bound;
};

// Each case runs against four inputs: an endless device, a pipe, a folder and a file one byte too
// large. Everything else on the command line is valid, so the refusal can only concern the input
// under test.
TEST_F(HostileInputTest, EveryInputIsRefusedUnlessARegularFileWithinTheBoundOfItsKind) {
    const std::string p = dir.string() + "/";
    const std::string spr = p + "one.spr", pal = p + "test.pal", rgb = p + "rgb.png", map = p + "map.txt";
    write_bytes(spr, sprite_file(1, 1, 1, 1, {{2, 0, 0, 0x80}}));
    write_bytes(pal, test_palette_file());
    // One RGB pixel of 8 bits needs 4 bytes of image data: the row's filter byte and three
    // samples.
    write_bytes(rgb, png_file(1, 1, 8, 2, zeros_stream(4)));
    write_text(map, "0 1\n");
    // Nobody ever writes to this pipe. An ordinary blocking open for reading would wait on it for
    // ever, so a tool has to refuse it without waiting.
    ASSERT_EQ(mkfifo((p + "fifo").c_str(), 0600), 0);
    fs::create_directory(p + "folder");
    // The names of out and over are missing on purpose: no run may create the first, and the
    // second is deleted before the check.
    const std::vector<std::string> inputs = {"one.spr", "test.pal", "rgb.png",   "map.txt",
                                             "fifo",    "folder",   "named.json"};
    const std::string out = p + "out";
    const std::vector<InputCase> cases = {
        {"morvit-sprite", {"build", out, "@"}, TOOLKIT_MAX_TEXT_FILE},
        {"morvit-sprite", {"build", out, p + "named.json"}, TOOLKIT_MAX_PNG_FILE},
        {"morvit-sprite", {"build", out, "--sheet", "@", "--cell", "1x1"}, TOOLKIT_MAX_PNG_FILE},
        {"morvit-sprite", {"build", out, "--frames", "1", "@"}, TOOLKIT_MAX_PNG_FILE},
        {"morvit-sprite", {"build", out, "--hotspots", "@", "--frames", "1", rgb}, TOOLKIT_MAX_TEXT_FILE},
        {"morvit-sprite", {"build", out, "--palette", "@", "--frames", "1", rgb}, size_t(PALETTESTUFF_MAX_READ)},
        {"morvit-sprite", {"info", "@"}, TOOLKIT_MAX_SPRITE_FILE},
        {"morvit-sprite", {"check", "@"}, TOOLKIT_MAX_SPRITE_FILE},
        {"morvit-sprite", {"export", "@", pal, out}, TOOLKIT_MAX_SPRITE_FILE},
        {"morvit-sprite", {"export", spr, "@", out}, size_t(PALETTESTUFF_MAX_READ)},
        {"morvit-palette", {"info", "@"}, size_t(PALETTESTUFF_MAX_READ)},
        {"morvit-palette", {"export", "@", out + ".gpl"}, size_t(PALETTESTUFF_MAX_READ)},
        {"morvit-palette", {"build", out, "@"}, TOOLKIT_MAX_PNG_FILE},
        {"morvit-palette", {"build", out, "@"}, TOOLKIT_MAX_PALETTE_SOURCE},
        {"morvit-tiles", {"info", "@"}, size_t(TILE_MAX_READ)},
        {"morvit-tiles", {"export", "@", pal, out}, size_t(TILE_MAX_READ)},
        {"morvit-tiles", {"export", kDemoTiles, "@", out}, size_t(PALETTESTUFF_MAX_READ)},
        {"morvit-tiles", {"compose", kDemoTiles, pal, "@", out}, TOOLKIT_MAX_MAP_FILE},
        {"morvit-tiles", {"compose", "--light", "@", kDemoTiles, pal, map, out}, TOOLKIT_MAX_MAP_FILE},
    };
    const std::string not_regular = ": not a regular file";
    for (const InputCase& input : cases) {
        // A PNG's bound holds for a file that starts as a PNG; any other palette source has its own.
        const std::string over = p + "over";
        write_sparse(over, input.bound + 1);
        // An indexed pixel takes 2 bytes, the filter byte and the index. The file now starts as a
        // whole 1x1 PNG, and the next step pads it with zeros to bound + 1, so size is the only
        // thing wrong with it.
        if (input.bound == TOOLKIT_MAX_PNG_FILE) write_bytes(over, png_file(1, 1, 8, 3, zeros_stream(2)));
        if (input.bound == TOOLKIT_MAX_PNG_FILE) fs::resize_file(over, input.bound + 1);
        const std::string too_large = ": file too large (more than " + std::to_string(input.bound) + " bytes)";
        for (const auto& [hostile, message] :
             std::vector<std::pair<std::string, std::string>>{{"/dev/zero", not_regular},
                                                              {p + "fifo", not_regular},
                                                              {p + "folder", not_regular},
                                                              {over, too_large}}) {
            // Rewritten for every input, although only the case that names named.json reads it;
            // there the hostile path arrives as the sheet.
            write_text(p + "named.json",
                       "{\"frames\": 1, \"rotations\": 1, \"width\": 1, \"height\": 1, \"sheet\": \"" + hostile +
                           "\", \"cells\": [{\"frame\": 0, \"rotation\": 0, \"x\": 0, \"y\": 0}]}");
            // A copy, so that the "@" in the table is still there for the next hostile input.
            std::vector<std::string> args = input.args;
            std::replace(args.begin(), args.end(), std::string("@"), hostile);
            SCOPED_TRACE(input.tool + " " + args[0] + " " + hostile);
            // The address-space limit matters most for /dev/zero: a tool that tried to read it
            // whole would run out of memory here instead of giving the expected message.
            const ToolRun run = run_limited(input.tool, args);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(input.tool + ": " + hostile + message), std::string::npos) << run.err;
        }
        fs::remove(over);
        expect_only(inputs);
    }
}

TEST_F(HostileInputTest, PngsDeclaringMoreThanTheirJobTakesAreRefusedFromTheirHeader) {
    const std::string p = dir.string() + "/";
    // 16384 x 16384 RGBA would be 1 GiB decoded; the file holds 64 MiB of zeros in 64 KiB.
    write_bytes(p + "bomb.png", png_file(16384, 16384, 8, 6, zeros_stream(size_t{64} << 20)));
    // 64 x 64 RGBA whose stream gives 256 MiB of zeros.
    write_bytes(p + "flood.png", png_file(64, 64, 8, 6, zeros_stream(size_t{256} << 20)));
    // Here the cell names a PNG of its own through "file", not a shared sheet, and the 16384x16384
    // image must still meet the limit for single cells.
    write_text(p + "named.json",
               "{\"frames\": 1, \"rotations\": 1, \"width\": 64, \"height\": 64, \"cells\": "
               "[{\"frame\": 0, \"rotation\": 0, \"file\": \"bomb.png\"}]}");
    const std::string out = p + "out";
    const std::string cell = std::to_string(TOOLKIT_MAX_CELL_PIXELS), any = std::to_string(TOOLKIT_MAX_PNG_PIXELS);
    // The limit depends on the job. A PNG for one cell has the cell limit; a sheet's limit follows
    // its cell size, so the same bomb.png is refused at 262144 pixels with 1x1 cells and at the
    // general PNG limit with 64x64 cells. flood.png passes as 4096 pixels, but its rows need 64 *
    // (64 * 4 + 1) = 16448 bytes and the stream goes on past them, so it counts as damaged.
    const std::vector<Refusal> refusals = {
        {{"build", out, "--frames", "1", p + "bomb.png"},
         1,
         "bomb.png: a 16384x16384 PNG is over the limit of " + cell},
        {{"build", out, p + "named.json"}, 1, "bomb.png: a 16384x16384 PNG is over the limit of " + cell},
        {{"build", out, "--sheet", p + "bomb.png", "--cell", "1x1"}, 1, "over the limit of 262144 pixels"},
        {{"build", out, "--sheet", p + "bomb.png", "--cell", "64x64"}, 1, "over the limit of " + any},
        {{"build", out, "--frames", "1", p + "flood.png"}, 1, "flood.png: the image data is damaged"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.message);
        const ToolRun run = run_limited("morvit-sprite", refusal.args);
        EXPECT_EQ(run.status, refusal.status);
        EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
    }
    // A palette source has no cells, so the general PNG limit applies to it.
    const ToolRun source = run_limited("morvit-palette", {"build", out, p + "bomb.png"});
    EXPECT_NE(source.err.find("bomb.png: a 16384x16384 PNG is over the limit of " + any), std::string::npos)
        << source.err;
    expect_only({"bomb.png", "flood.png", "named.json"});
}

TEST_F(HostileInputTest, TheLargestPngAJobTakesDecodesUnderTheLimit) {
    // 4096 x 2048 RGBA: 32 MiB of image data inflated, 32 MiB of pixels.
    const std::string png = (dir / "largest.png").string();
    // Each row has a filter byte before its pixels: 4096 * 4 + 1 = 16385 bytes, times 2048 rows.
    write_bytes(png, png_file(4096, 2048, 8, 6, zeros_stream(size_t{2048} * (4096 * 4 + 1))));
    const ToolRun run = run_limited("morvit-palette", {"build", (dir / "out.pal").string(), png});
    // A failure is expected even so, since an RGBA image brings no palette. What counts is that
    // this is the complaint, and not the size limit, damaged data or a lack of memory.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(png + ": an RGB PNG has no palette"), std::string::npos) << run.err;
}

// A bad option value exits with 2, where an input file that is refused exits with 1.
TEST_F(HostileInputTest, OptionErrorsNameTheOptionTheValueAndTheRange) {
    const std::string p = dir.string() + "/";
    write_bytes(p + "one.spr", sprite_file(1, 1, 1, 1, {{2, 0, 0, 0x80}}));
    write_bytes(p + "test.pal", test_palette_file());
    write_bytes(p + "rgb.png", png_file(1, 1, 8, 2, zeros_stream(4)));
    const std::string out = p + "out", spr = p + "one.spr", pal = p + "test.pal", png = p + "rgb.png";
    // A --cell without its second number gets the same message as a zero width, and 9-2 fails
    // because the range runs backwards. A --rotation of -1 is wrong for any sprite, whereas 3 can
    // only be judged against the sprite, whose single rotation gives the range 0 to 0.
    expect_refusals(
        "morvit-sprite",
        {
            {{"build", out, "--sheet", png, "--cell", "0x1"}, 2, "--cell 0x1: width and height must be 1 to 16384"},
            {{"build", out, "--sheet", png, "--cell", "4"}, 2, "--cell 4: width and height must be 1 to 16384"},
            {{"build", out, "--frames", "0", png}, 2, "--frames 0: must be 1 to 65536"},
            {{"build", out, "--frames", "1", "--rotations", "x", png}, 2, "--rotations x: must be 1 to 65536"},
            {{"build", out, "--remap", "9-2", "--frames", "1", png},
             2,
             "--remap 9-2: must be FIRST-LAST of colours 0 to 255, or none"},
            {{"export", "--bank", "8", spr, pal, out}, 2, "--bank 8: must be 0 to 7"},
            {{"export", "--gif", out + ".gif", "--fps", "0", spr, pal, out}, 2, "--fps 0: must be 1 to 100"},
            {{"export", "--gif", out + ".gif", "--rotation", "-1", spr, pal, out},
             2,
             "--rotation -1: must be a rotation of the sprite, from 0"},
            {{"export", "--gif", out + ".gif", "--rotation", "3", spr, pal, out},
             2,
             "--rotation 3: must be 0 to 0, the rotations of " + spr},
        },
        {"one.spr", "test.pal", "rgb.png"});
    // The fixture's folder still holds the files of the sprite cases, so the same three names are
    // expected.
    expect_refusals(
        "morvit-palette",
        {
            {{"build", "--dark", "red", out, pal}, 2, "--dark red: must be a colour RRGGBB in hexadecimal"},
            {{"build", "--light", "fffffff", out, pal}, 2, "--light fffffff: must be a colour RRGGBB"},
            {{"export", "--format", "bmp", pal, out}, 2, "--format bmp: must be png, gpl, jasc, act, hex or paintnet"},
        },
        {"one.spr", "test.pal", "rgb.png"});
}

TEST_F(HostileInputTest, PaletteBuildNamesItselfOnAFailedSaveAndGivesTheUmasksMode) {
    const std::string p = dir.string() + "/";
    write_text(p + "colours.gpl", "GIMP Palette\n255 0 0\n");
    // A regular file used as a folder in the path gives "Not a directory", while the missing
    // folder gives "No such file or directory".
    write_text(p + "file", "");
    expect_refusals("morvit-palette",
                    {
                        {{"build", p + "missing/out.pal", p + "colours.gpl"},
                         1,
                         "morvit-palette: " + p + "missing/out.pal: No such file or directory"},
                        {{"build", p + "file/out.pal", p + "colours.gpl"},
                         1,
                         "morvit-palette: " + p + "file/out.pal: Not a directory"},
                    },
                    {"colours.gpl", "file"});
    // The new file should get 0666 less the mask: 0644 for 022 and 0640 for 027.
    for (const mode_t mask : {mode_t{022}, mode_t{027}}) {
        // The tool inherits the mask of this process. It is put back right after the run, before
        // any assertion can leave the test and pass the changed mask on to later ones.
        const mode_t previous = umask(mask);
        const ToolRun run = run_tool("morvit-palette", {"build", p + "out.pal", p + "colours.gpl"});
        umask(previous);
        ASSERT_EQ(run.status, 0) << run.err;
        struct stat status {};
        ASSERT_EQ(stat((p + "out.pal").c_str(), &status), 0);
        // 07777 keeps the permission bits and drops the file type that st_mode also holds.
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
        // Without this the second round would write over an existing file and not show the mode of
        // a new one.
        fs::remove(p + "out.pal");
    }
}

TEST_F(HostileInputTest, AnOutputThroughADanglingLinkCreatesItsFileAndStaleSavesGo) {
    const std::string p = dir.string() + "/";
    write_text(p + "colours.gpl", "GIMP Palette\n255 0 0\n");
    fs::create_directory(p + "art");
    // The relative target is resolved from the link's own folder, and art/made.pal does not exist
    // yet.
    fs::create_symlink("art/made.pal", p + "link.pal");
    // A save of a process that has ended, one of a live process (this one), one of another name.
    pid_t ended = fork();
    // _exit ends the child at once, without running the exit handlers or flushing the buffers it
    // copied from the test process.
    if (ended == 0) _exit(0);
    // Until it is reaped, an ended child keeps its process id as a zombie and could still pass for
    // a live process.
    waitpid(ended, nullptr, 0);
    // The name is built from the target's name and a process id, for example .made.pal.save-4321-1
    // for process 4321.
    const std::string dead = ".made.pal.save-" + std::to_string(ended) + "-1";
    const std::string live = ".made.pal.save-" + std::to_string(getpid()) + "-1";
    const std::string other = ".other.pal.save-" + std::to_string(ended) + "-1";
    for (const std::string& name : {dead, live, other}) write_text(p + "art/" + name, "partial");
    const ToolRun run = run_tool("morvit-palette", {"build", p + "link.pal", p + "colours.gpl"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The save must go to the link's target and not replace the link with a file.
    EXPECT_TRUE(fs::is_symlink(p + "link.pal"));
    EXPECT_EQ(fs::file_size(p + "art/made.pal"), size_t(PALETTESTUFF_FILE_SIZE));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(p + "art")) names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so both lists are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // Only the ended process's partial save of made.pal may go. The live one could still be in
    // use, and the other belongs to a different output. The list also shows that this run leaves
    // no partial file of its own.
    std::vector<std::string> expected = {live, other, "made.pal"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace tools_test
