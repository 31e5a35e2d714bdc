// SPDX-License-Identifier: Zlib
#include "tests/tools/tools_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kit/kit.h"
#include "lib/sprite/sprite.h"
#include "lib/vid/vid.h"
#include "pc/pc.h"

namespace tools_test {

namespace {

// Builds the input files, runs the tools and turns their results into plain values that tests can
// compare. Pictures are read back through these two ImageMagick programs, so the checks do not
// rest on the project's own picture code. The generated sprites and palette follow simple
// formulas, which lets a test work out the colour it expects.
const std::string kMagick = "/usr/bin/convert-im6.q16";
const std::string kIdentify = "/usr/bin/identify-im6.q16";

using test_support::shell_quoted;

// Byte by byte: GCC's -O3 sees an insert of a list past a small vector's end.
void put_le(Bytes& out, uint32_t v, int bytes) {
    // Lowest byte first, and bits above the given width are dropped: 300 in two bytes becomes
    // 0x2C, 0x01.
    for (int b = 0; b < bytes; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
}
void put_u16(Bytes& out, unsigned v) { put_le(out, v, 2); }
void put_i32(Bytes& out, int32_t v) { put_le(out, static_cast<uint32_t>(v), 4); }

}  // namespace

ToolRun run_tool(const std::string& tool, const std::vector<std::string>& args) {
    return test_support::run_program(std::string(MORVIT_BINARY_DIR) + "/tools/programs/" + tool + "/" + tool, args);
}

// A file that cannot be opened reads as empty, without a failure, so check the tool's exit status
// before relying on the contents.
Bytes read_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces an existing file. The stream closes on return, so the data is complete before a tool is
// started on it.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_text(const fs::path& path, const std::string& text) { write_bytes(path, Bytes(text.begin(), text.end())); }

// Both lists are sorted because a directory is listed in no fixed order. Only names directly in
// dir count, and an extra entry fails just as a missing one does.
void ToolsTest::expect_only(const std::vector<std::string>& names) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

// The message needs to be only a part of the error output. The checks do not stop the loop, so one
// bad case does not hide the next.
void ToolsTest::expect_refusals(const std::string& tool, const std::vector<Refusal>& refusals,
                                const std::vector<std::string>& inputs) const {
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.args[0] + " " + refusal.message);
        const ToolRun run = run_tool(tool, refusal.args);
        EXPECT_EQ(run.status, refusal.status);
        EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
        expect_only(inputs);
    }
}

Bytes sprite_file(int frames, int rotations, int width, int height, const std::vector<Bytes>& blocks, int hsize,
                  const Bytes& hotspots) {
    Bytes out = {'R', 'S', 'P', 'R'};
    for (int32_t v : {0x100, frames, rotations, width, height}) put_i32(out, v);
    // The sizes of all blocks come before the first block's data. Two blocks of 5 and 7 bytes
    // without hotspots give 24 bytes of header, 4 of sizes and 12 of data.
    for (const Bytes& block : blocks) put_u16(out, static_cast<unsigned>(block.size()));
    for (const Bytes& block : blocks) out.insert(out.end(), block.begin(), block.end());
    if (hsize > 0) {
        put_i32(out, hsize);
        out.insert(out.end(), hotspots.begin(), hotspots.end());
    }
    return out;
}

// Components stay within 0..63. Red holds the low six bits of c and green the high six, so no two
// indices share a colour and test_index can find the way back. Colour 100 is 36, 25, 60.
std::array<uint8_t, 3> test_dac(int c) {
    return {static_cast<uint8_t>(c % 64), static_cast<uint8_t>((c / 4) % 64), static_cast<uint8_t>((c * 7) % 64)};
}

