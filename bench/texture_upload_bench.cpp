// The texel work of loading a sprite: the edge colour fill over a whole power-of-two
// texture, for a 640 x 480 opaque picture in its 1024 x 512 texture (a background at
// start-up) and for the 32 x 32 disc of the sprite scene. No display needed.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sprite_scene.h"
#include "gfx2d/sprite_store.h"

namespace {

void Run(benchmark::State& state, int width, int height, int textureWidth, int textureHeight, bool disc) {
    std::vector<uint8_t> source(static_cast<size_t>(textureWidth) * textureHeight * 4, 0);
    const std::vector<uint8_t> discPixels = sprite_scene::DiscPixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* texel = &source[(static_cast<size_t>(y) * textureWidth + x) * 4];
            if (disc) {
                for (int c = 0; c < 4; ++c) texel[c] = discPixels[(y * width + x) * 4 + c];
            } else {
                texel[0] = static_cast<uint8_t>(x);
                texel[1] = static_cast<uint8_t>(y);
                texel[2] = 128;
                texel[3] = 255;
            }
        }
    std::vector<uint8_t> texels;
    for (auto _ : state) {
        texels = source;
        FillEdgeColours(texels, textureWidth, textureHeight);
        benchmark::DoNotOptimize(texels.data());
    }
}

void FillEdgeColours_Background640x480(benchmark::State& state) { Run(state, 640, 480, 1024, 512, false); }
BENCHMARK(FillEdgeColours_Background640x480)->Unit(benchmark::kMillisecond);

void FillEdgeColours_Disc32(benchmark::State& state) { Run(state, 32, 32, 32, 32, true); }
BENCHMARK(FillEdgeColours_Disc32)->Unit(benchmark::kMicrosecond);

}  // namespace
