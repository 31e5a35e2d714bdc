// SPDX-License-Identifier: Zlib
// The dirty grid: one byte per 16 x 16 pixel cell, painted with the fill loop.
#include "lib/blit/blit.h"
#include "lib/debug/debug.h"
#include "lib/graph/graph.h"

#include <cstdlib>

// Keeps a byte map of the cells that drawing has touched. Init sizes the map and finds its memory,
// Mark turns a pixel rectangle into a block of cells and fills it, and Done releases only what
// Init allocated. Init must have succeeded before Mark, which writes through data.
int DirtyGrid_Init(DIRTY_GRID* grid, int x_size, int y_size, unsigned char* data) {
    DEBUG_ASSERT(x_size % GRAPH_DIRTY_GRID_X_CELL_SIZE == 0);
    DEBUG_ASSERT(y_size % GRAPH_DIRTY_GRID_Y_CELL_SIZE == 0);
    grid->x_grid_size = x_size / GRAPH_DIRTY_GRID_X_CELL_SIZE;
    grid->y_grid_size = y_size / GRAPH_DIRTY_GRID_Y_CELL_SIZE;
    const bool sizes_valid = grid->x_grid_size >= 0 && grid->y_grid_size >= 0;
    // A negative size counts as no cells, since its cast to size_t would give a huge number.
    const size_t cells =
        sizes_valid ? static_cast<size_t>(grid->x_grid_size) * static_cast<size_t>(grid->y_grid_size) : 0;
    if (data) {
        grid->data = data;
        grid->external = 1;
    } else {
        // malloc(0) may return null, which would read as failure, so an empty grid still asks for
        // one byte.
        grid->data = sizes_valid ? static_cast<unsigned char*>(std::malloc(cells ? cells : 1)) : nullptr;
        grid->external = 0;
    }
    if (!grid->data) return 0;
    if (cells > 0) Blit_Fill(grid->data, 0, grid->x_grid_size, grid->y_grid_size, GRAPH_DIRTY);
    return 1;
}

void DirtyGrid_Done(DIRTY_GRID* grid) {
    DEBUG_ASSERT(grid);
    if (grid->data && !grid->external) {
        std::free(grid->data);
        grid->data = nullptr;
    }
}

void DirtyGrid_Mark(DIRTY_GRID* grid, int x, int y, int x_size, int y_size, int value) {
    DEBUG_ASSERT(grid);
    DEBUG_ASSERT(grid->data);
    DEBUG_ASSERT(x >= 0);
    DEBUG_ASSERT(y >= 0);
    DEBUG_ASSERT(((x + x_size - 1) / GRAPH_DIRTY_GRID_X_CELL_SIZE) < grid->x_grid_size);
    DEBUG_ASSERT(((y + y_size - 1) / GRAPH_DIRTY_GRID_Y_CELL_SIZE) < grid->y_grid_size);
    if (x_size <= 0 || y_size <= 0)  // an empty rectangle touches no cell
        return;
    const int first_column = x / GRAPH_DIRTY_GRID_X_CELL_SIZE;
    // The last pixel decides: x 10 with x_size 10 ends at pixel 19, giving columns 0 to 1.
    const int last_column = (x + x_size - 1) / GRAPH_DIRTY_GRID_X_CELL_SIZE;
    const int first_row = y / GRAPH_DIRTY_GRID_Y_CELL_SIZE;
    const int last_row = (y + y_size - 1) / GRAPH_DIRTY_GRID_Y_CELL_SIZE;
    const int columns = last_column - first_column + 1;
    // The second argument is the gap from one row's end to the next row's start: 40 cells per row
    // less 2 columns skips 38.
    Blit_Fill(grid->data + first_column + first_row * grid->x_grid_size, grid->x_grid_size - columns, columns,
              last_row - first_row + 1, value);
}
