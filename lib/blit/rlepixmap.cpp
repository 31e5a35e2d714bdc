// The inner loops of run-length pixmaps, fog buffers and visibility maps.
// Encoded data is trusted: the outer operations clip, the loops only walk.
#include "lib/blit/blit.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char kEndOfRow = 0x80;  // control byte that closes a row
constexpr unsigned char kRemapped = 0x80;  // control bit of a remapped run

unsigned read16(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

// One group of a pixmap row as the visible part sees it: a skip, then a run
// (or the end of the row) whose first count data bytes start at data.
struct Group {
    int skip;
    unsigned char control;
    const unsigned char* data;
    int count;
};

// Reads the group at p and steps p past it (data bytes included).
Group read_group(const unsigned char*& p)
{
    Group group{p[0], p[1], p + 2, 0};
    p += 2;
    if (group.control != kEndOfRow) {
        group.count = group.control & 0x7F;
        p += group.count;
    }
    return group;
}

// Steps over the first hidden pixels of a row by counting. Returns false when
// the row ends first (nothing visible); otherwise group holds the rest of the
// skip or run that reaches the left edge.
bool skip_hidden(const unsigned char*& p, int hidden, Group& group)
{
    group = read_group(p);
    for (;;) {
        if (group.skip >= hidden) {
            group.skip -= hidden;
            return true;
        }
        hidden -= group.skip;
        group.skip = 0;
        if (group.control == kEndOfRow)
            return false;
        if (group.count > hidden) {
            group.data += hidden;
            group.count -= hidden;
            return true;
        }
        hidden -= group.count;
        group = read_group(p);
    }
}

// Copies a short stored run without a library call: two overlapping words
// cover 4 to 16 bytes; longer runs go to memcpy.
void copy_run(unsigned char* d, const unsigned char* s, int n)
{
    const auto bytes = static_cast<size_t>(n);
    if (n > 16) {
        std::memcpy(d, s, bytes);
    } else if (n >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, s, 8);
        std::memcpy(&tail, s + bytes - 8, 8);
        std::memcpy(d, &head, 8);
        std::memcpy(d + bytes - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, s, 4);
        std::memcpy(&tail, s + bytes - 4, 4);
        std::memcpy(d, &head, 4);
        std::memcpy(d + bytes - 4, &tail, 4);
    } else {
        for (int i = 0; i < n; ++i)
            d[i] = s[i];
    }
}

// Walks height rows; draw_run(dest, group, pixels) draws the first pixels of a
// group's run at dest.
template <typename DrawRun>
void for_each_pixmap_row(unsigned char* dest, int dest_skip, const void* rlepixmap, int skip_x,
                         int first_row, int width, int height, DrawRun draw_run)
{
    const auto* pixmap = static_cast<const unsigned char*>(rlepixmap);
    const std::ptrdiff_t dest_step = static_cast<std::ptrdiff_t>(width) + dest_skip;
    for (int row = first_row; row < first_row + height; ++row, dest += dest_step) {
        const unsigned char* p = pixmap + read16(pixmap + 2 * row);
        Group group;
        if (!skip_hidden(p, skip_x, group))
            continue;
        unsigned char* d = dest;
        for (int left = width;;) {
            if (group.skip >= left)
                break;
            d += group.skip;
            left -= group.skip;
            if (group.control == kEndOfRow)
                break;
            const int pixels = group.count < left ? group.count : left;
            draw_run(d, group, pixels);
            d += pixels;
            left -= pixels;
            if (left == 0)
                break;
            group = read_group(p);
        }
    }
}

// Zeroes every other byte of n bytes at d, starting with byte first (0 or 1).
// Eight bytes at a time under a mask; the phase is the same in every word.
void zero_alternate(unsigned char* d, int n, int first)
{
    static constexpr unsigned char kKeepOdd[8] = {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF};
    static constexpr unsigned char kKeepEven[8] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
    uint64_t keep;
    std::memcpy(&keep, first == 0 ? kKeepOdd : kKeepEven, sizeof keep);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, d + i, sizeof word);
        word &= keep;
        std::memcpy(d + i, &word, sizeof word);
    }
    for (i += first; i < n; i += 2)
        d[i] = 0;
}

int address_parity(const unsigned char* d, int parity)
{
    return static_cast<int>((reinterpret_cast<uintptr_t>(d) + static_cast<unsigned>(parity)) & 1);
}

