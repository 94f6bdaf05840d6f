// Grids for path tests, drawn as text: one string per row, '#' a wall (0), '.' a cell
// of value 1, a digit a cell of that value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "quendar.h"

using Cell = std::pair<int, int>;

inline RtArray<double> GridFromText(const std::vector<std::string>& rows) {
    RtArray<double> grid;
    int height = static_cast<int>(rows.size());
    int width = static_cast<int>(rows[0].size());
    grid.Dimension(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            char c = rows[y][x];
            grid.At(x, y) = c == '#' ? 0.0 : c == '.' ? 1.0 : c - '0';
        }
    }
    return grid;
}

// The cells of an [n][2] path array, in order.
inline std::vector<Cell> CellsOf(RtArray<double>& path) {
    std::vector<Cell> cells;
    for (int i = 0; i < path.size1; ++i) {
        cells.emplace_back(static_cast<int>(path.At(i, 0)), static_cast<int>(path.At(i, 1)));
    }
    return cells;
}
