// SPDX-License-Identifier: Zlib
// Writes the seed inputs of the harnesses that read image files, scripts,
// paths, "hlog.ini", paint programs' palettes, tile maps and Aseprite files,
// each file by our own writers (the 4-bit BMP, which none of them writes,
// field by field; the PNGs of kinds the host does not write by the tests'
// small encoder; Aseprite files by the tests' writer), into corpus/<harness>/
// beside each harness:   fuzz_mkseeds FUZZ_SOURCE_DIR
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cutil/pixmap24/pixmap24.h"
#include "host/host.h"
#include "host/png/png.h"
#include "tests/host/png_fixture.h"
#include "tests/tools/aseprite_writer.h"
#include "lib/graph/graph.h"
#include "tools/programs/morvit-palette/palette_formats.h"

namespace {

// Root that every seed path hangs from. main fills it from its one argument before the first
// corpus() call; the writers below never read it themselves but get a finished directory, make
// bytes in memory or through a library writer, and report success as a bool that main chains
// together.
std::string top;

// Makes the two lower directory levels and returns the path with a trailing slash, so callers
// append a bare file name: ("kit", "kit_pcx_fuzz") gives top/kit/corpus/kit_pcx_fuzz/. mkdir makes
// one level at a time, so top/area must exist beforehand. Its result is not looked at, because a
// directory left by an earlier run counts as an error there; a directory that really is absent
// shows up when the first file in it cannot be opened.
std::string corpus(const std::string& area, const std::string& harness) {
    const std::string dir = top + "/" + area + "/corpus";
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/" + harness).c_str(), 0755);
    return dir + "/" + harness + "/";
}

// Binary mode keeps the zero bytes and \r\n that some seeds contain, and an existing seed is
// replaced. The file is closed even after a short write, and since buffered bytes may fail only at
// the close, both results count.
bool write_file(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// A picture whose every pixel differs from its neighbours: rows, columns and padding all show.
std::vector<unsigned char> pattern(size_t bytes) {
    std::vector<unsigned char> out(bytes);
    // 37 is odd, so any 256 bytes in a row are all different before the sequence repeats: 11, 48,
    // 85, 122 and so on. There is no random part, so each run gives the same seeds.
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(i * 37 + 11);
    return out;
}

// Lowest byte first: (118, 4) gives 76 00 00 00. bytes may be at most 4, as a shift by 32 or more
// is undefined for a 32-bit value.
std::string little_endian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A bottom-up 4-bit BMP with the 40-byte header and a 16-colour palette.
std::string bmp4(int width, int height) {
    // Two pixels share a byte and BMP rows are padded to a multiple of 4 bytes: width 5 needs 3
    // bytes and takes 4.
    const int row = ((width + 1) / 2 + 3) / 4 * 4;
    // File header, info header, then 16 palette entries of 4 bytes: pixels start at byte 118, and
    // a 5 x 3 picture makes a file of 130 bytes.
    const uint32_t offset = 14 + 40 + 16 * 4;
    std::string file = "BM" + little_endian(offset + row * height, 4) + little_endian(0, 4) + little_endian(offset, 4);
    file += little_endian(40, 4) + little_endian(width, 4) + little_endian(height, 4) + little_endian(1, 2) +
            little_endian(4, 2) + little_endian(0, 4) + little_endian(row * height, 4) + little_endian(2835, 4) +
            little_endian(2835, 4) + little_endian(16, 4) + little_endian(0, 4);
    // Entries are stored blue, green, red, zero. Carries between the colours are harmless: entry
    // 15 is 0x00F1E2D0, so the fourth byte stays zero.
    for (int i = 0; i < 16; ++i) file += little_endian(0x00102030u * i, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < row; ++x) file += static_cast<char>(x < (width + 1) / 2 ? (y * 7 + x) & 0xFF : 0);
    return file;
}

bool write_bmps(const std::string& dir) {
    // One 45-byte buffer serves both pictures, which need 5 * 3 = 15 and 3 * 2 * 3 = 18 bytes of
    // pixels. Their rows of 5 and 9 bytes are no multiple of 4, so the files need row padding.
    const std::vector<unsigned char> palette = pattern(768), pixels = pattern(5 * 3 * 3);
    return BMP_Save((dir + "seed-8bit.bmp").c_str(), pixels.data(), palette.data(), 5, 3, 8) == BMP_OK &&
           BMP_Save((dir + "seed-24bit.bmp").c_str(), pixels.data(), nullptr, 3, 2, 24) == BMP_OK &&
           write_file(dir + "seed-4bit.bmp", bmp4(5, 3));
}

bool write_pcx(const std::string& dir) {
    std::vector<unsigned char> pixels = pattern(7 * 5), palette = pattern(768);
    for (unsigned char& v : palette) v &= 0x3F;  // 6-bit DAC values
    BITMAP bitmap;
    Bitmap_Init(&bitmap, 7, 5, pixels.data());
    return PCX_SaveBitmap((dir + "seed-7x5.pcx").c_str(), &bitmap, palette.data());
}

// A shot by the host's writer, and one picture of every colour type and bit
// depth (two of them interlaced) by the tests' encoder.
bool write_pngs(const std::string& dir) {
    const std::vector<unsigned char> indices = pattern(8 * 4), dac = pattern(768);
    if (!host_write_png((dir + "seed-8x4.png").c_str(), indices.data(), 8, 4, dac.data())) return false;
    // The 15 pairs of colour type and depth that PNG permits; a pair outside this table would not
    // be a valid picture.
    const std::pair<int, std::vector<int>> kinds[] = {{HOST_PNG_GREY, {1, 2, 4, 8, 16}},
                                                      {HOST_PNG_RGB, {8, 16}},
                                                      {HOST_PNG_INDEXED, {1, 2, 4, 8}},
                                                      {HOST_PNG_GREY_ALPHA, {8, 16}},
                                                      {HOST_PNG_RGBA, {8, 16}}};
    for (const auto& [type, depths] : kinds)
        for (int depth : depths) {
            PNG_FIXTURE f;
            f.width = 9;
            f.height = 7;
            f.bit_depth = depth;
            f.colour_type = type;
            // Depth alone decides this, which interlaces six of the pictures: grey and indexed at
            // 2 bits, and the four kinds that have 16 bits.
            f.interlaced = depth == 2 || depth == 16;
            // Palette size for the indexed kinds: 2, 4, 16 and 16 entries at 1, 2, 4 and 8 bits.
            // The other kinds do not use it.
            const int channels = png_fixture_channels(type), entries = std::min(1 << depth, 16);
            const std::vector<unsigned char> bytes = pattern(size_t(f.width) * f.height * channels * 2);
            // Two pattern bytes are set aside for each sample. An indexed sample takes one of them
            // modulo the palette size, so it stays inside the palette. Others join both into 16
            // bits and keep the top ones: 85 and 122 make 0x557A, which is 0x55 at 8 bits and 5 at
            // 4 bits.
            for (size_t i = 0; i < bytes.size() / 2; ++i)
                f.samples.push_back(static_cast<uint16_t>(
                    type == HOST_PNG_INDEXED ? bytes[i] % entries
                                             : (bytes[2 * i] << 8 | bytes[2 * i + 1]) >> (16 - depth)));
            if (type == HOST_PNG_INDEXED) {
                f.plte = pattern(3 * size_t(entries));
                // Alpha for the first two entries only; PNG treats the rest as opaque. Two is also
                // the limit here, as the 1-bit palette has just two entries.
                f.trns = {0, 128};
            }
            // For these kinds tRNS is one transparent colour of 2 bytes a channel, so 2 bytes for
            // grey and 6 for RGB. PNG forbids the chunk where pixels carry their own alpha.
            if (type == HOST_PNG_GREY || type == HOST_PNG_RGB) f.trns.assign(2 * size_t(channels), 0);
            const std::vector<uint8_t> png = png_fixture_encode(f);
            const std::string name = "seed-type" + std::to_string(type) + "-" + std::to_string(depth) + "bit" +
                                     (f.interlaced ? "-interlaced" : "") + ".png";
            if (!write_file(dir + name, std::string(png.begin(), png.end()))) return false;
        }
    return true;
}

// Files are numbered from seed-1 in list order, so a text inserted in the middle renames those
// after it. Stops at the first file that fails.
bool write_texts(const std::string& dir, std::initializer_list<std::string> texts) {
    int number = 0;
    for (const std::string& text : texts)
        if (!write_file(dir + "seed-" + std::to_string(++number), text)) return false;
    return true;
}

bool write_scripts(const std::string& dir) {
    return write_texts(dir, {
                                "frames 3\nkey a\nframes 2\nkey up\nkey pause\nmouse 10 20\nkey esc\n",
                                "# a held key\ndown lshift\nrepeat a 20\nup lshift\nbytes 0xe0 0x48 0xe0 0xc8\n",
                                "press left\nmouse -5 300\nframes 0\nrelease left\nticks 18\nframes 1\nKEY Kp-Enter\n",
                            });
}

// The first two bytes are the output size and the search attributes.
bool write_paths(const std::string& dir) {
    // The explicit length 2 keeps a zero byte that would otherwise end the string. Joining the
    // path at run time also keeps its first letter out of the hex escape: "\x16C" in one literal
    // would be read as a single escape.
    return write_texts(dir, {
                                std::string("\x40\x00", 2) + "hlog.ini",
                                std::string("\xff\x16", 2) + "C:\\SUB\\*.*",
                                std::string("\x08\x10", 2) + "sub\\tiles.pal",
                                std::string("\x80\x37", 2) + "*.?N?",
                            });
}

bool write_ini(const std::string& dir) {
    // hlog_fuzz passes only inputs whose "file" setting is absent or a plain name on to Log_Init,
    // so a seed with a directory in that name would be skipped. The second text varies case,
    // spacing and line ends.
    return write_texts(dir,
                       {
                           "[logging]\nmode=0x0003\nstdout=0\nfile=game.log\nshow_user=1\nshow_time=0\nnew_log=1\n",
                           "; comment\n[other]\nmode=7\n[LOGGING]\r\nnew_log = 0\r\n",
                       });
}

// The palettes of every writer; the first byte 0 puts no magic in front.
bool write_palettes(const std::string& dir) {
    std::vector<TOOLKIT_COLOUR> colours;
    // The first two channels stay within 15..255, while the third wraps at 256: entry 7 gives 112,
    // 143, 3.
    for (int i = 0; i < 16; ++i) colours.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 37)});
    const struct {
        PALETTE_FORMATS_FORMAT format;
        const char* name;
    } formats[] = {{PALETTE_FORMATS_FORMAT::GPL, "gpl"},
                   {PALETTE_FORMATS_FORMAT::JASC, "jasc"},
                   {PALETTE_FORMATS_FORMAT::ACT, "act"},
                   {PALETTE_FORMATS_FORMAT::HEX, "hex"},
                   {PALETTE_FORMATS_FORMAT::PAINT_NET, "paintnet"}};
    for (const auto& f : formats) {
        const std::vector<uint8_t> bytes = PaletteFormats_Write(f.format, colours, "seed");
        // The leading byte is built by count, since a "\0" literal would convert to an empty
        // string and the first palette byte would be taken for it.
        if (!write_file(dir + "seed-" + f.name, std::string(1, '\0') + std::string(bytes.begin(), bytes.end())))
            return false;
    }
    return true;
}

