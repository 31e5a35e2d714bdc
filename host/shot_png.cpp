// SPDX-License-Identifier: Zlib
// The PNG file of a shot, in every host: the picture's own colour indices
// with the DAC, widened, as palette.
#include "host/host_private.h"
#include "host/png/png.h"

bool host_private::encode_shot(const Frame& frame, const uint8_t* dac, std::vector<uint8_t>* png, std::string* error) {
    constexpr int kColours = 256;
    HOST_PNG_IMAGE image;
    image.width = frame.width;
    image.height = frame.height;
    image.indexed = true;
    image.pixels = frame.indices;
    image.palette.resize(kColours);
    for (int i = 0; i < kColours; ++i)
        image.palette[i] = {host_png_widen(dac[3 * i]), host_png_widen(dac[3 * i + 1]), host_png_widen(dac[3 * i + 2])};
    return host_png_encode(image, png, error);
}
