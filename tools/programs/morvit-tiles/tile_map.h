// SPDX-License-Identifier: Zlib
// The text grids of morvit-tiles compose: the map, a grid of tile codes
// given as numbers or by names, and the grid of corner light pairs of
// --light. Words are separated by blanks, "#" starts a comment to the end of
// the line, blank lines are skipped, and every row has the same length.
//
// A tile code (see lib/tile) holds four corner values (bits 0-2, 3-5, 6-8
// and 9-11), a mask variation (bits 12-13) and a terrain set (bits 14-16). A
// map cell is a code in decimal or 0x hexadecimal, or names that the map's
// legend lines give, anywhere before their first use:
//   terrain NAME SET VALUE    the texture of VALUE (0..7) in SET (0..7)
//   mask NAME VARIATION       the mask variation 0..3
// A name is a letter, then letters, digits or "_" ("terrain" and "mask" are
// not names). A cell by names is the corners' terrain names in corner order
// (0 top-left, then clockwise: top-right, bottom-right, bottom-left) joined
// by ".", or run together when each is one letter, or one name for all four
// corners; a word that is a terrain name is that name. "/MASK" after it gives
// the mask variation (0 without). The four corners are of one set.
#pragma once

#include <array>
#include <string>
#include <vector>

inline constexpr size_t TILE_MAP_MAX_TILES = 512;  // a side
inline constexpr int TILE_MAP_CODES = 1 << 17;

using TILE_MAP_LIGHT_PAIR = std::array<unsigned char, 2>;  // (p, q) as Tile_Light24 takes them
template <typename Cell>
using TILE_MAP_GRID = std::vector<std::vector<Cell>>;

// The rows of tile codes of a map text (read from name); false with
// "NAME:LINE: reason" (or "NAME: reason") in error.
bool TileMap_ReadCodes(const std::string& text, const std::string& name, TILE_MAP_GRID<int>* rows, std::string* error);

// The rows of light pairs P,Q (0..127 each) of a light text, at most one more
// a side than a map; false with "NAME:LINE: reason" in error.
bool TileMap_ReadLight(const std::string& text, const std::string& name, TILE_MAP_GRID<TILE_MAP_LIGHT_PAIR>* rows,
                       std::string* error);
