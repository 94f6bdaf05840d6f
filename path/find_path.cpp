/*
 * Runs one A* search over a grid of doubles and writes the path into path as rows of x and y,
 * start first. It returns 0 for a coordinate that no cell can have, a failed set-up or search, or
 * a missing path.
 */
#include "quendar/path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "astar_planner.h"

namespace {

// A coordinate truncated toward zero; false for one that no cell can have.
bool ToCell(double value, int32_t& cell) {
    double truncated = std::trunc(value);
    // The negated test rejects NaN as well as negatives. Truncation runs first, so 3.7 gives cell
    // 3, and -0.5 gives -0.0, which passes as cell 0, while -1.2 gives -1 and fails.
    if (!(truncated >= 0.0) || truncated > std::numeric_limits<int32_t>::max()) return false;
    cell = static_cast<int32_t>(truncated);
    return true;
}

}  // namespace

int32_t FindPath(const RtArray<double>& grid, RtArray<double>& path, double weight, double startX,
                 double startY, double goalX, double goalY) {
    pathfinding::PlannerParameters parameters;
    if (!ToCell(startX, parameters.startX) || !ToCell(startY, parameters.startY) ||
        !ToCell(goalX, parameters.goalX) || !ToCell(goalY, parameters.goalY)) {
        return 0;
    }
    parameters.diagonalCost = true;
    parameters.diagonalMoves = false;
    parameters.nodePoolSize = 0;
    parameters.openListSize = 0;
    parameters.hashBits = 8;
    parameters.weight = static_cast<float>(std::max(0.0, std::min(weight, 1.0)));
    parameters.width = grid.size1;
    parameters.height = grid.size2;
    parameters.grid = grid.data;

    pathfinding::AStarPlanner planner;
    // Setup refuses cells outside the grid, a start equal to the goal, and grids above the int32
    // cell count; path is left untouched then.
    if (!planner.Setup(parameters)) return 0;
    planner.Reset();
    if (!planner.Search()) return 0;

    int32_t length = planner.PathLength();
    if (length == 0) {
        path.Redimension(0);
        return 0;
    }
    path.Redimension(length, 2);
    // The parent chain runs goal to start, so rows fill from the back: with length 3 the goal
    // lands in row 2 and the start in row 0.
    int32_t i = length - 1;
    for (const pathfinding::Node* node = planner.Result(); node != nullptr; node = node->parent, --i) {
        path.At(i, 0) = node->x;
        path.At(i, 1) = node->y;
    }
    return path.Size(0);
}