enum FogKind { FOG_CLEAR = 0, FOG_DITHER = 1, FOG_BLACK = 2, FOG_END_OF_ROW = 3 };

}  // namespace

void Blit_RlePixmapRemap(unsigned char* dest, int dest_skip, const void* rlepixmap, int skip_x,
                         int first_row, int width, int height, const unsigned char* remap)
{
    for_each_pixmap_row(dest, dest_skip, rlepixmap, skip_x, first_row, width, height,
                        [remap](unsigned char* d, const Group& group, int pixels) {
                            if ((group.control & kRemapped) == 0) {
                                copy_run(d, group.data, pixels);
                                return;
                            }
                            for (int i = 0; i < pixels; ++i)
                                d[i] = remap[group.data[i]];
                        });
}

void Blit_RlePixmapShade(unsigned char* dest, int dest_skip, const void* rlepixmap, int skip_x,
                         int first_row, int width, int height, const unsigned char* shades)
{
    for_each_pixmap_row(dest, dest_skip, rlepixmap, skip_x, first_row, width, height,
                        [shades](unsigned char* d, const Group&, int pixels) {
                            for (int i = 0; i < pixels; ++i)
                                d[i] = shades[d[i]];
                        });
}

void Blit_FogRle(unsigned char* dest, int row_skip, int parity, const void* fogrlebuffer,
                 int x_size)
{
    (void)x_size;  // the codes carry the row length
    const auto* code = static_cast<const unsigned char*>(fogrlebuffer);
    for (;; code += 2) {
        const unsigned value = read16(code);
        const int count = static_cast<int>(value & 0x3FFF);
        switch (value >> 14) {
        case FOG_CLEAR:
            break;
        case FOG_DITHER:
            // Pixels whose address plus parity is even become 0.
            zero_alternate(dest, count, address_parity(dest, parity));
            break;
        case FOG_BLACK:
            std::memset(dest, 0, static_cast<size_t>(count));
            break;
        default:  // end of row
            ++parity;
            if (read16(code + 2) >= 0xC000)
                return;
            dest += row_skip;
            continue;
        }
        dest += count;
    }
}

void Blit_Seeing(unsigned char* data, int pitch, int x, int y, int width, int height,
                 const void* seeing, int seeing_pitch, const unsigned char* shades)
{
    unsigned char* row = data + x + static_cast<std::ptrdiff_t>(y) * pitch;
    const auto* entries = static_cast<const unsigned char*>(seeing);
    for (int r = 0; r < height; ++r, row += pitch, entries += seeing_pitch) {
        // Every pixel is rewritten (with itself when visible), without branches.
        for (int i = 0; i < width; ++i) {
            const unsigned entry = read16(entries + 2 * i);
            const unsigned char pixel = row[i];
            const unsigned char remembered = entry == 0x8000 ? shades[pixel] : pixel;
            row[i] = (entry & 0x8000) != 0 ? remembered : 0;  // bit 15 clear: never seen
        }
    }
}

void Blit_FogBytes(unsigned char* dest, const void* buffer, int skip_x, int width, int height,
                   int dest_skip, int buffer_pitch, int parity)
{
    const auto* row_codes = static_cast<const unsigned char*>(buffer);
    const std::ptrdiff_t dest_step = static_cast<std::ptrdiff_t>(width) + dest_skip;
    for (int r = 0; r < height; ++r, dest += dest_step, row_codes += buffer_pitch, ++parity) {
        if (width <= 0)
            continue;
        const unsigned char* code = row_codes;
        int kind = *code >> 6;
        int count = *code++ & 0x3F;
        for (int hidden = skip_x; hidden > 0;) {
            if (count > hidden) {
                count -= hidden;
                break;
            }
            hidden -= count;
            kind = *code >> 6;
            count = *code++ & 0x3F;
        }
        unsigned char* d = dest;
        for (int left = width;;) {
            const int pixels = count < left ? count : left;
            if (kind == FOG_BLACK)
                std::memset(d, 0, static_cast<size_t>(pixels));
            else if (kind == FOG_DITHER)  // address plus parity odd becomes 0
                zero_alternate(d, pixels, address_parity(d, parity) ^ 1);
            d += pixels;
            left -= pixels;
            if (left == 0)
                break;
            kind = *code >> 6;
            count = *code++ & 0x3F;
        }
    }
}
