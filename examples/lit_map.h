// SPDX-License-Identifier: Zlib
// A ground of demo tiles lit by one light, shared by lit_tiles and walker.
#pragma once

#include "lib/graph/graph.h"

// Covers the bitmap with 24 x 24 tiles of rolling terrain from the loaded
// tile set (Tile_Init), lit by a light at pixel (light_x, light_y): bright
// near it, fading into the dark. Needs the palettestuff tables loaded.
void draw_lit_map(BITMAP* bitmap, int light_x, int light_y);
