// Sprites drawn unscaled wait in a batch and may be drawn as their outline: whatever
// reads the screen or a sprite, changes state or textures, must see them drawn first and
// exactly as one quad per sprite would have drawn them.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "gfx2d/drawing.h"
#include "gfx2d/gl_extensions.h"
#include "gfx2d/offscreen.h"
#include "gfx2d/sprite_outline.h"
#include "gfx2d_test_support.h"
#include "quendar/screens.h"

namespace gfxtest {
namespace {

using SpriteBatching = ScreenTest;

constexpr int32_t kGreenColour = 0x00FF00;
constexpr int32_t kBlueColour = 0xFF0000;

// A 48 x 40 picture as pixel values (R + G*256 + B*65536 + A*2^24): a ring whose
// texels vary in colour, with a transparent hole and corners, a band of half
// transparent texels, and a fully transparent row across the middle.
std::vector<uint32_t> RingPicture() {
    std::vector<uint32_t> pixels(48 * 40, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
            const float dx = x - 23.5f, dy = y - 19.5f, d = dx * dx + dy * dy;
            if (d > 19.5f * 19.5f || d < 6.0f * 6.0f || y == 20) continue;
            const uint32_t alpha = d > 17.0f * 17.0f ? 128 : 255;
            pixels[y * 48 + x] = (40 + x * 4) | (30 + y * 5) << 8 | 200u << 16 | alpha << 24;
        }
    return pixels;
}

int32_t MakeSprite(int32_t number, const std::vector<uint32_t>& picture, int32_t width, int32_t height) {
    RtArray<int32_t> pixels;
    pixels.Dimension(width * height);
    for (int32_t i = 0; i < width * height; ++i) pixels.At(i) = static_cast<int32_t>(picture[i]);
    EXPECT_EQ(Mem2Sprite(pixels, number, width, height), 1);
    return number;
}

// The screen area [0, 128) x [0, 96) as RGBA, once the sprites waiting are drawn.
std::vector<uint8_t> Area() {
    FlushSprites(*display);
    std::vector<uint8_t> pixels(128 * 96 * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 480 - 96, 128, 96, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Stripes of several colours under where the sprites go, so blending shows.
void DrawBackdrop() {
    for (int i = 0; i < 16; ++i) DrawRect(i * 8, 0, 8, 96, 0x102030 * (i + 1) & 0xFFFFFF);
}

// Overlapping rings at odd places, the same texture throughout (one batch).
void DrawRings(int32_t sprite) {
    for (auto [x, y] : {std::pair{0, 0}, {5, 3}, {17, 11}, {40, 2}, {44, 30}, {70, 40}, {-6, 50}, {100, -7}})
        DrawSprite(sprite, x, y);
}

TEST_F(SpriteBatching, OutlinedSpritesDrawTheSamePixelsAsWholeQuadsInEveryAlphaMode) {
    const int32_t ring = MakeSprite(3, RingPicture(), 48, 40);
    ASSERT_LT(static_cast<size_t>(ring), display->spriteOutlines.size());
    ASSERT_TRUE(display->spriteOutlines[ring].known);
    ASSERT_EQ(display->spriteOutlines[ring].rects.size(), 1u);
    for (double mode : {0.0, -1.0, -0.6, 1.0, 0.5}) {
        SCOPED_TRACE(mode);
        for (int32_t smoothing : {1, 0}) {
            SCOPED_TRACE(smoothing);
            display->SetViewport(0, 0, 0, 0);
            display->ClearWithColour(0);
            DrawBackdrop();
            AlphaMode(mode);
            SetSmoothing(smoothing);
            ASSERT_TRUE(display->plain2D);
            DrawRings(ring);
            const std::vector<uint8_t> outlined = Area();

            display->SetViewport(0, 0, 0, 0);
            display->ClearWithColour(0);
            DrawBackdrop();
            AlphaMode(mode);
            SetSmoothing(smoothing);
            // As a layer above would leave the state: whole quads from here on.
            HandOverGLState(*display);
            DrawRings(ring);
            EXPECT_TRUE(Area() == outlined) << "the outline changed pixels";
        }
    }
}

TEST_F(SpriteBatching, OutlinesCoverEveryVisibleTexelOnce) {
    struct Case {
        const char* name;
        int32_t width, height;
        std::function<uint8_t(int, int)> alpha;
        bool known;
    } cases[] = {
        {"ring", 48, 40, [](int x, int y) { return static_cast<uint8_t>(RingPicture()[y * 48 + x] >> 24); }, true},
        {"one texel", 40, 30, [](int x, int y) { return static_cast<uint8_t>(x == 7 && y == 29 ? 1 : 0); }, true},
        {"two blobs and gaps", 30, 30,
         [](int x, int y) { return static_cast<uint8_t>((x < 5 && y > 3 && y < 8) || (x > 25 && y > 20) ? 255 : 0); },
         true},
        {"reaching every edge", 16, 16, [](int x, int y) { return static_cast<uint8_t>(x == y || x + y == 15); },
         false},
        {"nothing visible", 16, 16, [](int, int) { return uint8_t{0}; }, true},
        {"opaque", 16, 16, [](int, int) { return uint8_t{255}; }, false},
        {"too large", kMaxOutlineSide + 1, 2, [](int x, int) { return static_cast<uint8_t>(x == 0 ? 255 : 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rgba(static_cast<size_t>(c.width) * c.height * 4, 0);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) rgba[(static_cast<size_t>(y) * c.width + x) * 4 + 3] = c.alpha(x, y);
        std::vector<OutlineRect> rects;
        ASSERT_EQ(BuildSpriteOutline(rgba.data(), c.width, c.height, rects), c.known);
        EXPECT_TRUE(c.known || rects.empty());
        if (!c.known) continue;
        std::vector<int> covered(static_cast<size_t>(c.width) * c.height, 0);
        int drawn = 0;
        for (const OutlineRect& r : rects) {
            ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= c.width &&
                        r.bottom <= c.height);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) ++covered[static_cast<size_t>(y) * c.width + x];
            drawn += (r.right - r.left) * (r.bottom - r.top);
        }
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int times = covered[static_cast<size_t>(y) * c.width + x];
                ASSERT_LE(times, 1) << "texel " << x << ", " << y << " would be drawn twice";
                if (c.alpha(x, y) != 0) {
                    ASSERT_EQ(times, 1) << "visible texel " << x << ", " << y << " left out";
                }
            }
        EXPECT_LT(drawn, c.width * c.height);
    }
}

// What each case does right after a sprite was drawn, and the colour it must then find
// (read through the engine, never by flushing by hand).
TEST_F(SpriteBatching, ReadBacksAndChangesDrawTheWaitingSpritesFirst) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quendar-batch-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string shot = (folder / "shot.bmp").string(), saved = (folder / "sprite.bmp").string();
    auto savedPixel = [](const std::string& path, int x, int y) {
        DecodedImage image;
        if (!LoadImageFile(path.c_str(), kNoColourKey, image) || x >= image.width || y >= image.height) return -1;
        const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        return p[0] | p[1] << 8 | p[2] << 16;
    };
    struct Case {
        const char* name;
        std::function<int32_t()> afterDrawing;  // the sprite is green at (10, 10)-(17, 17)
        int32_t expected;
    } cases[] = {
        {"GetPixel", [] { return GetPixel(12, 12); }, kGreenColour},
        {"GrabSprite", [] {
             GrabSprite(6, 8, 8, 4, 4);
             display->ClearWithColour(0);
             DrawSprite(6, 100, 100);
             return GetPixel(103, 103);
         }, kGreenColour},
        {"SaveScreen", [&] {
             SaveScreen(shot.c_str());
             return savedPixel(shot, 12, 12);
         }, kGreenColour},
        {"freeing the sprite", [] {
             FreeSprite(1);
             return GetPixel(12, 12);
         }, kGreenColour},
        {"loading another picture into the sprite", [] {
             SolidSprite(1, 8, 8, kBlueColour);
             return GetPixel(12, 12);
         }, kGreenColour},
        {"a new viewport", [] {
             display->SetViewport(200, 150, 100, 100);
             return GetPixel(12, 12);
         }, kGreenColour},
        {"a rectangle on top", [] {
             DrawRect(12, 12, 2, 2, kBlueColour);
             return GetPixel(12, 12) == kBlueColour ? GetPixel(16, 16) : -1;
         }, kGreenColour},
        {"another alpha mode", [] {
             AlphaMode(0.5);  // half of the sprite added to black, were it drawn now
             return GetPixel(12, 12);
         }, kGreenColour},
        {"clearing the screen", [] {
             display->ClearWithColour(0x404040);
             return GetPixel(12, 12);
         }, 0x404040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display->SetViewport(0, 0, 0, 0);
        display->ClearWithColour(0);
        SolidSprite(1, 8, 8, kGreenColour);
        DrawSprite(1, 10, 10);
        EXPECT_EQ(c.afterDrawing(), c.expected);
    }
    std::filesystem::remove_all(folder);

    // Into an offscreen target: saving its sprite, leaving it, and testing collisions
    // read what was drawn into it.
    for (bool emulated : {false, true}) {
        SCOPED_TRACE(emulated ? "emulated target" : "framebuffer object");
        display->SetViewport(0, 0, 0, 0);
        display->ClearWithColour(0);
        SolidSprite(1, 8, 8, kGreenColour);
        // What an emulated target was not drawn on comes back transparent by the key.
        SetTransparency(0xFF00FF);
        // Without the framebuffer-object entry points the target is emulated.
        const PFNGLGENFRAMEBUFFERSEXTPROC generate = glext::glGenFramebuffersEXT;
        if (emulated) glext::glGenFramebuffersEXT = nullptr;
        CreateOffscreen(*display, 4, 9, 16, 16);
        glext::glGenFramebuffersEXT = generate;
        ASSERT_EQ(display->offscreenTargets[4].width == 0, emulated);
        UseOffscreen(4);
        DrawSprite(1, 4, 4);
        if (!emulated) {
            std::filesystem::create_directories(folder);
            SaveSprite(saved.c_str(), 9);
            EXPECT_EQ(savedPixel(saved, 6, 6), kGreenColour);
            EXPECT_EQ(SpriteCollision(9, -1, 0, 0, 1, -1, 6, 6), 1);
            std::filesystem::remove_all(folder);
        }
        UseOffscreen(-1);
        DrawSprite(9, 300, 200);
        EXPECT_EQ(GetPixel(306, 206), kGreenColour);
        EXPECT_EQ(GetPixel(302, 202), 0);
    }
}

}  // namespace
}  // namespace gfxtest
