// FindPath between the far corners of square grids with 30 % random walls.
// Reports the time per search and the nodes the search expands per second.
#include <benchmark/benchmark.h>

#include <random>

#include "../path/astar_planner.h"
#include "quendar.h"

namespace {

RtArray<double> RandomGrid(int size) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    RtArray<double> grid;
    grid.Dimension(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) grid.At(x, y) = unit(random) < 0.3 ? 0.0 : 1.0 + (random() % 9);
    }
    // The corners and their neighbours stay open, so the search is not walled in at once.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            grid.At(i, j) = 1;
            grid.At(size - 1 - i, size - 1 - j) = 1;
        }
    }
    return grid;
}

// The nodes one search takes from the open list, counted by running it once.
int32_t ExpandedNodes(RtArray<double>& grid, float weight) {
    pathfinding::PlannerParameters p;
    p.goalX = grid.size1 - 1;
    p.goalY = grid.size2 - 1;
    p.diagonalCost = true;
    p.hashBits = 8;
    p.weight = weight;
    p.width = grid.size1;
    p.height = grid.size2;
    p.grid = grid.data;
    pathfinding::AStarPlanner planner;
    if (!planner.Setup(p)) return 0;
    planner.Reset();
    planner.Search();
    return planner.Result() != nullptr ? planner.ExpandedCount() : 0;
}

// Arguments: grid size, weight in hundredths.
void BM_FindPathCorners(benchmark::State& state) {
    int size = static_cast<int>(state.range(0));
    double weight = static_cast<double>(state.range(1)) / 100.0;
    RtArray<double> grid = RandomGrid(size);
    int32_t expanded = ExpandedNodes(grid, static_cast<float>(weight));
    if (expanded == 0) {
        state.SkipWithError("no path between the corners");
        return;
    }
    RtArray<double> path;
    int32_t length = 0;
    for (auto _ : state) {
        length = FindPath(grid, path, weight, 0, 0, size - 1, size - 1);
        benchmark::DoNotOptimize(length);
    }
    state.counters["path_cells"] = length;
    state.counters["expanded"] = expanded;
    state.counters["expanded_per_s"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_FindPathCorners)
    ->ArgsProduct({{256, 512}, {50, 0, 100}})
    ->ArgNames({"size", "weight_pct"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
