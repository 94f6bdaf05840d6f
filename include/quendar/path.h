// Path finding on a grid of cell costs.
#pragma once

#include <cstdint>

#include "quendar/rt_array.h"

// Finds a cheap path from (startX, startY) to (goalX, goalY) over grid, a
// [width][height] array of cell costs (a value <= 0 is a wall), moving only
// horizontally and vertically. weight (clamped to 0 ... 1) trades the cost so far
// (0) against the distance to the goal (1). path becomes [n][2], start first, with x
// in [i][0] and y in [i][1]; n is returned. No path: path becomes empty and 0 is
// returned. A start or goal outside the grid, or start equal to goal: 0, path untouched.
int32_t FindPath(const RtArray<double>& grid, RtArray<double>& path, double weight, double startX,
                 double startY, double goalX, double goalY);
