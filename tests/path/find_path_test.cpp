#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "grid_text.h"
#include "quendar.h"

namespace {

// A path array that already holds something, to see whether a call left it alone.
RtArray<double> MarkedPath() {
    RtArray<double> path;
    path.Dimension(3, 2);
    for (int i = 0; i < 3; ++i) {
        path.At(i, 0) = 100 + i;
        path.At(i, 1) = 200 + i;
    }
    return path;
}

void ExpectMarked(RtArray<double>& path) {
    ASSERT_EQ(path.size1, 3);
    ASSERT_EQ(path.size2, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(path.At(i, 0), 100 + i);
        EXPECT_EQ(path.At(i, 1), 200 + i);
    }
}

struct RouteCase {
    const char* name;
    std::vector<std::string> rows;
    double weight;
    Cell start;
    Cell goal;
    std::vector<Cell> expected;
};

// Worked out by hand from the search rules: neighbours up, right, left, down; a node
// goes in front of every open node with an equal or smaller f and the smallest f is
// taken from the back, so among equal f the node inserted first is taken first.
TEST(FindPath, FollowsTheSearchOrderExactly) {
    const RouteCase cases[] = {
        {"open square, equal-cost routes, weight 0",
         {"...", "...", "..."}, 0.0, {0, 0}, {2, 2},
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
        {"around a block, over or under tie, weight 0.5",
         {"...", ".#.", "..."}, 0.5, {0, 1}, {2, 1},
         {{0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}}},
        {"two corridors of equal length",
         {"....", ".##.", "...."}, 0.5, {0, 0}, {3, 2},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}}},
        {"left and right round a wall: right was inserted first",
         {"..S..", ".###.", "..G.."}, 0.5, {2, 0}, {2, 2},
         {{2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {3, 2}, {2, 2}}},
        {"maze with a dead end",
         {"...#.", "##.#.", ".....", ".###."}, 0.5, {0, 0}, {4, 0},
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 2}, {4, 2}, {4, 1}, {4, 0}}},
        {"around a corner, never across it",
         {"..", "#."}, 0.5, {0, 0}, {1, 1},
         {{0, 0}, {1, 0}, {1, 1}}},
        {"L-shaped corridor",
         {"...", "##.", "##."}, 0.5, {0, 0}, {2, 2},
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
        {"neighbours: start then goal",
         {"...", "..."}, 0.5, {1, 1}, {1, 0},
         {{1, 1}, {1, 0}}},
        {"a blocked start cell is left, its value never counts",
         {"#.."}, 0.5, {0, 0}, {2, 0},
         {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        RtArray<double> grid = GridFromText(c.rows);
        RtArray<double> path;
        int32_t n = FindPath(grid, path, c.weight, c.start.first, c.start.second, c.goal.first,
                             c.goal.second);
        EXPECT_EQ(n, static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(path.dims, 2);
        EXPECT_EQ(path.size2, 2);
        EXPECT_EQ(CellsOf(path), c.expected);
    }
}

// (1, 0) is expensive, (0, 1) cheap; both routes to (1, 1) take two steps. Only the
// cost so far sees the difference, only the distance to the goal ignores it.
TEST(FindPath, WeightTradesCostAgainstDistance) {
    const std::vector<Cell> cheap = {{0, 0}, {0, 1}, {1, 1}};
    const std::vector<Cell> greedy = {{0, 0}, {1, 0}, {1, 1}};
    const struct {
        double weight;
        const std::vector<Cell>& expected;
    } cases[] = {
        {0.0, cheap},
        {0.5, cheap},
        {1.0, greedy},
        {1.5, greedy},  // clamped to 1
        {-0.5, cheap},  // clamped to 0
        {std::numeric_limits<double>::quiet_NaN(), cheap},
    };
    RtArray<double> grid = GridFromText({"19", "11"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        RtArray<double> path;
        EXPECT_EQ(FindPath(grid, path, c.weight, 0, 0, 1, 1), 3);
        EXPECT_EQ(CellsOf(path), c.expected);
    }
}

TEST(FindPath, NoPathEmptiesThePathArray) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
    } cases[] = {
        {"goal cell is a wall", {"...", "..#"}},
        {"goal walled in", {"..#.", "..#."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RtArray<double> grid = GridFromText(c.rows);
        int goalX = grid.size1 - 1;
        RtArray<double> path = MarkedPath();
        EXPECT_EQ(FindPath(grid, path, 0.5, 0, 0, goalX, 1), 0);
        EXPECT_EQ(path.size1, 0);
        EXPECT_EQ(path.dims, 0);
    }

    // A negative value is a wall as much as 0 is.
    RtArray<double> grid = GridFromText({"..", ".."});
    grid.At(1, 1) = -5;
    RtArray<double> path = MarkedPath();
    EXPECT_EQ(FindPath(grid, path, 0.5, 0, 0, 1, 1), 0);
    EXPECT_EQ(path.size1, 0);
}

TEST(FindPath, InvalidCellsLeaveThePathArrayAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double startX, startY, goalX, goalY;
    } cases[] = {
        {"start equals goal", 1, 1, 1, 1},
        {"start x left of the grid", -1, 0, 2, 2},
        {"start y below the grid", 0, 3, 2, 2},
        {"goal x right of the grid", 0, 0, 3, 2},
        {"goal y above the grid", 0, 0, 2, -1},
        {"coordinate beyond any integer", 0, 0, 1e12, 0},
        {"coordinate not a number", 0, nan, 2, 2},
    };
    RtArray<double> grid = GridFromText({"...", "...", "..."});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RtArray<double> path = MarkedPath();
        EXPECT_EQ(FindPath(grid, path, 0.5, c.startX, c.startY, c.goalX, c.goalY), 0);
        ExpectMarked(path);
    }

    // A one-dimensional array has no second dimension, so no row is inside it.
    RtArray<double> line;
    line.Dimension(5);
    for (int x = 0; x < 5; ++x) line.At(x) = 1;
    RtArray<double> path = MarkedPath();
    EXPECT_EQ(FindPath(line, path, 0.5, 0, 0, 4, 0), 0);
    ExpectMarked(path);
}

TEST(FindPath, CoordinatesAreTruncatedTowardZero) {
    RtArray<double> grid = GridFromText({"...", "..."});
    RtArray<double> path;
    EXPECT_EQ(FindPath(grid, path, 0.5, 0.9, -0.5, 2.99, 1.5), 4);
    EXPECT_EQ(CellsOf(path), (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
}

// Values that are not finite costs would make every other cost 1 and their own NaN;
// NaN costs let two cells reopen each other and link as each other's parent forever.
TEST(FindPath, NonFiniteValuesAreWalls) {
    const double values[] = {std::numeric_limits<double>::infinity(), 1e300,
                             std::numeric_limits<double>::quiet_NaN()};
    for (double value : values) {
        SCOPED_TRACE(value);
        RtArray<double> row = GridFromText({"..."});
        row.At(1, 0) = value;
        RtArray<double> path = MarkedPath();
        EXPECT_EQ(FindPath(row, path, 0.5, 0, 0, 2, 0), 0);
        EXPECT_EQ(path.size1, 0);

        RtArray<double> grid = GridFromText({"...", "..."});
        grid.At(1, 0) = value;
        EXPECT_EQ(FindPath(grid, path, 0.0, 0, 0, 2, 0), 5);
        EXPECT_EQ(CellsOf(path), (std::vector<Cell>{{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}}));
    }
}

// The command reads the grid before it writes the path, so one array may be both.
TEST(FindPath, GridAndPathMayBeTheSameArray) {
    RtArray<double> grid = GridFromText({"....", "...."});
    EXPECT_EQ(FindPath(grid, grid, 0.5, 0, 0, 3, 0), 4);
    EXPECT_EQ(CellsOf(grid), (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST(FindPath, FindsLongPathsOnLargeGrids) {
    // A serpentine: walls with a gap at alternating ends every other row.
    const int width = 200, height = 101;
    RtArray<double> grid;
    grid.Dimension(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool wall = y % 2 == 1 && x != ((y / 2) % 2 == 0 ? width - 1 : 0);
            grid.At(x, y) = wall ? 0 : 1;
        }
    }
    RtArray<double> path;
    int32_t n = FindPath(grid, path, 0.5, 0, 0, width - 1, height - 1);
    // 51 full rows of 200 cells, joined by the 50 gap cells.
    EXPECT_EQ(n, 51 * width + 50);
    ASSERT_EQ(path.size1, n);
    for (int i = 1; i < n; ++i) {
        int step = std::abs(static_cast<int>(path.At(i, 0) - path.At(i - 1, 0))) +
                   std::abs(static_cast<int>(path.At(i, 1) - path.At(i - 1, 1)));
        ASSERT_EQ(step, 1) << "at " << i;
    }
}

}  // namespace
