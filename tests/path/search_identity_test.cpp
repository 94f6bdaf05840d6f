// The planner finds open and closed cells through a per-cell index instead of scanning
// the open list and walking the closed set's chains. This compares it with the search
// written the plain way on many random grids: same path, same cost, and the same
// number of nodes taken, opened and closed, so the order of the search is the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "grid_text.h"
#include "path/astar_planner.h"

namespace {

using pathfinding::AStarPlanner;
using pathfinding::PlannerParameters;

// The defaults describe a search that never ran. A cost of -1 matches what the planner's PathCost
// reports when there is no result.
struct Outcome {
    bool finished = false;
    std::vector<Cell> path;
    float cost = -1.0f;
    int expanded = 0;
    int open = 0;
    int closed = 0;
};

// The search exactly as the rules state it, with no shortcuts: the open list is a
// vector (front first) scanned from the back for a cell, the closed set a map.
Outcome PlainSearch(const PlannerParameters& p) {
    const int width = p.width, height = p.height;
    // Each double is cast to float before the test for positive. So a tiny positive value such as
    // 1e-60 becomes 0.0f and is a wall, as it is in the planner.
    std::vector<float> cost(static_cast<size_t>(width) * height);
    float maximum = 0.0f;
    for (size_t i = 0; i < cost.size(); ++i) {
        float c = static_cast<float>(p.grid[i]);
        cost[i] = c > 0.0f ? c : -1.0f;
        if (c > maximum) maximum = c;
    }
    // Positive costs are scaled into the range (1, 2] by dividing by the largest value and adding
    // 1. When every cell is a wall the maximum stays 0 and nothing is scaled.
    if (maximum > 0.0f) {
        for (float& c : cost) {
            if (c > 0.0f) c = c / maximum + 1.0f;
        }
    }
    // A NaN weight becomes 0. std::min keeps the NaN because 1 < NaN is false, and std::max then
    // returns 0 because 0 < NaN is false.
    const float w = std::max(0.0f, std::min(p.weight, 1.0f));
    const float d = p.diagonalCost ? 1.4142137f : 1.0f;

    struct PlainNode {
        int parent, x, y;
        float f, g;
    };
    std::vector<PlainNode> nodes;
    std::vector<int> open;
    std::map<std::pair<int, int>, int> closed;
    // The binary search finds the first position whose f is no greater than the new f. Open
    // therefore runs from large f at the front to small f at the back. For example, inserting f 3
    // into [5, 3, 3] gives [5, 3(new), 3, 3], so among equal f the earliest inserted node is
    // popped first.
    auto insert = [&](int id) {
        size_t lo = 0, hi = open.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (nodes[open[mid]].f <= nodes[id].f) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        open.insert(open.begin() + static_cast<ptrdiff_t>(lo), id);
    };

    Outcome outcome;
    nodes.push_back({-1, p.startX, p.startY, 0.0f, 0.0f});
    open.push_back(0);
    // With diagonals off, only k = 1, 3, 4 and 6 survive, giving the neighbour order (0, -1), (1,
    // 0), (-1, 0), (0, 1).
    const int dx[8] = {-1, 0, 1, 1, -1, -1, 0, 1};
    const int dy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    for (;;) {
        if (open.empty()) break;
        int n = open.back();
        open.pop_back();
        ++outcome.expanded;
        int nx = nodes[n].x, ny = nodes[n].y;
        // The goal is tested when it is taken from the open list, not when it is generated. It is
        // added to closed so that the closed count matches the planner's.
        if (nx == p.goalX && ny == p.goalY) {
            closed[{nx, ny}] = n;
            outcome.cost = nodes[n].g;
            for (int id = n; id != -1; id = nodes[id].parent) {
                outcome.path.insert(outcome.path.begin(), {nodes[id].x, nodes[id].y});
            }
            break;
        }
        for (int k = 0; k < 8; ++k) {
            bool diagonal = dx[k] != 0 && dy[k] != 0;
            if (diagonal && !p.diagonalMoves) continue;
            int x = nx + dx[k], y = ny + dy[k];
            if (x < 0 || x >= width || y < 0 || y >= height) continue;
            float c = cost[static_cast<size_t>(x) + static_cast<size_t>(y) * width];
            if (c == -1.0f) continue;
            // Each step costs the scaled cost of the cell it enters, and a diagonal step
            // multiplies that by d.
            float g = diagonal ? c * d + nodes[n].g : c + nodes[n].g;
            float h = static_cast<float>(std::abs(p.goalX - x) + std::abs(p.goalY - y));
            // This equals w * h + (1 - w) * g. For example, with w = 0.5, h = 3 and g = 4, f is (3
            // - 4) * 0.5 + 4 = 3.5.
            float f = (h - g) * w + g;
            auto found = closed.find({x, y});
            if (found != closed.end()) {
                int m = found->second;
                // A closed cell is reopened only for a strictly smaller g. It then leaves closed
                // and re-enters open with the new parent.
                if (nodes[m].g <= g) continue;
                closed.erase(found);
                nodes[m].parent = n;
                nodes[m].g = g;
                nodes[m].f = f;
                insert(m);
                continue;
            }
            // A cell found in open or closed is updated in place and never added again, so each
            // cell has at most one node.
            int at = static_cast<int>(open.size()) - 1;
            while (at >= 0 && (nodes[open[at]].x != x || nodes[open[at]].y != y)) --at;
            if (at >= 0) {
                int m = open[at];
                if (nodes[m].g <= g) continue;
                // The node is taken out and inserted again because its place in the open list
                // depends on its new f.
                open.erase(open.begin() + at);
                nodes[m].parent = n;
                nodes[m].g = g;
                nodes[m].f = f;
                insert(m);
                continue;
            }
            nodes.push_back({n, x, y, f, g});
            insert(static_cast<int>(nodes.size()) - 1);
        }
        // The expanded node is closed only after all of its neighbours are handled.
        closed[{nx, ny}] = n;
    }
    // A search that empties the open list without reaching the goal still counts as finished, with
    // an empty path.
    outcome.finished = true;
    outcome.open = static_cast<int>(open.size());
    outcome.closed = static_cast<int>(closed.size());
    return outcome;
}

Outcome PlannerSearch(const PlannerParameters& p) {
    AStarPlanner planner;
    Outcome outcome;
    // When Setup refuses, finished stays false, which the comparison test treats as a failure.
    if (!planner.Setup(p)) return outcome;
    planner.Reset();
    outcome.finished = planner.Search();
    for (const pathfinding::Node* node = planner.Result(); node != nullptr; node = node->parent) {
        outcome.path.insert(outcome.path.begin(), {node->x, node->y});
    }
    outcome.cost = planner.PathCost();
    outcome.expanded = planner.ExpandedCount();
    outcome.open = planner.OpenCount();
    outcome.closed = planner.ClosedCount();
    return outcome;
}

// Grids of several kinds: few cost levels give many equal f, random costs few.
std::vector<double> RandomGrid(std::mt19937& random, int width, int height) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Up to 45 percent of cells are walls, written as 0 or -1 because both must block.
    double wallShare = unit(random) * 0.45;
    // Kind 0 is all ones, which gives many equal f. Kind 1 draws values from 1 to 3. Kind 2 draws
    // continuous values from 0.01 to 50.01, which makes ties rare.
    int kind = static_cast<int>(random() % 3);
    std::vector<double> grid(static_cast<size_t>(width) * height);
    for (double& value : grid) {
        if (unit(random) < wallShare) {
            value = random() % 2 == 0 ? 0.0 : -1.0;
        } else if (kind == 0) {
            value = 1.0;
        } else if (kind == 1) {
            value = static_cast<double>(1 + random() % 3);
        } else {
            value = 0.01 + unit(random) * 50.0;
        }
    }
    return grid;
}