// An Aseprite file of each colour mode through the tests' writer: a
// background, a group with a compressed cel linked in the second frame, a
// hidden layer, a tilemap with a flipped tile, a tag and a slice.
bool write_aseprite(const std::string& dir) {
    using namespace tools_test;
    constexpr int kSide = 4;
    for (int depth : {8, 16, 32}) {
        // Bytes per pixel: 1, 2 or 4. Pixel buffers below are sized with it, except the tilemap's.
        const size_t unit = size_t(depth / 8);
        AseDocument d;
        d.width = d.height = kSide, d.depth = depth, d.transparent = 0;
        if (depth == 8)
            for (int i = 0; i < 16; ++i) d.palette.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i), 255});
        // Cels name their layer by its position in this list, so a layer added or moved here
        // changes the numbers needed below. The tile layer's last value, 1, matches the id of the
        // set that follows.
        d.layers = {{"back", 1 | 8}, {"group", 1, 1}, {"inner", 1, 0, 1}, {"hidden", 0}, {"tiles", 1, 2, 0, 0, 255, 1}};
        AseTileset set;
        set.id = 1, set.tiles = 2, set.tile_width = set.tile_height = 2;
        // Two tiles of 2 x 2 pixels.
        set.pixels = pattern(8 * unit);
        d.tilesets = {set};
        AseCel back, inner, hidden, tiles, link;
        back.layer = 0, back.type = 0, back.width = back.height = kSide, back.pixels = pattern(kSide * kSide * unit);
        inner.layer = 2, inner.x = inner.y = 1, inner.width = inner.height = 2, inner.pixels = pattern(4 * unit);
        // Copied after back is complete, so it has the same pixels and differs only in its layer.
        hidden = back, hidden.layer = 3;
        // Two 4-byte little-endian entries whatever the depth: 1, then 0x20000001, the same tile
        // with a flip bit.
        tiles.layer = 4, tiles.type = 3, tiles.width = 2, tiles.height = 1, tiles.pixels = {1, 0, 0, 0, 1, 0, 0, 0x20};
        // Holds no pixels: it points to frame 0, where layer 2 has the inner cel, so both must
        // keep the same layer.
        link.layer = 2, link.type = 1, link.linked = 0;
        d.frames = {{back, inner, hidden, tiles}, {link, tiles}};
        d.tags = {{0, 1, "walk"}};
        d.slices = {{"hand", {{0, 1, 1, 2, 2, 1, 0}}}};
        const std::vector<uint8_t> file = aseprite_file(d);
        if (!write_file(dir + "/seed-" + std::to_string(depth) + "bit.aseprite", std::string(file.begin(), file.end())))
            return false;
    }
    return true;
}

