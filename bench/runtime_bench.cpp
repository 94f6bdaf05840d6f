// String append and checked element access beside their standard library equivalents.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "quendar.h"

// Each iteration starts from an empty string and appends three bytes range(0) times.
static void StringAppend_RtString(benchmark::State& state) {
    for (auto _ : state) {
        RtString s;
        for (int64_t i = 0; i < state.range(0); ++i) s += "abc";
        benchmark::DoNotOptimize(s.data);
    }
    // Counts appends, so the report reads as appends per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringAppend_RtString)->Arg(100)->Arg(10000);

static void StringAppend_StdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        for (int64_t i = 0; i < state.range(0); ++i) s += "abc";
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringAppend_StdString)->Arg(100)->Arg(10000);

// The language's `a = a + "abc"`: a new string each time, then assignment.
static void StringConcatAssign_RtString(benchmark::State& state) {
    for (auto _ : state) {
        RtString s;
        // Each step builds a new string from the whole current one and assigns it, so the copying
        // grows with the square of the count; 2000 steps copy about 6 million bytes.
        for (int64_t i = 0; i < state.range(0); ++i) s = s + "abc";
        benchmark::DoNotOptimize(s.data);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringConcatAssign_RtString)->Arg(100)->Arg(2000);

static void ElementAccess_RtArray(benchmark::State& state) {
    const int32_t w = 256, h = 256;
    RtArray<int32_t> grid;
    grid.Dimension(w, h);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) sum += grid.At(x, y) += 1;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(ElementAccess_RtArray);

static void ElementAccess_StdVectorAt(benchmark::State& state) {
    const int32_t w = 256, h = 256;
    std::vector<int32_t> grid(static_cast<size_t>(w) * h);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) sum += grid.at(static_cast<size_t>(x) + static_cast<size_t>(w) * y) += 1;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(ElementAccess_StdVectorAt);

static void ElementAccess_StdVectorUnchecked(benchmark::State& state) {
    const int32_t w = 256, h = 256;
    std::vector<int32_t> grid(static_cast<size_t>(w) * h);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) sum += grid[static_cast<size_t>(x) + static_cast<size_t>(w) * y] += 1;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(ElementAccess_StdVectorUnchecked);