Bytes test_palette_file() {
    Bytes out = {'P', 'A', 'L', 'S'};
    put_i32(out, 0x101);
    // The channels are stored one after another, 256 reds, then greens, then blues, not as
    // triples.
    for (int channel = 0; channel < 3; ++channel)
        for (int c = 0; c < 256; ++c) out.push_back(test_dac(c)[channel]);
    for (int i = 0; i < 3 * 256; ++i) out.push_back((i * 13) & 0x3F);  // alt tables
    for (int i = 0; i < 32768; ++i) out.push_back(i & 0xFF);           // rgb_to_index: 15-bit value mod 256
    for (int i = 0; i < 16384; ++i) put_i32(out, i * 3);               // light_rgb
    for (int i = 0; i < 65 * 256; ++i) out.push_back((i * 5) & 0xFF);  // shade_table
    return out;
}

Bytes magick_rgba(const fs::path& path, int frame) {
    // The frame number in brackets selects one picture of the file, and quoting keeps the shell
    // from reading the brackets as a pattern. The output is bare bytes, four to a pixel, so the
    // caller must know the width.
    const std::string out = shell_output(
        kMagick + " " + shell_quoted(path.string() + "[" + std::to_string(frame) + "]") + " -depth 8 rgba:-");
    return Bytes(out.begin(), out.end());
}

std::vector<std::string> magick_sizes(const fs::path& path) {
    // Prints one line for each picture in the file, so the length of the result is also the frame
    // count.
    std::istringstream text(shell_output(kIdentify + " -format '%wx%h\\n' " + shell_quoted(path.string())));
    std::vector<std::string> sizes;
    for (std::string line; std::getline(text, line);) sizes.push_back(line);
    return sizes;
}

int test_index(const uint8_t* rgba) {
    // Transparency is decided by alpha alone, before the colour is looked at. Any other alpha
    // counts as opaque.
    if (rgba[3] == 0) return -1;
    for (int c = 0; c < 256; ++c) {
        const auto dac = test_dac(c);
        if (widen(dac[0]) == rgba[0] && widen(dac[1]) == rgba[1] && widen(dac[2]) == rgba[2]) return c;
    }
    return -2;  // not a colour of the test palette
}

std::vector<int> draw_cell(const std::string& sprite, int frame, int rotation, const uint8_t* remap) {
    SPRITE* s = Sprite_Load(sprite.c_str(), 0, 0);
    EXPECT_NE(s, nullptr) << sprite;
    if (s == nullptr) return {};
    const int w = Sprite_Width(s), h = Sprite_Height(s);
    // The copy puts the table on a 256-byte boundary, however the caller's remap is aligned.
    alignas(256) static uint8_t table[256];
    std::memcpy(table, remap, 256);
    // The frame is drawn over a buffer of 0 and over one of 255, which shows what it leaves
    // untouched.
    std::vector<uint8_t> first(size_t(w) * h, 0), second(size_t(w) * h, 255);
    pc_reset();
    kit_init_protected_mode();
    kit_init_virtual_buffers();
    for (std::vector<uint8_t>* buffer : {&first, &second}) {
        const int handle = kit_define_virtual_buffer(buffer->data(), w, h);
        kit_open_virtual_buffer(handle);
        kit_set_clip_rect(0, w - 1, 0, h - 1);
        kit_move_to(0, h - 1);
        Vid_DrawRleFrame(Sprite_FrameData(s, frame, rotation), w, h, table);
        kit_close_virtual_buffer();
        kit_release_virtual_buffer(handle);
    }
    // Both passes take frame data from the sprite, so it is freed only after the loop.
    Sprite_Free(s);
    std::vector<int> pixels(first.size());
    // A drawn pixel is equal in both buffers, even if its colour is 0 or 255. An untouched one
    // still differs, 0 against 255, and becomes -1.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = first[i] == second[i] ? first[i] : -1;
    return pixels;
}

SpriteShape sprite_shape(const std::string& sprite) {
    SPRITE* s = Sprite_Load(sprite.c_str(), 0, 0);
    EXPECT_NE(s, nullptr) << sprite;
    // The EXPECT above only records the failure, so this return is what keeps a null sprite from
    // the calls below.
    if (s == nullptr) return {};
    const SpriteShape shape{Sprite_Frames(s), Sprite_Rotations(s), Sprite_Width(s), Sprite_Height(s),
                            Sprite_Hotspots(s)};
    Sprite_Free(s);
    return shape;
}

}  // namespace tools_test
