// SPDX-License-Identifier: Zlib
// The PNG codec (chunks and filters of ours over zlib's deflate and stb's
// inflate) side by side with the same codec on stb's deflate (the browser
// build's), libpng and the former fixed-code shot writer, on real pictures:
// a viewer shot of the demo sprite, the tile demo's picture and the demo
// robot's sheet as RGBA. Prints each one's file sizes and the speed-ups (the
// peer's time divided by ours).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/png/fixed_code_png.h"
#include "host/png/png.h"
#include "host/png/png_private.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The pixel limit handed to our reader and decoder: 16,777,216 pixels.
constexpr size_t kMaxPixels = size_t{1} << 24;

struct Picture {
    const char* name;
    HOST_PNG_IMAGE image;
    // The fixed-code file stays empty for an RGBA picture, as that writer handles indices only.
    // The report tests for this.
    Bytes ours, stb, libpng, fixed;  // the picture encoded by each
};

// A picture that can't be read ends the program, so callers get a usable image or don't return.
HOST_PNG_IMAGE load(const char* file) {
    const std::string path = std::string(MORVIT_SOURCE_DIR) + "/docs/" + file;
    HOST_PNG_IMAGE image;
    std::string error;
    if (!host_png_read_file(path.c_str(), kMaxPixels, &image, &error)) {
        std::fprintf(stderr, "png_bench: %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    return image;
}

// The indexed picture as RGBA through its palette.
HOST_PNG_IMAGE as_rgba(const HOST_PNG_IMAGE& indexed) {
    HOST_PNG_IMAGE image;
    image.width = indexed.width;
    image.height = indexed.height;
    // Each index must have a palette entry. One byte per pixel becomes four, in the order r, g, b,
    // a.
    for (uint8_t index : indexed.pixels) {
        const HOST_PNG_COLOUR& c = indexed.palette[index];
        image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b, c.a});
    }
    return image;
}

// Pads the palette to the 256 triples that fixed_code_png reads, with black for unused entries.
// The copy takes the first three bytes of each colour, so the structure must begin with r, g, b.
// Alpha is dropped.
Bytes palette_rgb(const HOST_PNG_IMAGE& image) {
    Bytes rgb(768, 0);
    for (size_t i = 0; i < image.palette.size(); ++i) std::memcpy(&rgb[3 * i], &image.palette[i], 3);
    return rgb;
}

// The I/O pointer is the vector that libpng_encode registers with png_set_write_fn; the two types
// must agree, since the cast is unchecked.
void append_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
// A vector has nothing to flush, but the callback is still supplied: given null, libpng falls back
// on its own, which treats the I/O pointer as a stdio file.
void flush_nothing(png_structp) {}

