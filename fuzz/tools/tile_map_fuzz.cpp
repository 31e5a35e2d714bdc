// SPDX-License-Identifier: Zlib
// The map and light text readers of morvit-tiles compose on any text: grids
// within 512 tiles (513 corners) a side, rows of one length, codes of 17
// bits, and a reason naming the input whenever they refuse it. The first
// byte picks the reader.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/programs/morvit-tiles/tile_map.h"

namespace {

template <typename Cell>
void check(const TILE_MAP_GRID<Cell>& rows, size_t max_side, bool read, const std::string& error) {
    if (!read) {
        if (error.rfind("input", 0) != 0) std::abort();
        return;
    }
    if (rows.empty() || rows.size() > max_side) std::abort();
    for (const auto& row : rows)
        if (row.size() != rows[0].size() || row.size() > max_side) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    if (data[0] % 2 == 0) {
        TILE_MAP_GRID<int> rows;
        const bool read = TileMap_ReadCodes(text, "input", &rows, &error);
        check(rows, TILE_MAP_MAX_TILES, read, error);
        for (const auto& row : rows)
            for (const int code : row)
                if (code < 0 || code >= TILE_MAP_CODES) std::abort();
    } else {
        TILE_MAP_GRID<TILE_MAP_LIGHT_PAIR> rows;
        const bool read = TileMap_ReadLight(text, "input", &rows, &error);
        check(rows, TILE_MAP_MAX_TILES + 1, read, error);
    }
    return 0;
}
