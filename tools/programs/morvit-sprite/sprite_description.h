// SPDX-License-Identifier: Zlib
// The JSON description of a sprite that `morvit-sprite build` encodes and
// `morvit-sprite export` writes beside its pictures:
//
//   {"frames": 8, "rotations": 8, "width": 48, "height": 72,
//    "sheet": "sheet.png",          (or a "file" in every cell)
//    "remap": [32, 41],             (colours stored as remapped runs; null: none)
//    "cells": [{"frame": 0, "rotation": 0, "x": 0, "y": 0, "file": "f00_r00.png",
//               "hotspots": [{"x": 26, "y": 1, "infront": 1}]}, ...]}
//
// Every cell of the frames x rotations grid appears once. With "sheet" a
// cell is the width x height rectangle at (x, y) of the sheet; otherwise it
// is the whole of its file. File names are relative to the JSON file's
// folder. Hot-spot positions are relative to the cell's top-left pixel.
// Other members (the export's "gap", "transparent", a cell's "width") are
// allowed and not read.
#pragma once

#include <string>
#include <vector>

inline constexpr int SPRITE_DESCRIPTION_MAX_CELLS = 65536;
inline constexpr int SPRITE_DESCRIPTION_MAX_SIDE = 16384;
inline constexpr int SPRITE_DESCRIPTION_MAX_HOTSPOTS = 256;
inline constexpr int SPRITE_DESCRIPTION_DEFAULT_REMAP_FIRST = 32;  // the viewer's bank colours
inline constexpr int SPRITE_DESCRIPTION_DEFAULT_REMAP_LAST = 41;

struct SPRITE_DESCRIPTION_HOTSPOT {
    int x = 0, y = 0, infront = 0;  // bytes in the file: 0..255 each
};

struct SPRITE_DESCRIPTION_CELL {
    int frame = 0, rotation = 0;
    int x = 0, y = 0;  // in the sheet
    // A trimmed cell: the width x height rectangle at (x, y) of the sheet
    // lies at (left, top) of the cell, and the rest is transparent. Width 0:
    // the whole cell.
    int width = 0, height = 0, left = 0, top = 0;
    std::string file;  // without a sheet
    std::vector<SPRITE_DESCRIPTION_HOTSPOT> hotspots;
};

struct SPRITE_DESCRIPTION {
    int frames = 0, rotations = 0, width = 0, height = 0;
    std::string sheet;  // empty: every cell names its file
    bool remap = true;  // remapped runs for colours remap_first..remap_last
    int remap_first = SPRITE_DESCRIPTION_DEFAULT_REMAP_FIRST, remap_last = SPRITE_DESCRIPTION_DEFAULT_REMAP_LAST;
    std::vector<SPRITE_DESCRIPTION_CELL> cells;  // frame-major: frame * rotations + rotation
};

// Parses and checks the description in text (read from name). False with
// "NAME: reason" (or "NAME:LINE: ..." for malformed JSON) in error.
bool SpriteDescription_Parse(const std::string& text, const std::string& name, SPRITE_DESCRIPTION* description,
                             std::string* error);

// Rotations of a sheet's data: one a frame tag (one in all without tags).
inline constexpr int SPRITE_DESCRIPTION_ROTATIONS_FROM_TAGS = 0;

// True when text is a JSON object whose "frames" is an object or a list: the
// data another tool writes beside a sheet, not our own description.
bool SpriteDescription_IsSheetData(const std::string& text);

// Parses and checks the sheet data in text (read from name): the json-hash
// and json-array forms, "frames" an object of named frames or a list. Each
// frame has its rectangle in the sheet ("frame": x, y, w, h), where that lies
// in the cell when trimmed ("spriteSourceSize", "sourceSize": the cell's
// size, the same for every frame) and "rotated", which must be false;
// "meta" names the sheet ("image"). Cells: with rotations R (1 or more) the
// frames frame-major; with SPRITE_DESCRIPTION_ROTATIONS_FROM_TAGS one rotation
// for each of meta's "frameTags" (from..to, all of one length), or one
// rotation of every frame without tags. Each slice of meta's "slices" with a
// "pivot" is a hot spot: in each cell the pivot of its key for that frame (or
// the last key before it), relative to the key's "bounds", "infront" of the
// key (0 when absent); (0, 0, 0) where no key applies. meta's "remap" as in
// our own description. False with "NAME: reason" in error; warning names the
// frames no tag holds (left out), and is empty otherwise.
bool SpriteDescription_ParseSheetData(const std::string& text, const std::string& name, int rotations,
                                      SPRITE_DESCRIPTION* description, std::string* warning, std::string* error);

// "LO-HI" (0 <= LO <= HI <= 255) or "none"; false for anything else.
bool SpriteDescription_ParseRemap(const std::string& text, SPRITE_DESCRIPTION* description);
