// SPDX-License-Identifier: Zlib
#include "tools/programs/toolkit/image_files.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "lib/palette/palette.h"
#include "tools/programs/toolkit/output_file.h"

namespace {

constexpr int kPaletteSize = 256;
constexpr uint8_t kOpaque = 255;

struct PngMessage {
    char text[256] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void append_png_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flush_nothing(png_structp) {}

struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void take_png_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (size > in->bytes->size() - in->at) png_error(png, "file ends inside the image");
    std::memcpy(data, in->bytes->data() + in->at, size);
    in->at += size;
}

// libpng reports failures by longjmp: nothing with a destructor is created
// between setjmp and the end of these two functions.
bool encode_png(const TOOLKIT_INDEXED_IMAGE& image, const png_color* palette, const png_byte* alpha, int alpha_count,
                std::vector<uint8_t>* out, PngMessage* message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, on_png_error, on_png_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, kPaletteSize);
    if (alpha_count > 0) png_set_tRNS(png, info, alpha, alpha_count, nullptr);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

const char* colour_type_name(int type) {
    switch (type) {
        case PNG_COLOR_TYPE_GRAY:
            return "greyscale";
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return "greyscale-with-alpha";
        case PNG_COLOR_TYPE_PALETTE:
            return "indexed";
        case PNG_COLOR_TYPE_RGB:
            return "RGB";
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return "RGBA";
    }
    return "unknown";
}

// Sets up the transformations for the kinds the tools take and sizes png.
void accept_kind(png_structp png, png_infop info, TOOLKIT_PNG* out, PngMessage* message) {
    const int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const bool accepted = depth == 8 && (type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_RGB ||
                                         type == PNG_COLOR_TYPE_RGB_ALPHA);
    if (!accepted) {
        std::snprintf(message->text, sizeof message->text,
                      "a %d-bit %s PNG; expected an 8-bit indexed, RGB or RGBA PNG", depth, colour_type_name(type));
        png_longjmp(png, 1);
    }
    if (width > TOOLKIT_MAX_IMAGE_SIDE || height > TOOLKIT_MAX_IMAGE_SIDE) {
        std::snprintf(message->text, sizeof message->text, "a %ux%u PNG is larger than the tools take (%d a side)",
                      static_cast<unsigned>(width), static_cast<unsigned>(height), TOOLKIT_MAX_IMAGE_SIDE);
        png_longjmp(png, 1);
    }
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->indexed = type == PNG_COLOR_TYPE_PALETTE;
    if (!out->indexed) {
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        png_set_filler(png, kOpaque, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

void read_palette(png_structp png, png_infop info, TOOLKIT_PNG* out) {
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    out->palette.resize(static_cast<size_t>(count));
    out->palette_alpha.assign(static_cast<size_t>(count), kOpaque);
    for (int i = 0; i < count; ++i) out->palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    if (png_get_tRNS(png, info, &alpha, &alpha_count, nullptr) != 0)
        for (int i = 0; i < alpha_count && i < count; ++i) out->palette_alpha[i] = alpha[i];
}

bool decode_png(const std::vector<uint8_t>& bytes, TOOLKIT_PNG* out, std::vector<png_bytep>* rows,
                PngMessage* message) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        std::snprintf(message->text, sizeof message->text, "not a PNG file");
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, on_png_error, on_png_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    MemoryInput input{&bytes, 0};
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, take_png_bytes);
    png_read_info(png, info);
    accept_kind(png, info, out, message);
    if (out->indexed) read_palette(png, info, out);
    std::vector<uint8_t>& pixels = out->indexed ? out->indices : out->rgba;
    const size_t row_bytes = static_cast<size_t>(out->width) * (out->indexed ? 1 : 4);
    pixels.resize(row_bytes * static_cast<size_t>(out->height));  // sized before any longjmp can follow
    rows->resize(static_cast<size_t>(out->height));
    for (int y = 0; y < out->height; ++y) (*rows)[y] = pixels.data() + row_bytes * static_cast<size_t>(y);
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

int append_gif_bytes(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

bool put_loop_extension(GifFileType* gif) {
    static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kForever[] = {1, 0, 0};  // sub-block 1: loop count 0
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof kApplication, kApplication) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof kForever, kForever) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool put_gif_frame(GifFileType* gif, const TOOLKIT_INDEXED_IMAGE& frame, int transparent, int delay) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_BACKGROUND;  // each frame replaces the last, transparency included
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = transparent == TOOLKIT_NO_TRANSPARENCY ? NO_TRANSPARENT_COLOR : transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) != GIF_OK) return false;
    if (EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, nullptr) != GIF_OK) return false;
    std::vector<GifPixelType> row(static_cast<size_t>(frame.width));
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(row.data(), &frame.pixels[static_cast<size_t>(y) * frame.width], row.size());
        if (EGifPutLine(gif, row.data(), frame.width) != GIF_OK) return false;
    }
    return true;
}

}  // namespace

