// SPDX-License-Identifier: Zlib
// morvit-sprite build from Aseprite files written by the tests' own writer:
// each colour mode with a background, a group, a hidden group and a hidden
// layer, linked cels, a tilemap with flipped and rotated tiles, a translucent
// layer, tags and a slice, drawn back through the viewer's drawer against
// pictures painted here; and one row for each refusal.
#include "lib/sprite/sprite.h"
#include "tests/tools/aseprite_writer.h"
#include "tests/tools/tools_fixture.h"

namespace tools_test {
namespace {

constexpr int kW = 6, kH = 4;
constexpr int T = -1;  // a transparent pixel
// pixels() writes T as this index in the indexed modes, so there a 3 and a T give the same byte.
// Layers above the background must not use 3 as a visible value.
constexpr int kTransparentIndex = 3;
// The glass pixel sits at (5, 0). painted() changes only rows 1 to 3, so what lies under it is
// background value 40 + 5 = 45 in each frame, which expected() relies on.
constexpr int kGlassX = 5, kGlassColour = 150, kGlassOpacity = 128;

// depth is the bits per pixel stored in the file header: 8 is indexed, 16 grey with alpha, and
// colour() and pixels() treat anything else as RGBA.
struct Mode {
    const char* name;
    int depth;
    int shift = 0;             // indexed: the file's entry i is the test palette's colour i + shift
    bool old_palette = false;  // indexed: in the old palette chunk
};

std::array<uint8_t, 3> test_rgb(int c) {
    const auto dac = test_dac(c);
    return {widen(dac[0]), widen(dac[1]), widen(dac[2])};
}

// The file's colour of pixel value v.
std::array<uint8_t, 3> colour(const Mode& m, int v) {
    // In greyscale the pixel value is the grey level itself, not a palette entry.
    if (m.depth == 16) return {uint8_t(v), uint8_t(v), uint8_t(v)};
    // The mask wraps the shifted entry within the 256 colours: with shift 1, entry 40 is test
    // colour 41 and entry 255 is colour 0.
    return test_rgb(m.depth == 8 ? (v + m.shift) & 0xFF : v);
}

// The test palette's rgb_to_index: the 15-bit colour mod 256.
int mapped(const std::array<uint8_t, 3>& rgb) { return ((rgb[1] >> 3) << 5 | rgb[2] >> 3) & 0xFF; }

// Encodes pixel values as the mode stores them: one index byte, grey and alpha, or R, G, B and
// alpha. T gets alpha 0 where there is an alpha byte, and each other value gets 255.
Bytes pixels(const Mode& m, const std::vector<int>& values) {
    Bytes out;
    for (int v : values) {
        if (m.depth == 8) {
            out.push_back(uint8_t(v == T ? kTransparentIndex : v));
        } else if (m.depth == 16) {
            out.insert(out.end(), {uint8_t(v == T ? 0 : v), uint8_t(v == T ? 0 : 255)});
        } else {
            const auto rgb = colour(m, v == T ? 0 : v);
            out.insert(out.end(), {rgb[0], rgb[1], rgb[2], uint8_t(v == T ? 0 : 255)});
        }
    }
    return out;
}

// Values run 40 to 63 in reading order, so a pixel drawn at the wrong place shows a wrong value.
// No pixel is T, so each picture painted over this one is opaque throughout.
std::vector<int> background() {
    std::vector<int> v(kW * kH);
    for (int i = 0; i < kW * kH; ++i) v[size_t(i)] = 40 + i;
    v[0] = kTransparentIndex;  // shown on the background layer, in every mode
    return v;
}

// type selects how cel_chunk() stores the cel: 0 raw pixels, 2 compressed pixels, 3 a compressed
// tilemap. For a tilemap w and h count tiles, not pixels.
AseCel cel(int layer, int type, int x, int y, int w, int h, Bytes data) {
    AseCel c;
    c.layer = layer, c.type = type, c.x = x, c.y = y, c.width = w, c.height = h, c.pixels = std::move(data);
    return c;
}
// A linked cel has no picture of its own. The writer stores only the frame number for it, so size
// and pixels stay at their defaults.
AseCel link(int layer, int frame) {
    AseCel c;
    c.layer = layer, c.type = 1, c.linked = frame;
    return c;
}
// Each tile is a little-endian 32-bit word with the tile number in the low bits and the flip and
// rotate flags in the top ones, matching the masks that cel_chunk() writes.
Bytes tiles(const std::vector<uint32_t>& values) {
    Bytes out;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// Four frames; tags "a" (0-1) and "b" (2-3); slice "hand".
AseDocument scene(const Mode& m, bool glass) {
    AseDocument d;
    d.width = kW, d.height = kH, d.depth = m.depth, d.transparent = kTransparentIndex, d.old_palette = m.old_palette;
    if (m.depth == 8)
        for (int i = 0; i < 256; ++i) {
            const auto rgb = colour(m, i);
            d.palette.push_back({rgb[0], rgb[1], rgb[2], 255});
        }
    // Cels name layers by their position in this list. "under" has its own visible flag set and is
    // hidden only by its parent group, while "hidden" has the flag cleared. Both get cels that
    // fill the canvas, so showing either one by mistake would change the picture.
    d.layers = {{"back", 1 | 8},    {"group", 1, 1}, {"inner", 1, 0, 1},           {"hidden group", 0, 1},
                {"under", 1, 0, 1}, {"hidden", 0},   {"tiles", 1, 2, 0, 0, 255, 7}};
    if (glass) d.layers.push_back({"glass", 1, 0, 0, 0, kGlassOpacity});
    AseTileset set;
    set.id = 7, set.tiles = 3, set.tile_width = 2, set.tile_height = 2;
    // Three 2x2 tiles one after another: tile 0 is empty, tile 1 is 110 to 113, tile 2 is 120 T /
    // 122 123. Tile 2 has no symmetry, so a flip and a rotation give different pictures.
    set.pixels = pixels(m, {T, T, T, T, 110, 111, 112, 113, 120, T, 122, 123});
    d.tilesets = {set};
    // The order of the pushes matters, because the refusal test edits cels by position: [1] is
    // "inner", [2] is "under" and [4] is the tilemap.
    for (int f = 0; f < 4; ++f) {
        std::vector<AseCel> cels;
        cels.push_back(f == 0 ? cel(0, 0, 0, 0, kW, kH, pixels(m, background())) : link(0, 0));
        // The cel moves right by one pixel a frame and its first value changes with it, so frames
        // 0 to 2 can be told apart. Frame 3 must repeat both the place and the values of frame 0.
        cels.push_back(f == 3 ? link(2, 0) : cel(2, 2, f, 1, 2, 2, pixels(m, {100 + f, T, 102, 103})));
        cels.push_back(cel(4, 2, 0, 0, kW, kH, pixels(m, std::vector<int>(kW * kH, 200))));
        cels.push_back(cel(5, 0, 0, 0, kW, kH, pixels(m, std::vector<int>(kW * kH, 250))));
        // Two tiles side by side from (2, 2), covering x 2 to 5 and y 2 to 3. Only the second one
        // carries a flag.
        cels.push_back(cel(6, 3, 2, 2, 2, 1, tiles({1, 2 | (f == 1 ? kAseRotate : kAseXFlip)})));
        if (glass) cels.push_back(cel(7, 0, kGlassX, 0, 1, 1, pixels(m, {kGlassColour})));
        d.frames.push_back(cels);
    }
    d.tags = {{0, 1, "a"}, {2, 3, "b"}};
    // A key holds its frame, x, y, width, height and pivot, and stays in force until the next key,
    // so frame 1 uses the key of frame 0. The key of frame 3 has an empty size, which stands for
    // no slice there.
    d.slices = {{"hand", {{0, 1, 1, 2, 2, 2, 1}, {2, 0, 0, 1, 1, 1, 1}, {3, 0, 0, 0, 0, 5, 5}}}};
    return d;
}

// Frame f as the editor shows it, in pixel values (T for transparent).
std::vector<int> painted(int f) {
    std::vector<int> v = background();
    auto paint = [&](int x, int y, int value) {
        // T leaves the value below in place, as a transparent pixel does.
        if (value != T) v[size_t(y * kW + x)] = value;
    };
    const int k = f == 3 ? 0 : f;  // frame 3 links frame 0's cel
    // These come before the tiles because "inner" lies under them. In frame 2 the 102 and 103 land
    // on (2, 2) and (3, 2), and tile 1 then covers both.
    paint(k, 1, 100 + k), paint(k + 1, 1, T), paint(k, 2, 102), paint(k + 1, 2, 103);
    paint(2, 2, 110), paint(3, 2, 111), paint(2, 3, 112), paint(3, 3, 113);
    // Tile 2 (120 T / 122 123) turned a quarter clockwise in frame 1, else mirrored.
    const std::array<int, 4> second =
        f == 1 ? std::array<int, 4>{122, 120, 123, T} : std::array<int, 4>{T, 120, 123, 122};
    // Where the turned or mirrored tile has its T the background shows: 63 at (5, 3) in frame 1,
    // 56 at (4, 2) in the others.
    paint(4, 2, second[0]), paint(5, 2, second[1]), paint(4, 3, second[2]), paint(5, 3, second[3]);
    return v;
}

// The mapped colour of value above at kGlassOpacity over opaque value below:
// Cd + (Cs - Cd) x Sa.
int mixed(const Mode& m, int below, int above) {
    // The blend is done on the file's colours and mapped once at the end. Mapping the two colours
    // first would lose the low bits that the mix depends on.
    const auto d = colour(m, below), s = colour(m, above);
    std::array<uint8_t, 3> out;
    for (size_t c = 0; c < 3; ++c) out[c] = uint8_t(d[c] + (s[c] - d[c]) * kGlassOpacity / 255);
    return mapped(out);
}

// The built sprite's colours of frame f: indices kept or mapped, the glass
// pixel blended over the background at its opacity and mapped.
std::vector<int> expected(const Mode& m, int f, bool keep, bool glass) {
    std::vector<int> out;
    for (int v : painted(f)) out.push_back(keep ? v : mapped(colour(m, v)));
    // This replaces the value even when indices are kept, since a mixed colour has no index in the
    // file and must be looked up.
    if (glass) out[kGlassX] = mixed(m, 40 + kGlassX, kGlassColour);
    return out;
}

// Maps each index to itself, so that drawing through the table leaves the sprite's own indices to
// compare.
std::vector<uint8_t> identity() {
    std::vector<uint8_t> table(256);
    for (int c = 0; c < 256; ++c) table[size_t(c)] = uint8_t(c);
    return table;
}

// Hot spot 0 of each cell as (x, y, infront); frame_of gives each cell's frame of the file.
void expect_hand(const std::string& sprite, int rotations, int (*frame_of)(int f, int r)) {
    // Indexed by the file's frame. The position is the slice's corner plus its pivot: (1, 1) + (2,
    // 1) = (3, 2) for frames 0 and 1, (0, 0) + (1, 1) = (1, 1) for frame 2. Frame 3, with its
    // empty key, expects all zeros.
    const std::array<std::array<int, 3>, 4> kHand = {{{3, 2, 1}, {3, 2, 1}, {1, 1, 1}, {0, 0, 0}}};
    SPRITE* s = Sprite_Load(sprite.c_str(), 0, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Sprite_Hotspots(s), 1);
    for (int f = 0; f < 4 / rotations; ++f)
        for (int r = 0; r < rotations; ++r) {
            // Starting from -1 tells a call that sets x and y to zero, as frame 3 expects, from
            // one that leaves them untouched.
            int x = -1, y = -1;
            const int infront = Sprite_Hotspot(s, 0, f, r, &x, &y);
            EXPECT_EQ((std::array<int, 3>{x, y, infront}), kHand[size_t(frame_of(f, r))]) << f << "," << r;
        }
    Sprite_Free(s);
}

// Each tag is one rotation of two frames, so sprite frame 1, rotation 0 is file frame 1.
int by_tag(int f, int r) { return 2 * r + f; }
// Rotations run fastest here, so sprite frame 1, rotation 0 is file frame 2.
int frame_major(int f, int r) { return 2 * f + r; }

class AsepriteToolTest : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        write_bytes(palette, test_palette_file());
    }
    std::string write(const std::string& name, const AseDocument& document) const {
        const std::string path = (dir / name).string();
        write_bytes(path, aseprite_file(document));
        return path;
    }
    // These initialisers run when the fixture is constructed, before SetUp(), so the base class
    // must have its dir path by then.
    const std::string palette = (dir / "test.pal").string();
    const std::string out = (dir / "out.spr").string();
};

TEST_F(AsepriteToolTest, EachColourModeBuildsWhatTheEditorShowsOneRotationATag) {
    const struct Case {
        Mode mode;
        bool keep;  // the file's palette is the target's: indices kept
    } kCases[] = {{{"indexed", 8}, true},
                  {{"indexed, an old palette chunk", 8, 0, true}, true},
                  {{"indexed, another palette", 8, 1}, false},
                  {{"RGBA", 32}, false},
                  {{"greyscale", 16}, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode.name);
        const std::string file = write("in.aseprite", scene(c.mode, true));
        const ToolRun run =
            run_tool("morvit-sprite", {"build", out, file, "--palette", palette, "--rotations", "tags"});
        ASSERT_EQ(run.status, 0) << run.err;
        const SpriteShape shape = sprite_shape(out);
        EXPECT_EQ(std::tie(shape.frames, shape.rotations, shape.width, shape.height), std::make_tuple(2, 2, kW, kH));
        for (int f = 0; f < 2; ++f)
            for (int r = 0; r < 2; ++r)
                EXPECT_EQ(draw_cell(out, f, r, identity().data()), expected(c.mode, by_tag(f, r), c.keep, true))
                    << f << "," << r;
        expect_hand(out, 2, by_tag);
    }
}

// The file's palette is shifted by 5, so any mapping by colour would change the values. The glass
// layer is left out because mixing it needs a palette.
TEST_F(AsepriteToolTest, IndexedFilesKeepTheirIndicesWithoutAPalette) {
    const std::string file = write("in.ase", scene({"indexed", 8, 5}, false));
    const ToolRun run = run_tool("morvit-sprite", {"build", out, file});
    ASSERT_EQ(run.status, 0) << run.err;
    for (int f = 0; f < 4; ++f) EXPECT_EQ(draw_cell(out, f, 0, identity().data()), painted(f)) << f;
}

TEST_F(AsepriteToolTest, ARotationCountLaysFramesOutFrameMajorAndWarnsOfWhatIsDropped) {
    const Mode rgba = {"RGBA", 32};
    const std::string file = write("in.aseprite", scene(rgba, false));
    const ToolRun run = run_tool("morvit-sprite", {"build", out, file, "--palette", palette, "--rotations", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole of stderr is compared, so one more warning, or a missing one, fails the test
    // although the run succeeds.
    EXPECT_EQ(run.err, "morvit-sprite: warning: " + file + ": not carried over: tags, frame durations, slice bounds\n");
    for (int f = 0; f < 2; ++f)
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(draw_cell(out, f, r, identity().data()), expected(rgba, frame_major(f, r), false, false));
    expect_hand(out, 2, frame_major);
}

// Children of a translucent group are composited together first: where two
// opaque children overlap, only the upper one's colour mixes with what is
// below the group.
TEST_F(AsepriteToolTest, AGroupWithAnOpacityIsCompositedApartThenBlended) {
    const Mode rgba = {"RGBA", 32};
    AseDocument d;
    d.width = 3, d.height = 1, d.flags = 1 | 2;  // groups' opacities valid
    d.layers = {{"back", 1 | 8}, {"group", 1, 1, 0, 0, kGlassOpacity}, {"low", 1, 0, 1}, {"high", 1, 0, 1}};
    // Within the group "high" covers the 101 of "low", giving 100, 200, 201 before the blend over
    // 40, 41, 42. Blending child by child would let 101 tint the middle pixel.
    d.frames = {{cel(0, 0, 0, 0, 3, 1, pixels(rgba, {40, 41, 42})), cel(2, 2, 0, 0, 2, 1, pixels(rgba, {100, 101})),
                 cel(3, 0, 1, 0, 2, 1, pixels(rgba, {200, 201}))}};
    const ToolRun run = run_tool("morvit-sprite", {"build", out, write("group.aseprite", d), "--palette", palette});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(draw_cell(out, 0, 0, identity().data()),
              (std::vector<int>{mixed(rgba, 40, 100), mixed(rgba, 41, 200), mixed(rgba, 42, 201)}));
}

TEST_F(AsepriteToolTest, EachRefusalNamesTheFileAndLeavesNoOutput) {
    const Mode rgba = {"RGBA", 32}, indexed = {"indexed", 8};
    std::vector<std::string> inputs = {"test.pal"};
    // Writes the file and records its name in one step. The calls inside the refusals table run
    // while the table is built, so inputs is complete when it reaches expect_refusals().
    auto add = [&](const std::string& name, const AseDocument& d) {
        inputs.push_back(name);
        return write(name, d);
    };
    // Each edit starts from a fresh scene, so one row's damage can't reach another row.
    auto edited = [&](const Mode& m, auto edit) {
        AseDocument d = scene(m, false);
        edit(d);
        return d;
    };
    const std::string good = add("good.aseprite", scene(rgba, false));
    Bytes bytes = aseprite_file(scene(rgba, false));
    // Byte 4 is the low byte of the magic number, after the four-byte file size.
    bytes[4] = 0;
    write_bytes(dir / "magic.aseprite", bytes);
    bytes = aseprite_file(scene(rgba, false));
    // The size field in the header still gives the full length, though half of the bytes are gone.
    bytes.resize(bytes.size() / 2);
    write_bytes(dir / "cut.aseprite", bytes);
    inputs.insert(inputs.end(), {"magic.aseprite", "cut.aseprite"});
    const std::string p = dir.string() + "/";
    // Each row is the arguments, the exit status and the expected message. Status 1 goes with a
    // file that can't be built as asked, 2 with a bad command line.
    const std::vector<Refusal> refusals = {
        {{"build", out, p + "magic.aseprite", "--palette", palette}, 1, "magic.aseprite: not an Aseprite file"},
        {{"build", out, p + "cut.aseprite", "--palette", palette}, 1, "cut.aseprite: cut short"},
        {{"build", out, add("big.aseprite", edited(rgba, [](AseDocument& d) { d.width = 2048, d.height = 1024; })),
          "--palette", palette},
         1,
         "big.aseprite: a 2048x1024 canvas is larger than the 1048576 pixels the tool takes"},
        {{"build", out,
          add("bigcel.aseprite",
              edited(rgba, [](AseDocument& d) { d.frames[0][2].width = 2048, d.frames[0][2].height = 1024; })),
          "--palette", palette},
         1,
         "the cel of layer 4 is 2048x1024, more than the 1048576"},
        {{"build", out, add("blend.aseprite", edited(rgba, [](AseDocument& d) { d.layers[2].blend = 1; })), "--palette",
          palette},
         1,
         "blend.aseprite: layer \"inner\" uses the Multiply blend mode; only Normal layers can be composited"},
        {{"build", out, add("link.aseprite", edited(rgba, [](AseDocument& d) { d.frames[3][1].linked = 9; })),
          "--palette", palette},
         1,
         "link.aseprite: frame 3: the cel of layer 2 links to frame 9, which has no cel of its own on that layer"},
        {{"build", out,
          add("tile.aseprite", edited(rgba,
                                      [](AseDocument& d) {
                                          // A tileset of 3 has tiles 0 to 2, so 3 is the first
                                          // number out of range.
                                          d.frames[2][4].pixels = tiles({1, 3});
                                      })),
          "--palette", palette},
         1,
         "tile.aseprite: layer \"tiles\" in frame 2 shows tile 3 of a tileset of 3"},
        {{"build", out, add("zlib.aseprite", edited(rgba, [](AseDocument& d) { d.frames[1][1].damaged = true; })),
          "--palette", palette},
         1,
         "zlib.aseprite: layer \"inner\" in frame 1: a damaged zlib stream"},
        {{"build", out, add("pivot.aseprite", edited(rgba, [](AseDocument& d) { d.slices[0].keys[1].pivot_x = 300; })),
          "--palette", palette},
         1,
         "pivot.aseprite: slice \"hand\" has its pivot in frame 2 at (300, 1), outside the 0..255 of a hot spot"},
        {{"build", out, add("notags.aseprite", edited(rgba, [](AseDocument& d) { d.tags.clear(); })), "--palette",
          palette, "--rotations", "tags"},
         1,
         "notags.aseprite: --rotations tags needs tags, and the file has none"},
        {{"build", out, add("tags.aseprite", edited(rgba, [](AseDocument& d) { d.tags[1].from = 1; })), "--palette",
          palette, "--rotations", "tags"},
         1,
         "tags.aseprite: tag \"b\" has 3 frames and tag \"a\" 2; --rotations tags needs tags of one length"},
        {{"build", out,
          add("cost.aseprite",
              [] {
                  AseDocument d;
                  d.width = d.height = 1024;
                  // The canvas is exactly at the 1048576 pixel limit, so that check passes, and
                  // 1025 frames exceed the total of 1024 x 1048576 by one frame. Frames without
                  // cels keep the file small.
                  d.frames.resize(1025);
                  return d;
              }()),
          "--palette", palette},
         1,
         "cost.aseprite: compositing its cells would touch 1074790400 pixels, more than the 1073741824"},
        {{"build", out,
          add("cells.aseprite", edited(rgba,
                                       [](AseDocument& d) {
                                           d.frames.resize(2);
                                           // Tags of two frames each make 2 x 32769 = 65538 cells;
                                           // one tag fewer would give exactly 65536.
                                           d.tags.assign(32769, {0, 1, "t"});
                                       })),
          "--palette", palette, "--rotations", "tags"},
         1,
         "cells.aseprite: 2 frames x 32769 rotations are more cells than a sprite takes (65536)"},
        {{"build", out, good, "--palette", palette, "--rotations", "3"},
         1,
         "good.aseprite: its 4 frames do not divide into 3 rotations"},
        {{"build", out, good},
         1,
         "good.aseprite: an RGBA Aseprite file needs --palette PALETTE.pal to map its colours"},
        {{"build", out, add("glass.aseprite", scene(indexed, true))},
         1,
         "glass.aseprite: frame 0 mixes translucent pixels; mapping their colours needs --palette PALETTE.pal"},
        {{"build", out, good, "--rotations", "0"}, 2, "--rotations takes a count (1..65536) or tags"},
        {{"build", out, good, "--hotspots", p + "x.csv"}, 2, "unknown option --hotspots"},
    };
    expect_refusals("morvit-sprite", refusals, inputs);
}

}  // namespace
}  // namespace tools_test
