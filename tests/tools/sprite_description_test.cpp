// SPDX-License-Identifier: Zlib
// The sprite builder's JSON description reader in this process: each way a
// description can be wrong gives its own message naming the file, and a sound
// one reads back whole.
#include <gtest/gtest.h>

#include <string>

#include "tools/programs/morvit-sprite/sprite_description.h"

namespace {

// A 1 x 2 grid of 4 x 3 cells with files, and members spliced in as given.
std::string grid(const std::string& top, const std::string& cells = R"({"frame": 0, "rotation": 0, "file": "a.png"},
 {"frame": 0, "rotation": 1, "file": "b.png"})") {
    return "{\"frames\": 1, \"rotations\": 2, \"width\": 4, \"height\": 3" + top + ",\n\"cells\": [" + cells + "]}";
}

// The second parse reuses the description filled by the first, which also shows that a reader call
// replaces what was there.
TEST(SpriteDescription, ReadsASoundDescription) {
    SPRITE_DESCRIPTION d;
    std::string error;
    // The cells come in reverse, rotation 1 first, and the remap range is a single colour, the
    // shortest one allowed.
    ASSERT_TRUE(SpriteDescription_Parse(
        grid(", \"remap\": [7, 7]",
             R"({"frame": 0, "rotation": 1, "file": "b.png", "hotspots": [{"x": 1, "y": 2, "infront": 255}]},
                {"frame": 0, "rotation": 0, "file": "a.png"})"),
        "d.json", &d, &error))
        << error;
    EXPECT_EQ(d.remap_first, 7);
    EXPECT_EQ(d.remap_last, 7);
    ASSERT_EQ(d.cells.size(), 2u);
    // Cells are stored by frame and rotation, not in the order of the text: a.png, listed second,
    // is cell 0.
    EXPECT_EQ(d.cells[0].file, "a.png");
    EXPECT_EQ(d.cells[1].file, "b.png");
    ASSERT_EQ(d.cells[1].hotspots.size(), 1u);
    // The largest value a byte holds is kept as it is, not cut down to 0 or 1.
    EXPECT_EQ(d.cells[1].hotspots[0].infront, 255);
    ASSERT_TRUE(SpriteDescription_Parse(grid(", \"remap\": null"), "d.json", &d, &error)) << error;
    // The range 7..7 from the first parse must not outlive a null.
    EXPECT_FALSE(d.remap);
}