// Maps (first byte even) by codes and by names, and a light grid (odd).
bool write_tile_maps(const std::string& dir) {
    // Hex and decimal codes are mixed on purpose of coverage: by the bit layout of tile_code in
    // lit_map.cpp, 0x18d1 is corners 1, 2, 3, 4 with variation 1, and 146 is corners 2, 2, 2, 0
    // with variation 0. The character after each leading escape must not be a hex digit, or it
    // would become part of that byte.
    return write_texts(dir, {
                                "\x04# codes\n0x4924 0x18d1 146\n0x1249 0 0x14db6\n",
                                "\x02terrain g 4 4\nterrain s 4 3\nterrain none 4 0\nmask ragged 2\n"
                                "gggg gssg/ragged s.none.g.g\ng none 0x10000\n",
                                "\x01# corners\n64,64 64,64 40,40\n64,64 80,80 64,64\n",
                            });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_mkseeds FUZZ_SOURCE_DIR\n");
        return 2;
    }
    top = argv[1];
    // The chain stops at the first failure, and since each corpus() call is an argument, the
    // directories after that point are not made either. Harnesses that read the same format each
    // get their own copy.
    const bool written = write_bmps(corpus("imagefiles", "imagefiles_bmp_fuzz")) &&
                         write_bmps(corpus("imagefiles", "imagefiles_pixmap_fuzz")) &&
                         write_pcx(corpus("imagefiles", "imagefiles_pcx_fuzz")) &&
                         write_pcx(corpus("imagefiles", "imagefiles_fgpcx_fuzz")) &&
                         write_pcx(corpus("kit", "kit_pcx_fuzz")) && write_pngs(corpus("host", "host_png_fuzz")) &&
                         write_scripts(corpus("host", "host_script_fuzz")) &&
                         write_paths(corpus("pc", "pc_dos_path_fuzz")) && write_ini(corpus("log", "log_hlog_fuzz")) &&
                         write_palettes(corpus("tools", "tools_palette_formats_fuzz")) &&
                         write_tile_maps(corpus("tools", "tools_tile_map_fuzz")) &&
                         write_aseprite(corpus("tools", "tools_aseprite_fuzz"));
    // Names only the root, not the file that failed. The exit status is 1 here and 2 for wrong
    // usage.
    if (!written) std::fprintf(stderr, "fuzz_mkseeds: cannot write the seeds under %s\n", top.c_str());
    return written ? 0 : 1;
}
