// The sprite-throughput scene shared by the engine's benchmark and the comparison
// programs for other 2D libraries: many 32 x 32 sprites (a disc with transparent
// corners) moving and bouncing over a 640 x 480 window, frames not paced.
//
// Each program supplies one function that draws and presents a frame of the given
// sprites; this header times it. Reported counters:
//   sprites_per_second   sprites drawn per second of wall time at a fixed count
//   frames_per_second    frames presented per second at that count
//   max_sprites_at_60fps the largest count whose mean frame time stays within 1000/60 ms
//   sprites_at_60fps     the count whose frame takes 1000/60 ms, fitted from the mean
//                        frame times at two counts (frame time grows linearly with it)
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace sprite_scene {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSpriteSize = 32;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

struct MovingSprite {
    float x, y, dx, dy;
};

// RGBA bytes of the 32 x 32 disc: opaque inside radius 15, transparent outside.
inline std::vector<uint8_t> DiscPixels() {
    std::vector<uint8_t> pixels(kSpriteSize * kSpriteSize * 4, 0);
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x) {
            float cx = x - 15.5f, cy = y - 15.5f;
            if (cx * cx + cy * cy > 15.5f * 15.5f) continue;
            uint8_t* p = &pixels[(y * kSpriteSize + x) * 4];
            p[0] = static_cast<uint8_t>(80 + x * 5);
            p[1] = static_cast<uint8_t>(80 + y * 5);
            p[2] = 200;
            p[3] = 255;
        }
    return pixels;
}

class Scene {
public:
    explicit Scene(int count) { Resize(count); }

    void Resize(int count) {
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        sprites_.resize(count);
        for (MovingSprite& s : sprites_) {
            s.x = next() * (kWidth - kSpriteSize);
            s.y = next() * (kHeight - kSpriteSize);
            s.dx = (next() - 0.5f) * 8.0f;
            s.dy = (next() - 0.5f) * 8.0f;
        }
    }

    // Moves every sprite one step, bouncing off the window's edges.
    const std::vector<MovingSprite>& Step() {
        for (MovingSprite& s : sprites_) {
            s.x += s.dx;
            s.y += s.dy;
            if (s.x < 0 || s.x > kWidth - kSpriteSize) s.dx = -s.dx;
            if (s.y < 0 || s.y > kHeight - kSpriteSize) s.dy = -s.dy;
        }
        return sprites_;
    }

private:
    std::vector<MovingSprite> sprites_;
};

using DrawFrame = std::function<void(const std::vector<MovingSprite>&)>;

// Mean wall time of a frame with count sprites, in milliseconds.
inline double MeanFrameMs(const DrawFrame& drawFrame, int count, int frames) {
    Scene scene(count);
    for (int i = 0; i < 3; ++i) drawFrame(scene.Step());
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) drawFrame(scene.Step());
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / frames;
}

// Throughput at the benchmark's argument (the sprite count), one frame per iteration.
inline void RunThroughput(benchmark::State& state, const DrawFrame& drawFrame) {
    const int count = static_cast<int>(state.range(0));
    Scene scene(count);
    for (int i = 0; i < 3; ++i) drawFrame(scene.Step());
    for (auto _ : state) drawFrame(scene.Step());
    state.counters["sprites_per_second"] =
        benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The largest count that holds 60 frames per second: doubling from 250 until a frame
// takes too long, then halving the gap down to 2 % of the count.
inline void RunMaxAt60(benchmark::State& state, const DrawFrame& drawFrame) {
    constexpr int kFrames = 30;
    int best = 0;
    for (auto _ : state) {
        int good = 0, bad = 0;
        for (int count = 250; count <= 256000; count *= 2) {
            if (MeanFrameMs(drawFrame, count, kFrames) <= kFrameBudgetMs) {
                good = count;
            } else {
                bad = count;
                break;
            }
        }
        if (bad == 0) bad = good * 2;
        while (bad - good > good / 50 + 1) {
            int middle = (good + bad) / 2;
            (MeanFrameMs(drawFrame, middle, kFrames) <= kFrameBudgetMs ? good : bad) = middle;
        }
        best = good;
    }
    state.counters["max_sprites_at_60fps"] = best;
    if (best > 0) state.counters["frame_ms_at_max"] = MeanFrameMs(drawFrame, best, kFrames);
}

// The sprites a 60 fps frame holds, from a straight line through the mean frame times
// at 1,000 and 4,000 sprites: quicker than the search of RunMaxAt60, so that several
// libraries can be measured in alternation within the same minutes.
inline void RunFitAt60(benchmark::State& state, const DrawFrame& drawFrame) {
    constexpr int kLow = 1000, kHigh = 4000, kFrames = 90;
    double low = 0, high = 0;
    for (auto _ : state) {
        low = MeanFrameMs(drawFrame, kLow, kFrames);
        high = MeanFrameMs(drawFrame, kHigh, kFrames);
    }
    const double perSprite = (high - low) / (kHigh - kLow);
    state.counters["ms_at_1000"] = low;
    state.counters["ms_at_4000"] = high;
    state.counters["sprites_at_60fps"] = perSprite > 0 ? kLow + (kFrameBudgetMs - low) / perSprite : 0;
}

}  // namespace sprite_scene
