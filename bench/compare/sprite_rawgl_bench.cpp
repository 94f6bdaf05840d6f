// The sprite scene of sprite_scene.h in plain OpenGL, the way a program without a 2D
// library draws: an SDL2 window with a compatibility context, one texture, one
// immediate-mode quad per sprite on whole pixels, nearest filtering, blending or the
// alpha test. Measured on a window with a 24-bit depth and 8-bit stencil buffer (as the
// engine's window has, for its 3D scenes) and on one without. For comparison with
// bench_sprite_bench; built only when SDL2 is found.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "bench/sprite_scene.h"

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
GLuint disc = 0;
int windowDepthBits = -1;

void CloseWindow() {
    if (context != nullptr) SDL_GL_DeleteContext(context);
    if (window != nullptr) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
    disc = 0;
}

// A window whose depth buffer has depthBits bits (0: none), made afresh when the last
// one differs.
bool EnsureScene(int depthBits) {
    if (window != nullptr && windowDepthBits == depthBits) return true;
    CloseWindow();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depthBits > 0 ? 8 : 0);
    window = SDL_CreateWindow("GL sprites", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, sprite_scene::kWidth,
                              sprite_scene::kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window == nullptr) return false;
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) return false;
    SDL_GL_SetSwapInterval(0);
    windowDepthBits = depthBits;
    glViewport(0, 0, sprite_scene::kWidth, sprite_scene::kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, sprite_scene::kWidth, sprite_scene::kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glGenTextures(1, &disc);
    glBindTexture(GL_TEXTURE_2D, disc);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    std::vector<uint8_t> pixels = sprite_scene::DiscPixels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprite_scene::kSpriteSize, sprite_scene::kSpriteSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    return true;
}

sprite_scene::DrawFrame Frame(bool blended) {
    return [blended](const std::vector<sprite_scene::MovingSprite>& sprites) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        if (blended) {
            glDisable(GL_ALPHA_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.05f);
        }
        const int size = sprite_scene::kSpriteSize;
        glBegin(GL_QUADS);
        for (const sprite_scene::MovingSprite& s : sprites) {
            const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
            glTexCoord2f(0, 0);
            glVertex2i(x, y);
            glTexCoord2f(1, 0);
            glVertex2i(x + size, y);
            glTexCoord2f(1, 1);
            glVertex2i(x + size, y + size);
            glTexCoord2f(0, 1);
            glVertex2i(x, y + size);
        }
        glEnd();
        SDL_GL_SwapWindow(window);
        glClear(windowDepthBits > 0 ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    };
}

void Run(benchmark::State& state, int depthBits, bool blended) {
    if (!EnsureScene(depthBits)) return state.SkipWithError(SDL_GetError());
    int granted = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &granted);
    state.SetLabel("depth bits " + std::to_string(granted));
    sprite_scene::RunFitAt60(state, Frame(blended));
}

void At60_RawGLDepth_Blended(benchmark::State& state) { Run(state, 24, true); }
BENCHMARK(At60_RawGLDepth_Blended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
void At60_RawGLDepth_AlphaTested(benchmark::State& state) { Run(state, 24, false); }
BENCHMARK(At60_RawGLDepth_AlphaTested)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
void At60_RawGLNoDepth_Blended(benchmark::State& state) { Run(state, 0, true); }
BENCHMARK(At60_RawGLNoDepth_Blended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
void At60_RawGLNoDepth_AlphaTested(benchmark::State& state) { Run(state, 0, false); }
BENCHMARK(At60_RawGLNoDepth_AlphaTested)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
