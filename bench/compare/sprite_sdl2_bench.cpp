// The sprite scene of sprite_scene.h on SDL2's own 2D renderer, written the way SDL
// programs draw sprites: one texture, SDL_RenderCopy per sprite (the renderer batches
// them), SDL_RenderPresent, events polled every frame, no vsync. For comparison with
// bench_sprite_bench; built only when SDL2 is found.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "bench/sprite_scene.h"

namespace {

// The window, renderer and disc texture are made once and then shared by every benchmark in this
// file for the rest of the process.
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* disc = nullptr;

// Builds the scene on the first call. Once the renderer exists, later calls return true at once
// without checking anything again.
bool EnsureScene() {
    if (renderer != nullptr) return true;
    // SDL reads this hint when SDL_CreateRenderer runs, so it has to be set before that call. A
    // value of "0" asks for no vsync, so SDL_RenderPresent does not hold frames to the display's
    // rate.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    window = SDL_CreateWindow("SDL2 sprites", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, sprite_scene::kWidth,
                              sprite_scene::kHeight, SDL_WINDOW_SHOWN);
    if (window == nullptr) return false;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) return false;
    std::vector<uint8_t> pixels = sprite_scene::DiscPixels();
    // The surface wraps the pixels vector without copying it, so the vector must outlive the
    // surface. The pitch is four bytes per RGBA32 pixel: a 32-pixel-wide sprite would give 128
    // bytes a row.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), sprite_scene::kSpriteSize,
                                                              sprite_scene::kSpriteSize, 32,
                                                              sprite_scene::kSpriteSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return false;
    // The texture keeps its own copy of the pixels, so the surface is freed right after the
    // texture is made.
    disc = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (disc == nullptr) return false;
    // Blending mixes the disc's edge alpha with what lies beneath it, which is what the _Blended
    // rows measure.
    SDL_SetTextureBlendMode(disc, SDL_BLENDMODE_BLEND);
    return true;
}

// Events are drained so the window keeps responding. The frame is then cleared to opaque black,
// each sprite is queued with its own SDL_RenderCopy, and SDL_RenderPresent flushes the queue.
void DrawFrame(const std::vector<sprite_scene::MovingSprite>& sprites) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // Width and height stay at kSpriteSize for every sprite; only x and y change.
    SDL_Rect target{0, 0, sprite_scene::kSpriteSize, sprite_scene::kSpriteSize};
    for (const sprite_scene::MovingSprite& s : sprites) {
        // The cast truncates toward zero, so 12.9 becomes 12 and sprites land on whole pixels.
        target.x = static_cast<int>(s.x);
        target.y = static_cast<int>(s.y);
        SDL_RenderCopy(renderer, disc, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
}

void Sprites_SDL2Renderer_Blended(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError(SDL_GetError());
    sprite_scene::RunThroughput(state, DrawFrame);
}
BENCHMARK(Sprites_SDL2Renderer_Blended)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);

void MaxSpritesAt60_SDL2Renderer_Blended(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError(SDL_GetError());
    SDL_RendererInfo info;
    int depthBits = 0;
    // depthBits stays 0 unless SDL_GL_GetAttribute writes a value into it.
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
    // The label names the backend SDL picked, and is left unset if SDL_GetRendererInfo fails.
    if (SDL_GetRendererInfo(renderer, &info) == 0)
        state.SetLabel(std::string(info.name) + ", depth bits " + std::to_string(depthBits));
    sprite_scene::RunMaxAt60(state, DrawFrame);
}
BENCHMARK(MaxSpritesAt60_SDL2Renderer_Blended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void At60_SDL2Renderer_Blended(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError(SDL_GetError());
    sprite_scene::RunFitAt60(state, DrawFrame);
}
BENCHMARK(At60_SDL2Renderer_Blended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
