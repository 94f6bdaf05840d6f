// Shared pieces of the 2D graphics tests: fixture files, and one real window with its
// OpenGL context (inside the virtual display) that every drawing test draws into and
// reads back from.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx2d/drawing.h"
#include "gfx2d/opengl_ruduviro.h"
#include "gfx2d/sprite_store.h"
#include "quendar/drawing.h"
#include "quendar/sprites.h"

namespace gfxtest {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<int, 3>;

inline std::string Fixture(const std::string& name) { return std::string(QUENDAR_FIXTURES "/gfx2d/") + name; }

inline Bytes ReadFixture(const std::string& name) {
    std::ifstream in(Fixture(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The screen all GL tests share: 640 x 480, made once, never closed.
inline OpenGLRuduviro& SharedScreen() {
    static OpenGLRuduviro* screen = [] {
        auto* made = new OpenGLRuduviro();
        EXPECT_EQ(made->CreateScreen(640, 480, 0, 60, 0), 1) << made->window.LastError();
        made->SetWindowedMode();
        return made;
    }();
    return *screen;
}

// The pixel at (x, y), y from the top of the window, read from the back buffer once
// the sprites still waiting in the batch are drawn (a read through GL itself, which the
// engine's own read-backs do for themselves).
inline Rgb Pixel(int x, int y) {
    uint8_t rgba[4] = {};
    if (display != nullptr) FlushSprites(*display);
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(x, 480 - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// A sprite of one colour (alpha 255), made from a pixel array.
inline int32_t SolidSprite(int32_t number, int32_t width, int32_t height, int32_t colour) {
    RtArray<int32_t> pixels;
    pixels.Dimension(width * height);
    for (int32_t i = 0; i < width * height; ++i) pixels.At(i) = colour | static_cast<int32_t>(0xFF000000u);
    EXPECT_EQ(Mem2Sprite(pixels, number, width, height), 1);
    return number;
}

// Each test starts with the shared screen as the display, every sprite free, no colour
// key, the whole screen as the viewport and the back buffer black.
class ScreenTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/with-display";
        display = &SharedScreen();
        ASSERT_EQ(display->initialised, 1);
        ReleaseAllSprites(*display);
        for (SpriteRecord& sprite : display->sprites) sprite.frameWidth = sprite.frameHeight = 0;
        SetTransparency(-1);
        display->SetViewport(0, 0, 0, 0);
        display->ClearWithColour(0);
    }
    void TearDown() override { display = nullptr; }
};

}  // namespace gfxtest
