// SPDX-License-Identifier: Zlib
// PCX files: header reading and decoding into the current surface, and the
// run decoder that the graphics library's PCX reader shares.
//
// Header (128 bytes): 0 manufacturer 0x0A, 1 version, 2 encoding, 3 bits per
// pixel, words xmin 4, ymin 6, xmax 8, ymax 10, 65 planes, word 66 bytes per
// line (per plane). Each scan line holds planes x bytes-per-line bytes,
// run-length coded: a byte 0xC0 | n repeats the following byte n times, any
// other byte stands for itself. Version 5 files of 256 colours may end with
// 0x0C and 256 red, green, blue triples of 8 bits.
//
// Pixel formats taken: 8 bits in 1 plane; 1, 2 or 4 bits packed in 1 plane;
// 1 bit in 2 to 4 planes (plane k gives bit k of the colour index). Every
// pixel becomes one byte. 24-bit files (8 bits, 3 planes) hold no colour
// indexes and are refused.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "kit/kit_private.h"
#include "pc/dos_files.h"

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kTrailerSize = 769;
constexpr uint8_t kTrailerMarker = 0x0C;
constexpr int kMaxRun = 63;

struct PcxInfo {
    int version, bits, planes, bytes_per_line;
    int xmin, ymin, width, height;
};

uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

bool supported_format(int bits, int planes) {
    if (planes == 1) return bits == 1 || bits == 2 || bits == 4 || bits == 8;
    return bits == 1 && planes >= 2 && planes <= 4;
}

// Fewest file bytes that can code `bytes` decoded bytes: full runs of 63,
// and at least one byte for what is left.
int64_t fewest_coded_bytes(int64_t bytes) { return 2 * (bytes / kMaxRun) + (bytes % kMaxRun ? 1 : 0); }

// Checks every field that decoding and the caller's allocation depend on
// against the format and the file's size.
bool parse_header(const uint8_t* h, int64_t file_size, PcxInfo* info) {
    if (file_size < int64_t(kHeaderSize) || h[0] != 0x0A) return false;
    const int xmin = word_at(h + 4), ymin = word_at(h + 6), xmax = word_at(h + 8), ymax = word_at(h + 10);
    if (xmax < xmin || ymax < ymin) return false;
    PcxInfo p{h[1], h[3], h[65], word_at(h + 66), xmin, ymin, xmax - xmin + 1, ymax - ymin + 1};
    if (!supported_format(p.bits, p.planes)) return false;
    if (int64_t(p.bytes_per_line) * 8 < int64_t(p.width) * p.bits) return false;
    if (int64_t(p.width) * p.height > INT_MAX) return false;
    const int64_t coded = int64_t(p.height) * p.planes * p.bytes_per_line;
    if (file_size - int64_t(kHeaderSize) < fewest_coded_bytes(coded)) return false;
    *info = p;
    return true;
}

// A name that names nothing is a missing file; any other failure to open
// (no permission, say) makes the file unreadable.
bool missing_file() { return errno == ENOENT || errno == ENOTDIR; }

// Reads the next code: a pixel goes to out (and counts in done), a run's
// count and value go to runs. False when the coded bytes end first.
bool start_run(KIT_PCX_RUNS* runs, uint8_t* out, size_t* done) {
    if (runs->next == runs->end) return false;
    const uint8_t code = *runs->next++;
    if ((code & 0xC0) != 0xC0) {
        *out = code;
        ++*done;
        return true;
    }
    if (runs->next == runs->end) return false;
    runs->run = code & kMaxRun;
    runs->value = *runs->next++;
    return true;
}

// Expands one decoded scan line (all planes) to one byte per pixel.
void expand_line(const PcxInfo& info, const uint8_t* line, uint8_t* pixels) {
    if (info.bits == 8) {
        std::copy_n(line, info.width, pixels);
        return;
    }
    const int mask = (1 << info.bits) - 1;
    for (int x = 0; x < info.width; ++x) {
        const int bit = x * info.bits;
        int value = 0;
        for (int plane = 0; plane < info.planes; ++plane) {
            const uint8_t byte = line[size_t(plane) * size_t(info.bytes_per_line) + size_t(bit / 8)];
            value |= ((byte >> (8 - info.bits - bit % 8)) & mask) << (plane * info.bits);
        }
        pixels[x] = uint8_t(value);
    }
}

