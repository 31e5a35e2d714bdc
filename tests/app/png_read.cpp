/*
 * Decodes an 8-bit indexed PNG held in memory into palette indices. The chunk walk takes size and
 * format from the header, keeps the palette and joins the image data; zlib then inflates that data
 * and unfilter turns it into plain rows. Chunk checksums are stepped over without being compared.
 * After a failure the image may already be partly filled.
 */
#include "tests/app/png_read.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b, as PNG requires. For 10,
// 20 and 15 the estimate is 15, so c is taken.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the per-row filters of a one-byte-per-pixel image.
bool unfilter(const std::vector<uint8_t>& raw, IndexedImage* image) {
    const size_t w = static_cast<size_t>(image->width);
    image->indices.assign(w * image->height, 0);
    for (int y = 0; y < image->height; ++y) {
        // Every raw row starts with its filter byte, hence the stride of w + 1.
        const uint8_t* in = &raw[y * (w + 1)];
        uint8_t* out = &image->indices[y * w];
        const uint8_t* up = y > 0 ? out - w : nullptr;
        for (size_t x = 0; x < w; ++x) {
            // Neighbours come from pixels already decoded, so rows must go top down and left to
            // right. Those outside the image count as 0.
            const int a = x > 0 ? out[x - 1] : 0, b = up ? up[x] : 0, c = (up && x > 0) ? up[x - 1] : 0;
            int predictor = 0;
            switch (in[0]) {
            case 0: predictor = 0; break;
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: predictor = paeth(a, b, c); break;
            default: return false;
            }
            // The sum wraps at 256: 250 + 10 gives 4.
            out[x] = static_cast<uint8_t>(in[1 + x] + predictor);
        }
    }
    return true;
}

}  // namespace

bool png_read_indexed(const std::string& path, IndexedImage* image, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data.size() < 8 || std::memcmp(data.data(), SIGNATURE, 8) != 0) {
        *error = path + ": not a PNG file";
        return false;
    }
    std::vector<uint8_t> compressed;
    size_t pos = 8;
    bool header_ok = false;
    // A chunk takes 12 bytes besides its body: length, type and checksum.
    while (pos + 12 <= data.size()) {
        const uint32_t length = be32(&data[pos]);
        if (pos + 12 + length > data.size()) break;
        const std::string type(reinterpret_cast<const char*>(&data[pos + 4]), 4);
        const uint8_t* body = &data[pos + 8];
        if (type == "IHDR") {
            image->width = static_cast<int>(be32(body));
            image->height = static_cast<int>(be32(body + 4));
            // Bit depth 8, colour type 3 for indexed, and no interlacing.
            header_ok = body[8] == 8 && body[9] == 3 && body[12] == 0;
        } else if (type == "PLTE") {
            image->palette.assign(body, body + length);
        } else if (type == "IDAT") {
            // One zlib stream may be split over several chunks, so the pieces are joined before
            // inflating.
            compressed.insert(compressed.end(), body, body + length);
        }
        pos += 12 + length;
    }
    if (!header_ok) {
        *error = path + ": not an 8-bit indexed, non-interlaced PNG";
        return false;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(image->height) * (image->width + 1));
    // Goes in as the capacity and comes back as the size produced, which must fill raw exactly.
    uLongf raw_size = raw.size();
    if (uncompress(raw.data(), &raw_size, compressed.data(), compressed.size()) != Z_OK ||
        raw_size != raw.size() || !unfilter(raw, image)) {
        *error = path + ": bad image data";
        return false;
    }
    return true;
}
