// The sprite scene of sprite_scene.h on SFML, written the way SFML programs draw
// sprites: one sf::Texture, an sf::Sprite moved and drawn per object, events polled
// every frame, no frame limit and no vsync. For comparison with bench_sprite_bench;
// built only when SFML is found.
#include <SFML/Graphics.hpp>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/sprite_scene.h"

namespace {

// A null window marks a scene not yet built. Holding it by pointer delays its creation until the
// first benchmark asks for it.
std::unique_ptr<sf::RenderWindow> window;
sf::Texture disc;

// Vsync is turned off and the frame limit is set to 0 (no limit), so display() never waits between
// frames.
bool EnsureScene() {
    if (window) return true;
    window = std::make_unique<sf::RenderWindow>(sf::VideoMode(sprite_scene::kWidth, sprite_scene::kHeight),
                                                "SFML sprites", sf::Style::Titlebar | sf::Style::Close);
    window->setVerticalSyncEnabled(false);
    window->setFramerateLimit(0);
    sf::Image image;
    // create copies the pixels, so the temporary vector from DiscPixels can end with this
    // statement.
    image.create(sprite_scene::kSpriteSize, sprite_scene::kSpriteSize, sprite_scene::DiscPixels().data());
    return window->isOpen() && disc.loadFromImage(image);
}

// One sf::Sprite is reused for every object. Each object costs a setPosition and a separate draw
// call.
void DrawFrame(const std::vector<sprite_scene::MovingSprite>& sprites) {
    sf::Event event;
    while (window->pollEvent(event)) {
    }
    window->clear(sf::Color::Black);
    sf::Sprite sprite(disc);
    for (const sprite_scene::MovingSprite& s : sprites) {
        // The value is truncated to a whole pixel as an int, then turned back into the float that
        // setPosition takes.
        sprite.setPosition(static_cast<float>(static_cast<int>(s.x)), static_cast<float>(static_cast<int>(s.y)));
        window->draw(sprite);
    }
    window->display();
}

void Sprites_SFML_Blended(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no SFML window");
    sprite_scene::RunThroughput(state, DrawFrame);
}
BENCHMARK(Sprites_SFML_Blended)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);

void MaxSpritesAt60_SFML_Blended(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no SFML window");
    // The label shows the depth bits the window's context actually received.
    state.SetLabel("depth bits " + std::to_string(window->getSettings().depthBits));
    sprite_scene::RunMaxAt60(state, DrawFrame);
}
BENCHMARK(MaxSpritesAt60_SFML_Blended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The other way SFML programs draw many sprites: one vertex array of quads, one draw.
void DrawFrameVertexArray(const std::vector<sprite_scene::MovingSprite>& sprites) {
    // Being static, the array keeps its vertex storage from one frame to the next, and resize
    // reuses it.
    static sf::VertexArray quads(sf::Quads);
    sf::Event event;
    while (window->pollEvent(event)) {
    }
    window->clear(sf::Color::Black);
    const float size = sprite_scene::kSpriteSize;
    // Each sprite needs four vertices, so 1000 sprites make 4000.
    quads.resize(sprites.size() * 4);
    for (size_t i = 0; i < sprites.size(); ++i) {
        const float x = static_cast<float>(static_cast<int>(sprites[i].x));
        const float y = static_cast<float>(static_cast<int>(sprites[i].y));
        sf::Vertex* quad = &quads[i * 4];
        // SFML texture coordinates are in pixels, not 0 to 1, so the corners use size. The vertex
        // colour defaults to white, which leaves the texture's colours unchanged.
        quad[0] = sf::Vertex({x, y}, {0, 0});
        quad[1] = sf::Vertex({x + size, y}, {size, 0});
        quad[2] = sf::Vertex({x + size, y + size}, {size, size});
        quad[3] = sf::Vertex({x, y + size}, {0, size});
    }
    // The texture travels in the render states, whose default blend mode is alpha blending, so the
    // whole array is drawn in one call.
    window->draw(quads, sf::RenderStates(&disc));
    window->display();
}

void At60_SFMLVertexArray_Blended(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no SFML window");
    // This row shows the one-draw vertex array next to the per-sprite draw in At60_SFML_Blended.
    sprite_scene::RunFitAt60(state, DrawFrameVertexArray);
}
BENCHMARK(At60_SFMLVertexArray_Blended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void At60_SFML_Blended(benchmark::State& state) {
    if (!EnsureScene()) return state.SkipWithError("no SFML window");
    sprite_scene::RunFitAt60(state, DrawFrame);
}
BENCHMARK(At60_SFML_Blended)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
