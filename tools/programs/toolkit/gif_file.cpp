// SPDX-License-Identifier: Zlib
// The tools' looping GIFs, through giflib (a file of its own: the browser
// build reads and writes PNGs through image_files.cpp but has no giflib).
#include <gif_lib.h>

#include <cstring>

#include "tools/programs/toolkit/image_files.h"

namespace {

// Builds an animated GIF in memory by giving giflib a callback that appends its output to a byte
// vector. The order of the calls is the order of the stream: version and screen descriptor, loop
// extension, then a control extension, descriptor and pixel rows for each frame, and the trailer
// on closing. The frames share one global palette, and the first failure stops the writing and
// yields an empty result.
constexpr int kPaletteSize = 256;

// giflib compares the returned count with the size it asked for, so returning size reports a
// complete write.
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
    // The control extension applies to the image that follows it, so it has to be written before
    // the descriptor.
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) != GIF_OK) return false;
    if (EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, nullptr) != GIF_OK) return false;
    // EGifPutLine takes a writable row and may alter it, so each row is copied out of the const
    // frame first. The frame must hold width times height pixels.
    std::vector<GifPixelType> row(static_cast<size_t>(frame.width));
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(row.data(), &frame.pixels[static_cast<size_t>(y) * frame.width], row.size());
        if (EGifPutLine(gif, row.data(), frame.width) != GIF_OK) return false;
    }
    return true;
}

}  // namespace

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
    // Must come before EGifPutScreenDesc, which writes the version as part of the header.
    EGifSetGifVersion(gif, true);
    // The first frame sets the screen size for the whole animation; without frames it is 0 by 0.
    const int width = frames.empty() ? 0 : frames[0].width, height = frames.empty() ? 0 : frames[0].height;
    bool written =
        map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK && put_loop_extension(gif);
    for (size_t i = 0; written && i < frames.size(); ++i) written = put_gif_frame(gif, frames[i], transparent, delay);
    // Read before closing, since EGifCloseFile releases gif.
    if (!written) *error = GifErrorString(gif->Error);
    GifFreeMapObject(map);
    // Closing writes the last bytes, so its failure also spoils the file. An earlier error message
    // is kept rather than replaced.
    if (EGifCloseFile(gif, &code) != GIF_OK && written) {
        *error = GifErrorString(code);
        written = false;
    }
    if (!written) bytes.clear();
    return bytes;
}