// Each text carries one fault for the reader to find, and the message must match in full, with the
// place of the fault: a line for malformed JSON, a cell and hot spot number for the rest where
// there is one.
TEST(SpriteDescription, RefusesEachFaultWithItsMessage) {
    const std::string kCell = R"({"frame": 0, "rotation": 0, "file": "a.png"})";
    const std::string kLastCell = R"({"frame": 0, "rotation": 1, "file": "b.png"})";
    std::string many_hotspots = "[";
    // The loop runs to the limit inclusive, which makes one hot spot too many: 257 where the
    // message allows 256.
    for (int h = 0; h <= SPRITE_DESCRIPTION_MAX_HOTSPOTS; ++h)
        many_hotspots += std::string(h ? "," : "") + R"({"x": 0, "y": 0, "infront": 0})";
    many_hotspots += "]";
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"{\"frames\": 1,\n\"rotations\": 1,\n oops}", "d.json:3: malformed JSON"},
        {"{\"frames\": \"a\nb\"}", "d.json:1: malformed JSON"},  // a raw line feed ends line 1 inside a string
        {"{\"frames\": 1,\n\n", "d.json:3: malformed JSON"},     // the text ends
        {"{\"frames\": 1e999999}", "d.json: malformed JSON (a number out of range)"},
        {"[1, 2]", "d.json: not a JSON object"},
        {R"({"rotations": 1, "width": 4, "height": 3, "cells": []})", "d.json: no \"frames\""},
        {R"({"frames": 1.5, "rotations": 1, "width": 4, "height": 3, "cells": []})",
         "d.json: \"frames\" is not an integer"},
        {R"({"frames": 1, "rotations": 1, "width": 16385, "height": 3, "cells": []})",
         "d.json: \"width\" is 16385, outside 1..16384"},
        {R"({"frames": 65536, "rotations": 2, "width": 4, "height": 3, "cells": []})", "d.json: more than 65536 cells"},
        {grid(", \"sheet\": \"\""), "d.json: \"sheet\" is not a file name"},
        {grid(", \"remap\": [32]"), "d.json: \"remap\" is not [first, last] or null"},
        {grid(", \"remap\": [41, 32]"), "d.json: \"remap\" is not a colour range in 0..255"},
        {grid(", \"remap\": [-1, 32]"), "d.json: \"remap\" is not a colour range in 0..255"},
        {grid(", \"remap\": [32, 256]"), "d.json: \"remap\" is not a colour range in 0..255"},
        {R"({"frames": 1, "rotations": 1, "width": 4, "height": 3})", "d.json: no \"cells\" list"},
        {grid("", "7, " + kLastCell), "d.json: cell 0: not an object"},
        {grid("", R"({"frame": 1, "rotation": 0, "file": "a.png"})"), "d.json: cell 0: \"frame\" is 1, outside 0..0"},
        {grid("", R"({"frame": 0, "rotation": 0})"), "d.json: cell 0: no \"file\" (and no \"sheet\")"},
        {grid("", R"({"frame": 0, "rotation": 0, "file": 3})"), "d.json: cell 0: \"file\" is not a file name"},
        {grid(", \"sheet\": \"s.png\"", R"({"frame": 0, "rotation": 0, "y": 0})"), "d.json: cell 0: no \"x\""},
        {grid("", kCell + ", " + kCell), "d.json: cell 1: frame 0 rotation 0 is given twice"},
        {grid("", kCell), "d.json: no cell for frame 0 rotation 1"},
        {grid("", R"({"frame": 0, "rotation": 0, "file": "a.png", "hotspots": {}})"),
         "d.json: cell 0: \"hotspots\" is not a list of at most 256 hot spots"},
        {grid("", R"({"frame": 0, "rotation": 0, "file": "a.png", "hotspots": )" + many_hotspots + "}"),
         "d.json: cell 0: \"hotspots\" is not a list of at most 256 hot spots"},
        {grid("", R"({"frame": 0, "rotation": 0, "file": "a.png", "hotspots": [[]]})"),
         "d.json: cell 0: hot spot 0: not an object"},
        {grid("", R"({"frame": 0, "rotation": 0, "file": "a.png", "hotspots": [{"x": 1, "y": 256, "infront": 0}]})"),
         "d.json: cell 0: hot spot 0: \"y\" is 256, outside 0..255"},
    };
    for (const Case& c : cases) {
        // The cases have no label, so the text itself names the failing one.
        SCOPED_TRACE(c.text);
        // Fresh for each case, so neither cells nor a message can carry over from the case before.
        SPRITE_DESCRIPTION d;
        std::string error;
        EXPECT_FALSE(SpriteDescription_Parse(c.text, "d.json", &d, &error));
        EXPECT_EQ(error, c.message);
    }
}

// The option's text is parsed into the same remap members that the JSON "remap" fills. Equal ends
// are a range of one colour.
TEST(SpriteDescription, RemapOptionTakesAnOrderedRangeOrNone) {
    SPRITE_DESCRIPTION d;
    ASSERT_TRUE(SpriteDescription_ParseRemap("9-9", &d));
    EXPECT_EQ(d.remap_first, 9);
    EXPECT_EQ(d.remap_last, 9);
    ASSERT_TRUE(SpriteDescription_ParseRemap("none", &d));
    // The range set above is switched off by "none", on the same description.
    EXPECT_FALSE(d.remap);
    // Refused are a descending range, a negative start, an end above 255, a missing end, trailing
    // text, an empty text and "None", since the word is matched by case.
    for (const char* text : {"41-32", "-1-5", "0-256", "32-", "32-41x", "", "None"})
        EXPECT_FALSE(SpriteDescription_ParseRemap(text, &d)) << text;
}

}  // namespace
