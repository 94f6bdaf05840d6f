// CollisionRay3D against a mesh of 10,000 triangles (a rolling terrain of 100 x 50
// quads), placed by the transform stack. Reports rays per second for rays that reach
// the mesh's bounding sphere, where every triangle is tested, and for rays that pass it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "gfx3d/ruduviro3d.h"
#include "quendar.h"

namespace {

constexpr int32_t kTerrain = 0;
constexpr int kColumns = 100, kRows = 50;

double Height(int column, int row) { return std::sin(column * 0.3) * std::cos(row * 0.2); }

// The scene object without a display: building and ray tests need no OpenGL.
void MakeTerrain() {
    CreateScene3D(nullptr);
    StartObject3D(kTerrain);
    AddVertex3D(0, 0, 0, 0, 0, -1);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
            for (const auto& corner : corners) {
                const int x = column + corner[0], z = row + corner[1];
                AddVertex3D(x, Height(x, z), z, 0, 0, 0xFFFFFF);
            }
        }
    EndObject3D();
    Movement3D(-50, -1, -25);
}

void BM_RayAgainstTerrain(benchmark::State& state) {
    const bool passing = state.range(0) != 0;
    MakeTerrain();
    if (NumFaces3D(kTerrain) != kColumns * kRows * 2) {
        state.SkipWithError("the terrain was not built");
        DestroyScene3D();
        return;
    }
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> across(-45, 45), along(-20, 20);
    int64_t hits = 0;
    for (auto _ : state) {
        // Straight down onto the terrain, or level far above it.
        const double x = across(random), z = along(random);
        const double distance = passing ? CollisionRay3D(kTerrain, 0, x, 200, z, 1, 0, 0.2)
                                        : CollisionRay3D(kTerrain, 0, x, 10, z, 0, -1, 0);
        hits += distance != 0;
        benchmark::DoNotOptimize(distance);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    DestroyScene3D();
}
BENCHMARK(BM_RayAgainstTerrain)->Arg(0)->ArgName("passing");
BENCHMARK(BM_RayAgainstTerrain)->Arg(1)->ArgName("passing");

}  // namespace