// libpng with its default settings, as the shots were written with it.
Bytes libpng_encode(const HOST_PNG_IMAGE& image) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this has to come before the calls that can
    // fail. Any such error ends the program, so nothing is released on that path.
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, append_bytes, flush_nothing);
    png_set_IHDR(png, info, image.width, image.height, 8, image.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    // Trailing opaque entries are trimmed below, since a PNG decoder takes palette entries beyond
    // the transparency chunk as opaque. Alphas 0, 255, 128, 255, 255 shrink to 0, 255, 128, and a
    // fully opaque palette gets no chunk at all.
    std::vector<png_byte> alpha;
    for (const HOST_PNG_COLOUR& c : image.palette) {
        colours.push_back({c.r, c.g, c.b});
        alpha.push_back(c.a);
    }
    while (!alpha.empty() && alpha.back() == 255) alpha.pop_back();
    if (image.indexed) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    if (image.indexed && !alpha.empty()) png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    // Writes the chunks that precede the image data, so the palette and transparency must be set
    // by now.
    png_write_info(png, info);
    const size_t row = static_cast<size_t>(image.width) * (image.indexed ? 1 : 4);
    for (int y = 0; y < image.height; ++y) png_write_row(png, &image.pixels[row * y]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A read position in a file held in memory. It borrows the bytes, which must outlive the decoding.
struct Input {
    const Bytes* bytes;
    size_t at;
};
void take_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* in = static_cast<Input*>(png_get_io_ptr(png));
    // Comparing with what is left, rather than adding to the position, can't overflow, and the
    // position never passes the end. png_error doesn't return, so the copy below runs only when
    // enough bytes remain.
    if (size > in->bytes->size() - in->at) png_error(png, "truncated");
    std::memcpy(data, in->bytes->data() + in->at, size);
    in->at += size;
}

// libpng's decoding of an 8-bit indexed or RGBA file into pixels.
void libpng_decode(const Bytes& file, Bytes* pixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Input input{&file, 0};
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_read_fn(png, &input, take_bytes);
    png_read_info(png, info);
    // No transformations are requested, so rows keep the file's own layout: indices stay indices.
    // That lets pictures compare the result directly with the source pixels. The row size is known
    // only after png_read_info.
    const size_t row = png_get_rowbytes(png, info), height = png_get_image_height(png, info);
    pixels->resize(row * height);
    for (size_t y = 0; y < height; ++y) png_read_row(png, &(*pixels)[row * y], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

Bytes ours_encode(const HOST_PNG_IMAGE& image) {
    Bytes out;
    std::string error;
    if (!host_png_encode(image, &out, &error)) std::abort();
    return out;
}

// Runs the shared encoder with stb's deflate passed in as the compressor, so the comparison with
// ours_encode is about the compression step.
Bytes stb_encode(const HOST_PNG_IMAGE& image) {
    Bytes out;
    std::string error;
    if (!png_private::encode(image, png_private::stb_deflate, &out, &error)) std::abort();
    return out;
}

// For indexed pictures only. Building the padded palette is part of each call and so of the
// measured time.
Bytes fixed_encode(const HOST_PNG_IMAGE& image) {
    const Bytes rgb = palette_rgb(image);
    return fixed_code_png(image.pixels.data(), image.width, image.height, rgb.data());
}

std::vector<Picture>& pictures() {
    // Built once, on the first call, then shared by the benchmarks and the report. The vector
    // isn't resized afterwards, so pointers to its elements stay valid until the program ends.
    static std::vector<Picture> all = [] {
        std::vector<Picture> p;
        p.push_back({"shot", load("screenshot.png"), {}, {}, {}, {}});
        p.push_back({"tiles", load("tiles.png"), {}, {}, {}, {}});
        p.push_back({"sheet_rgba", as_rgba(load("robot-sheet.png")), {}, {}, {}, {}});
        for (Picture& picture : p) {
            picture.ours = ours_encode(picture.image);
            picture.stb = stb_encode(picture.image);
            picture.libpng = libpng_encode(picture.image);
            if (picture.image.indexed) picture.fixed = fixed_encode(picture.image);
            // Every decoder gives the same pixels back from every file.
            for (const Bytes* file : {&picture.ours, &picture.stb, &picture.libpng}) {
                HOST_PNG_IMAGE back;
                std::string error;
                Bytes by_libpng;
                libpng_decode(*file, &by_libpng);
                // Both decoders must reproduce the source pixels; a mismatch ends the program, so
                // no timings are given for a codec that failed this check.
                if (!host_png_decode(file->data(), file->size(), kMaxPixels, &back, &error) ||
                    back.pixels != picture.image.pixels || by_libpng != picture.image.pixels) {
                    std::fprintf(stderr, "png_bench: %s does not read back\n", picture.name);
                    std::exit(1);
                }
            }
        }
        return p;
    }();
    return all;
}

void register_all() {
    // The reference matters: the benchmarks below keep pointers into these elements and run after
    // this function has returned. A copy of the picture would leave them dangling.
    for (Picture& p : pictures()) {
        const std::string name = p.name;
        const HOST_PNG_IMAGE* image = &p.image;
        benchmark::RegisterBenchmark(("Encode/" + name + "/ours").c_str(), [image](benchmark::State& state) {
            // DoNotOptimize keeps the compiler from dropping the unused result. The time of an
            // iteration includes allocating and freeing the encoded file.
            for (auto _ : state) benchmark::DoNotOptimize(ours_encode(*image));
        });
        benchmark::RegisterBenchmark(("Encode/" + name + "/stb").c_str(), [image](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(stb_encode(*image));
        });
        benchmark::RegisterBenchmark(("Encode/" + name + "/libpng").c_str(), [image](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(libpng_encode(*image));
        });
        // An RGBA picture registers no such benchmark, so the report finds no time under that name
        // and skips the peer.
        if (image->indexed)
            benchmark::RegisterBenchmark(("Encode/" + name + "/fixed").c_str(), [image](benchmark::State& state) {
                for (auto _ : state) benchmark::DoNotOptimize(fixed_encode(*image));
            });
        // Both decoders read libpng's file, the smallest.
        const Bytes* file = &p.libpng;
        benchmark::RegisterBenchmark(("Decode/" + name + "/ours").c_str(), [file](benchmark::State& state) {
            for (auto _ : state) {
                // Declared inside the loop so each iteration starts from an empty image and pays
                // for its own allocation, as the libpng variant does with its vector.
                HOST_PNG_IMAGE back;
                std::string error;
                benchmark::DoNotOptimize(host_png_decode(file->data(), file->size(), kMaxPixels, &back, &error));
            }
        });
        benchmark::RegisterBenchmark(("Decode/" + name + "/libpng").c_str(), [file](benchmark::State& state) {
            for (auto _ : state) {
                Bytes pixels;
                libpng_decode(*file, &pixels);
                benchmark::DoNotOptimize(pixels.data());
            }
        });
    }
}

// The sizes, then each peer's time over ours.
class PngReporter : public bench::TimesReporter {
public:
    // Lets the console reporter finish first, then appends two summaries: sizes from the stored
    // files and ratios from the collected times. Those times are looked up by name, so the strings
    // built here must match the ones in register_all.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nFile sizes in bytes, and each over libpng's:\n");
        std::printf("  %-12s %16s %16s %10s %16s\n", "picture", "ours (zlib)", "stb deflate", "libpng", "fixed codes");
        for (const Picture& p : pictures()) {
            // A double, so that the ratios below aren't integer divisions: 1200 bytes against
            // libpng's 1000 print as 1.20.
            const double libpng = double(p.libpng.size());
            std::printf("  %-12s %9zu (%4.2f) %9zu (%4.2f) %10zu", p.name, p.ours.size(), p.ours.size() / libpng,
                        p.stb.size(), p.stb.size() / libpng, p.libpng.size());
            if (!p.fixed.empty()) std::printf(" %9zu (%4.2f)", p.fixed.size(), p.fixed.size() / libpng);
            std::printf("\n");
        }
        std::printf("\nSpeed-ups (peer time / our time; above 1: ours is faster):\n");
        const auto all = times();
        for (const Picture& p : pictures())
            for (const char* op : {"Encode", "Decode"}) {
                const std::string base = std::string(op) + "/" + p.name + "/";
                const auto ours = all.find(base + "ours");
                // Without our own time, for instance when a filter left that benchmark out, there
                // is nothing to divide by and the line is dropped.
                if (ours == all.end()) continue;
                // The label is the name prefix without its final slash, such as Encode/shot.
                // Dividing by 1e3 gives microseconds, so the collected times must be in
                // nanoseconds.
                std::printf("  %-20s ours %9.1f us", (base.substr(0, base.size() - 1)).c_str(), ours->second / 1e3);
                for (const char* peer : {"stb", "libpng", "fixed"}) {
                    // A peer without a time is passed over: decoding has entries for ours and
                    // libpng only. With 3000 ns for the peer and 2000 ns for ours the ratio is
                    // 1.50.
                    const auto t = all.find(base + peer);
                    if (t != all.end())
                        std::printf("   %s %9.1f us = %5.2f", peer, t->second / 1e3, t->second / ours->second);
                }
                std::printf("\n");
            }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Must precede the run, which needs the benchmarks registered. It also loads, encodes and
    // checks the pictures, so a missing or unreadable one ends the program before any timing.
    register_all();
    PngReporter reporter;
    return bench::run_benchmarks(argc, argv, reporter);
}