uint8_t Toolkit_Widen(int dac) {
    const int v = dac & 0x3F;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

int Toolkit_Narrow(uint8_t channel) { return channel >> 2; }

TOOLKIT_PALETTE Toolkit_LoadedPalette() {
    TOOLKIT_PALETTE palette;
    for (int c = 0; c < kPaletteSize; ++c)
        palette[c] = {Toolkit_Widen(pal_red[c]), Toolkit_Widen(pal_green[c]), Toolkit_Widen(pal_blue[c])};
    return palette;
}

std::vector<uint8_t> Toolkit_EncodePng(const TOOLKIT_INDEXED_IMAGE& image, const TOOLKIT_PALETTE& palette,
                                       int transparent) {
    png_color colours[kPaletteSize];
    for (int c = 0; c < kPaletteSize; ++c) colours[c] = {palette[c].r, palette[c].g, palette[c].b};
    png_byte alpha[kPaletteSize];
    std::memset(alpha, kOpaque, sizeof alpha);
    const int alpha_count = transparent == TOOLKIT_NO_TRANSPARENCY ? 0 : transparent + 1;
    if (alpha_count > 0) alpha[transparent] = 0;
    std::vector<uint8_t> bytes;
    PngMessage message;
    if (!encode_png(image, colours, alpha, alpha_count, &bytes, &message)) bytes.clear();
    return bytes;
}

bool Toolkit_ReadPng(const std::string& path, TOOLKIT_PNG* png, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!Toolkit_ReadFile(path, &bytes, error)) return false;
    PngMessage message;
    std::vector<png_bytep> rows;
    if (decode_png(bytes, png, &rows, &message)) return true;
    *error = path + ": " + (message.text[0] != '\0' ? message.text : "cannot decode the PNG");
    return false;
}

std::vector<uint8_t> Toolkit_EncodeGif(const std::vector<TOOLKIT_INDEXED_IMAGE>& frames, const TOOLKIT_PALETTE& palette,
                                       int transparent, int delay, std::string* error) {
    std::vector<uint8_t> bytes;
    int code = 0;
    GifFileType* gif = EGifOpen(&bytes, append_gif_bytes, &code);
    if (gif == nullptr) {
        *error = GifErrorString(code);
        return {};
    }
    GifColorType colours[kPaletteSize];
    for (int c = 0; c < kPaletteSize; ++c) colours[c] = {palette[c].r, palette[c].g, palette[c].b};
    ColorMapObject* map = GifMakeMapObject(kPaletteSize, colours);
    EGifSetGifVersion(gif, true);
    const int width = frames.empty() ? 0 : frames[0].width, height = frames.empty() ? 0 : frames[0].height;
    bool written =
        map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK && put_loop_extension(gif);
    for (size_t i = 0; written && i < frames.size(); ++i) written = put_gif_frame(gif, frames[i], transparent, delay);
    if (!written) *error = GifErrorString(gif->Error);
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &code) != GIF_OK && written) {
        *error = GifErrorString(code);
        written = false;
    }
    if (!written) bytes.clear();
    return bytes;
}