TEST(SearchIdentity, PlannerMatchesThePlainSearchOnRandomGrids) {
    std::mt19937 random(20240611);
    const float weights[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    int withPath = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        // Every fiftieth trial uses a grid of up to 64 cells per side instead of 24.
        bool large = trial % 50 == 0;
        int width = 1 + static_cast<int>(random() % (large ? 64 : 24));
        int height = 1 + static_cast<int>(random() % (large ? 64 : 24));
        // A 1 x 1 grid has no start that differs from its goal, so it is skipped.
        if (width * height < 2) continue;
        std::vector<double> grid = RandomGrid(random, width, height);

        PlannerParameters p;
        do {
            p.startX = static_cast<int>(random() % width);
            p.startY = static_cast<int>(random() % height);
            p.goalX = static_cast<int>(random() % width);
            p.goalY = static_cast<int>(random() % height);
        } while (p.startX == p.goalX && p.startY == p.goalY);
        p.diagonalMoves = random() % 4 == 0;
        p.diagonalCost = random() % 2 == 0;
        p.hashBits = 8;
        p.weight = trial % 3 == 0 ? std::uniform_real_distribution<float>(0.0f, 1.0f)(random)
                                  : weights[random() % 5];
        p.width = width;
        p.height = height;
        p.grid = grid.data();

        Outcome plain = PlainSearch(p);
        Outcome planner = PlannerSearch(p);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << width << " x " << height
                                        << ", weight " << p.weight);
        ASSERT_TRUE(planner.finished);
        ASSERT_EQ(planner.path, plain.path);
        // The costs are compared exactly, since matching search orders add the same floats in the
        // same order.
        ASSERT_EQ(planner.cost, plain.cost);
        ASSERT_EQ(planner.expanded, plain.expanded);
        ASSERT_EQ(planner.open, plain.open);
        ASSERT_EQ(planner.closed, plain.closed);
        if (!plain.path.empty()) ++withPath;
    }
    // The grids must mostly have paths, or the comparison says little about routes.
    EXPECT_GT(withPath, 1500);
}

// The command goes through the same planner with its own fixed parameters.
TEST(SearchIdentity, FindPathWritesThePlainSearchPath) {
    std::mt19937 random(99);
    for (int trial = 0; trial < 300; ++trial) {
        int width = 2 + static_cast<int>(random() % 30);
        int height = 2 + static_cast<int>(random() % 30);
        std::vector<double> values = RandomGrid(random, width, height);
        RtArray<double> grid;
        grid.Dimension(width, height);
        // Cell (x, y) is copied from values[x + y * width], so FindPath and the plain search read
        // the same cells.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) grid.At(x, y) = values[x + y * width];
        }
        PlannerParameters p;
        p.startX = 0;
        p.startY = 0;
        p.goalX = width - 1;
        p.goalY = height - 1;
        // FindPath takes only the weight and the cells, so the plain search must be given the same
        // other settings the command uses. The weight is drawn from 0, 0.25, 0.5, 0.75 and 1.
        p.diagonalCost = true;
        p.weight = static_cast<float>(random() % 5) / 4.0f;
        p.width = width;
        p.height = height;
        p.grid = values.data();
        Outcome plain = PlainSearch(p);

        RtArray<double> path;
        int32_t n = FindPath(grid, path, p.weight, p.startX, p.startY, p.goalX, p.goalY);
        SCOPED_TRACE(trial);
        EXPECT_EQ(n, static_cast<int32_t>(plain.path.size()));
        EXPECT_EQ(CellsOf(path), plain.path);
    }
}

}  // namespace
