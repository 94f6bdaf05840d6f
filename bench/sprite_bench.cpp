// Sprite throughput of the engine: the scene of sprite_scene.h drawn with DrawSprite
// and presented with ShowScreen, frames not paced. Alpha-tested sprites (the default
// drawing state), blended ones (AlphaMode(-1)), and blended ones filtered to the
// nearest texel (SetSmoothing(0)). The same scene on SDL2's renderer and on SFML is in
// bench/compare/. Needs a display (make bench runs it inside one).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/sprite_scene.h"
#include "gfx2d/opengl_ruduviro.h"
#include "quendar.h"

namespace {

// Sprite handle shared by every benchmark here; -1 until EnsureScene makes it.
int32_t disc = -1;

// Creates the window and the disc sprite on the first call only, so later benchmarks reuse both;
// false when the screen cannot be created or the upload fails.
bool EnsureScene() {
    if (display == nullptr) {
        display = new OpenGLRuduviro();
        if (!display->CreateScreen(sprite_scene::kWidth, sprite_scene::kHeight, 0, 60, 0)) return false;
        display->SetWindowedMode();
        // No frame pacing: ShowScreen presents as soon as a frame is drawn.
        display->frameInterval = 0;
    }
    if (disc < 0) {
        std::vector<uint8_t> bytes = sprite_scene::DiscPixels();
        RtArray<int32_t> pixels;
        pixels.Dimension(sprite_scene::kSpriteSize * sprite_scene::kSpriteSize);
        // Packs each RGBA byte quadruple with the first byte lowest, e.g. 10 20 30 FF becomes
        // 0xFF302010; the fourth byte is shifted as unsigned so that values above 127 do not
        // overflow a signed int.
        for (int32_t i = 0; i < pixels.Count(); ++i)
            pixels.At(i) = static_cast<int32_t>(bytes[i * 4] | bytes[i * 4 + 1] << 8 | bytes[i * 4 + 2] << 16 |
                                                 static_cast<uint32_t>(bytes[i * 4 + 3]) << 24);
        disc = GenSprite();
        // Anything other than 1 from Mem2Sprite counts as failure.
        if (Mem2Sprite(pixels, disc, sprite_scene::kSpriteSize, sprite_scene::kSpriteSize) != 1) return false;
    }
    return true;
}

// Sets the alpha mode and smoothing on every frame, so each benchmark draws in its own state
// whatever ran before it.
sprite_scene::DrawFrame EngineFrame(double alphaMode, int32_t smoothing = 1) {
    return [alphaMode, smoothing](const std::vector<sprite_scene::MovingSprite>& sprites) {
        AlphaMode(alphaMode);
        SetSmoothing(smoothing);
        for (const sprite_scene::MovingSprite& s : sprites) DrawSprite(disc, s.x, s.y);
        ShowScreen();
    };
}

void Sprites_Quendar_AlphaTested(benchmark::State& state) {
    // Returning SkipWithError's void result skips the benchmark and leaves the function in one
    // statement.
    if (!EnsureScene()) return state.SkipWithError("no display");
    sprite_scene::RunThroughput(state, EngineFrame(0));
}
BENCHMARK(Sprites_Quendar_AlphaTested)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);

void Sprites_Quendar_Blended(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no display");
    sprite_scene::RunThroughput(state, EngineFrame(-1));
}
BENCHMARK(Sprites_Quendar_Blended)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Nearest-texel filtering, as SDL2's renderer and SFML filter by default.
void Sprites_Quendar_BlendedNearest(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no display");
    sprite_scene::RunThroughput(state, EngineFrame(-1, 0));
}
BENCHMARK(Sprites_Quendar_BlendedNearest)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);

void MaxSpritesAt60_Quendar_AlphaTested(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no display");
    // Records the window's depth-buffer bits next to the result.
    state.SetLabel("depth bits " + std::to_string(display->window.DepthBits()));
    sprite_scene::RunMaxAt60(state, EngineFrame(0));
}
// Run once, timed by wall clock, since the frame's work includes presenting on the display.
BENCHMARK(MaxSpritesAt60_Quendar_AlphaTested)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void MaxSpritesAt60_Quendar_Blended(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no display");
    sprite_scene::RunMaxAt60(state, EngineFrame(-1));
}
BENCHMARK(MaxSpritesAt60_Quendar_Blended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void MaxSpritesAt60_Quendar_BlendedNearest(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no display");
    sprite_scene::RunMaxAt60(state, EngineFrame(-1, 0));
}
BENCHMARK(MaxSpritesAt60_Quendar_BlendedNearest)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void At60_Quendar_AlphaTested(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no display");
    sprite_scene::RunFitAt60(state, EngineFrame(0));
}
BENCHMARK(At60_Quendar_AlphaTested)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void At60_Quendar_Blended(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no display");
    sprite_scene::RunFitAt60(state, EngineFrame(-1));
}
BENCHMARK(At60_Quendar_Blended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void At60_Quendar_BlendedNearest(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no display");
    sprite_scene::RunFitAt60(state, EngineFrame(-1, 0));
}
BENCHMARK(At60_Quendar_BlendedNearest)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