bool has_palette_trailer(const PcxInfo& info, const uint8_t* file, size_t size) {
    return info.version >= 5 && info.bits == 8 && info.planes == 1 && size >= kHeaderSize + kTrailerSize &&
           file[size - kTrailerSize] == kTrailerMarker;
}

void load_palette(const uint8_t* file, size_t size) {
    uint8_t dac[768];
    const uint8_t* rgb = file + size - kTrailerSize + 1;
    for (int i = 0; i < 768; ++i) dac[i] = rgb[i] >> 2;
    kit_write_dac(0, 256, dac);
}

// Decodes every scan line and draws the part of each that lies inside the
// clip rectangle, with the image's top-left pixel at (left, top).
bool draw_image(const PcxInfo& info, const uint8_t* file, size_t size, int64_t left, int64_t top) {
    kit_private::Surface s = kit_private::current_surface();
    const KIT_CLIP clip = kit_intersect_clip(kit_get_clip(), kit_private::surface_extent(s));
    const int64_t x0 = std::max<int64_t>(left, clip.minx);
    const int64_t x1 = std::min<int64_t>(left + info.width - 1, clip.maxx);
    std::vector<uint8_t> line(size_t(info.planes) * size_t(info.bytes_per_line));
    std::vector<uint8_t> pixels(size_t(info.width));
    KIT_PCX_RUNS runs;
    kit_pcx_runs_begin(&runs, file + kHeaderSize, size - kHeaderSize);
    for (int y = 0; y < info.height; ++y) {
        if (!kit_pcx_runs_fill(&runs, line.data(), line.size())) return false;
        const int64_t screen_y = top + y;
        if (screen_y < clip.miny || screen_y > clip.maxy || x0 > x1) continue;
        expand_line(info, line.data(), pixels.data());
        kit_private::surface_copy(s, int(x0), int(screen_y), pixels.data() + (x0 - left), int(x1 - x0 + 1));
    }
    return true;
}

}  // namespace

int kit_read_pcx_header_memory(const uint8_t* bytes, size_t size, uint8_t* header128) {
    if (!header128) return -2;
    std::fill_n(header128, kHeaderSize, uint8_t(0));
    std::copy_n(bytes, std::min(size, kHeaderSize), header128);
    PcxInfo info;
    if (size < kHeaderSize || !parse_header(header128, int64_t(size), &info)) return -2;
    return 0;
}

int kit_read_pcx_header(const char* file_name, uint8_t* header128) {
    if (!file_name || !header128) return -2;
    std::vector<uint8_t> file;
    if (pc_dos_read_file(file_name, KIT_PCX_MAX_FILE_BYTES, &file) != 0) return missing_file() ? -1 : -2;
    return kit_read_pcx_header_memory(file.data(), file.size(), header128);
}

void kit_get_pcx_extent(const uint8_t* header, int* xmin, int* xmax, int* ymin, int* ymax) {
    if (!header) return;
    if (xmin) *xmin = word_at(header + 4);
    if (xmax) *xmax = word_at(header + 8);
    if (ymin) *ymin = word_at(header + 6);
    if (ymax) *ymax = word_at(header + 10);
}

int kit_show_pcx_memory(const uint8_t* bytes, size_t size, int flags) {
    PcxInfo info;
    if (!parse_header(bytes, int64_t(size), &info)) return 2;
    if (!(flags & 1) && has_palette_trailer(info, bytes, size)) load_palette(bytes, size);
    int left = info.xmin, top = info.ymin;
    if (flags & 2) kit_get_cursor(&left, &top);
    return draw_image(info, bytes, size, left, top) ? 0 : 2;
}

int kit_show_pcx(const char* file_name, int flags) {
    if (!file_name) return 1;
    std::vector<uint8_t> file;
    if (pc_dos_read_file(file_name, KIT_PCX_MAX_FILE_BYTES, &file) != 0) return missing_file() ? 1 : 2;
    return kit_show_pcx_memory(file.data(), file.size(), flags);
}

void kit_pcx_runs_begin(KIT_PCX_RUNS* runs, const uint8_t* coded, size_t size) { *runs = {coded, coded + size, 0, 0}; }

int kit_pcx_runs_fill(KIT_PCX_RUNS* runs, uint8_t* out, size_t count) {
    for (size_t done = 0; done < count;) {
        if (runs->run == 0 && !start_run(runs, out + done, &done)) return 0;
        const size_t n = std::min(runs->run, count - done);
        std::fill_n(out + done, n, runs->value);
        done += n;
        runs->run -= n;
    }
    return 1;
}
