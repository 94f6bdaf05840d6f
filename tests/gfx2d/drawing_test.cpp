// 2D drawing in a real GL context, read back pixel by pixel from the back buffer.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gfx2d/drawing.h"
#include "gfx2d/gl_extensions.h"
#include "gfx2d_test_support.h"

namespace gfxtest {
namespace {

using Drawing = ScreenTest;

// Reads as black wherever the screen was cleared to 0 and nothing was drawn.
const Rgb kBlackRgb{0, 0, 0};

// Every pixel of the area [0, width) x [0, height) is `inside` within the box and
// black outside it.
void ExpectBox(int left, int top, int right, int bottom, const Rgb& inside, int width = 40, int height = 30) {
    // Box bounds are inclusive, and the first wrong pixel stops the check with its position.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool in = x >= left && x <= right && y >= top && y <= bottom;
            ASSERT_EQ(Pixel(x, y), in ? inside : kBlackRgb) << "pixel " << x << ", " << y;
        }
}

TEST_F(Drawing, SpriteCoversExactlyItsPixels) {
    // 20 x 10 at (5, 7) covers x 5-24 and y 7-16.
    SolidSprite(1, 20, 10, 0x00FF00);
    DrawSprite(1, 5, 7);
    ExpectBox(5, 7, 24, 16, {0, 255, 0});
}

TEST_F(Drawing, StretchAndZoomFillTheirRectangles) {
    SolidSprite(1, 4, 4, 0xFF0000);
    DrawSprite(1, 0, 0);
    display->ClearWithColour(0);
    // 10 x 6 from (3, 2) covers x 3-12 and y 2-7; 0xFF0000 reads as blue because red is the low
    // byte.
    StretchSprite(1, 3, 2, 10, 6);
    ExpectBox(3, 2, 12, 7, {0, 0, 255});
    display->ClearWithColour(0);
    // A 4 x 4 sprite at (10, 10) has its centre at (12, 12); scaled 2 by 3 it is 8 x 12, x 8-15
    // and y 6-17.
    ZoomSprite(1, 10, 10, 2, 3);  // 8 x 12 about the centre (12, 12)
    ExpectBox(8, 6, 15, 17, {0, 0, 255});
}

TEST_F(Drawing, NegativeRectangleSizesExtendLeftAndUp) {
    // The corner pixel (10, 10) is kept and the five pixels run left and up from it: x and y 6-10.
    DrawRect(10, 10, -5, -5, 0xFFFFFF);
    ExpectBox(6, 6, 10, 10, {255, 255, 255});
    display->ClearWithColour(0);
    // 4 x 2 from (2, 3) covers x 2-5 and y 3-4.
    DrawRect(2, 3, 4, 2, 0x0000FF);
    ExpectBox(2, 3, 5, 4, {255, 0, 0});
}

TEST_F(Drawing, LinesIncludeBothEndPixels) {
    DrawLine(0, 0, 0, 0, 0xFFFFFF);
    ExpectBox(0, 0, 0, 0, {255, 255, 255});
    display->ClearWithColour(0);
    DrawLine(3, 4, 9, 4, 0x00FF00);
    ExpectBox(3, 4, 9, 4, {0, 255, 0});
    display->ClearWithColour(0);
    // 0x102030 reads {0x30, 0x20, 0x10}, red from the low byte.
    SetPixel(12, 13, 0x102030);
    ExpectBox(12, 13, 12, 13, {0x30, 0x20, 0x10});
}

// A negative alpha blends at |alpha|, a positive one adds at min(1, alpha), and 0 draws opaque;
// for 0.5, green 200 added at half over red 100 gives {100, 100, 0}.
TEST_F(Drawing, AlphaModesBlendAsChosen) {
    struct Case {
        double alpha;
        int32_t background, sprite;
        Rgb expected;
    } cases[] = {
        {-0.5, 0x000000, 0xFFFFFF, {128, 128, 128}},  // half transparent over black
        {-1.0, 0x0000C8, 0x00C800, {0, 200, 0}},      // blended, fully opaque
        {2.0, 0x000064, 0x006400, {100, 100, 0}},     // additive with alpha 1
        {0.5, 0x000064, 0x00C800, {100, 100, 0}},     // additive at half strength
        {0.0, 0x000064, 0x006400, {0, 100, 0}},       // opaque again
    };
    SolidSprite(1, 8, 8, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        SolidSprite(1, 8, 8, c.sprite);
        display->ClearWithColour(c.background);
        AlphaMode(c.alpha);
        DrawSprite(1, 0, 0);
        Rgb pixel = Pixel(3, 3);
        // Blending may round either way, so each channel may be off by 1.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(pixel[k], c.expected[k], 1) << k;
        EXPECT_FLOAT_EQ(display->currentAlpha, c.alpha == 0 ? 1.0f : std::min(1.0f, std::fabs(float(c.alpha))));
    }
    // Ending with alpha 0 must leave alpha testing on and blending off.
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(Drawing, KeyColourPixelsVanishWhenBlending) {
    // The key colour is tested with three kinds of drawing, in blended and additive mode.
    SetTransparency(0xFF00FF);
    for (double alpha : {-1.0, 1.0}) {
        SCOPED_TRACE(alpha);
        display->ClearWithColour(0x405060);
        AlphaMode(alpha);
        SetPixel(5, 5, 0xFF00FF);
        DrawRect(8, 8, 3, 3, 0xFF00FF);
        DrawLine(0, 20, 10, 20, 0xFF00FF);
        // 0x405060 reads as {0x60, 0x50, 0x40}; the key-coloured pixel, rectangle and line all
        // leave it showing.
        for (auto [x, y] : {std::pair{5, 5}, {9, 9}, {4, 20}}) EXPECT_EQ(Pixel(x, y), (Rgb{0x60, 0x50, 0x40}));
        SetPixel(6, 6, 0xFF00FE);  // any other colour is drawn
        EXPECT_NE(Pixel(6, 6), (Rgb{0x60, 0x50, 0x40}));
    }
}

TEST_F(Drawing, PositiveRotationTurnsCounterClockwise) {
    // A 20 x 20 sprite, transparent but for a bar from the centre to the right edge.
    RtArray<int32_t> pixels;
    pixels.Dimension(400);
    for (int y = 9; y <= 10; ++y)
        for (int x = 12; x < 20; ++x) pixels.At(y * 20 + x) = static_cast<int32_t>(0xFF0000FFu);
    ASSERT_EQ(Mem2Sprite(pixels, 1, 20, 20), 1);
    RotoSprite(1, 100, 100, 0);
    // At angle 0 the bar stays to the right of the centre (110, 110).
    EXPECT_EQ(Pixel(116, 109), (Rgb{255, 0, 0}));
    display->ClearWithColour(0);
    RotoSprite(1, 100, 100, 90);  // centre (110, 110): the bar now points up
    EXPECT_EQ(Pixel(109, 104), (Rgb{255, 0, 0}));
    EXPECT_EQ(Pixel(109, 116), kBlackRgb);
    EXPECT_EQ(Pixel(116, 109), kBlackRgb);
    display->ClearWithColour(0);
    RotoZoomAnim(1, 0, 100, 100, 90, 1);  // one frame as big as the sprite turns alike
    EXPECT_EQ(Pixel(116, 109), kBlackRgb);
    SetSpriteAnim(1, 20, 20);
    RotoZoomAnim(1, 0, 100, 100, 90, 1);
    EXPECT_EQ(Pixel(109, 104), (Rgb{255, 0, 0}));
    EXPECT_EQ(Pixel(116, 109), kBlackRgb);
}

// A 64 x 32 sheet of 16 x 16 frames, frame n in colour 30 n + 10 (red) and 200 (blue).
int32_t FrameColour(int frame) { return (30 * frame + 10) + 200 * 65536; }

// Frame index is (y / 16) * 4 + x / 16: four frames to a row, two rows; the 0xFF000000 bits make
// every pixel opaque.
void MakeSheet(int32_t number) {
    RtArray<int32_t> pixels;
    pixels.Dimension(64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.At(y * 64 + x) = FrameColour((y / 16) * 4 + x / 16) | static_cast<int32_t>(0xFF000000u);
    ASSERT_EQ(Mem2Sprite(pixels, number, 64, 32), 1);
}

TEST_F(Drawing, FramesCountLeftToRightThenDown) {
    MakeSheet(2);
    DrawAnim(2, 5, 0, 0);  // nothing without a frame size
    EXPECT_EQ(Pixel(1, 1), kBlackRgb);
    SetSpriteAnim(2, 16, 16);
    DrawAnim(2, 5, 0, 0);  // column 1 of row 1
    // FrameColour(5) is 160 red and 200 blue.
    const int32_t expected = FrameColour(5);
    ExpectBox(0, 0, 15, 15, {expected & 255, 0, 200});
    display->ClearWithColour(0);
    // Frame 6 stretched to 8 x 4 at (2, 3) covers x 2-9 and y 3-6, with 190 red.
    StretchAnim(2, 6, 2, 3, 8, 4);
    ExpectBox(2, 3, 9, 6, {FrameColour(6) & 255, 0, 200});  // the extra 0.1 reaches no further pixel centre
    SetSpriteAnim(70000, 16, 16);  // ignored
    SetSpriteAnim(9, 16, 16);      // a free sprite: ignored
    EXPECT_EQ(display->sprites[9].frameWidth, 0);
}

TEST_F(Drawing, PolygonsDrawByModeAndJoinStrips) {
    // Two squares as one strip of two parts; nothing may appear between them.
    StartPoly(-1, 2);
    PolyVector(0, 0, 0, 0, 0x0000FF);
    PolyVector(0, 10, 0, 0, 0x0000FF);
    PolyVector(10, 0, 0, 0, 0x0000FF);
    PolyVector(10, 10, 0, 0, 0x0000FF);
    PolyNewStrip();
    PolyNewStrip();  // a second call adds nothing
    PolyVector(20, 0, 0, 0, 0x0000FF);
    PolyVector(20, 10, 0, 0, 0x0000FF);
    PolyVector(30, 0, 0, 0, 0x0000FF);
    PolyVector(30, 10, 0, 0, 0x0000FF);
    EXPECT_EQ(display->polygon.vertices.size(), 10u);
    EndPoly();
    ExpectBox(0, 0, 9, 9, {255, 0, 0}, 12, 12);
    // A gap pixel between the squares must stay black, so the join adds no visible triangle.
    EXPECT_EQ(Pixel(15, 5), kBlackRgb);
    EXPECT_EQ(Pixel(25, 5), (Rgb{255, 0, 0}));

    display->ClearWithColour(0);
    StartPoly(-1, 3);  // no such mode: nothing is drawn
    PolyVector(0, 0, 0, 0, 0xFFFFFF);
    PolyVector(0, 10, 0, 0, 0xFFFFFF);
    PolyVector(10, 10, 0, 0, 0xFFFFFF);
    EndPoly();
    EXPECT_EQ(Pixel(2, 7), kBlackRgb);

    // A textured fan: image pixels (tx, ty) from the top-left.
    MakeSheet(3);
    StartPoly(3, 0);
    // Texture coordinates 16-32 are frame 5 of the sheet, so the fan shows that frame's colour.
    PolyVector(0, 0, 16, 16, 0xFFFFFF);
    PolyVector(16, 0, 32, 16, 0xFFFFFF);
    PolyVector(16, 16, 32, 32, 0xFFFFFF);
    PolyVector(0, 16, 16, 32, 0xFFFFFF);
    EndPoly();
    EXPECT_EQ(Pixel(8, 8), (Rgb{FrameColour(5) & 255, 0, 200}));
}

TEST_F(Drawing, CollisionNeedsOverlappingOpaquePixels) {
    SolidSprite(1, 10, 10, 0xFFFFFF);
    SolidSprite(2, 10, 10, 0xFFFFFF);
    // A ring: 10 x 10 with a transparent 6 x 6 hole.
    RtArray<int32_t> ring;
    ring.Dimension(100);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (x < 2 || x > 7 || y < 2 || y > 7) ring.At(y * 10 + x) = static_cast<int32_t>(0xFFFFFFFFu);
    ASSERT_EQ(Mem2Sprite(ring, 3, 10, 10), 1);
    SolidSprite(4, 2, 2, 0xFFFFFF);
    MakeSheet(5);
    SetSpriteAnim(5, 16, 16);
    struct Case {
        const char* what;
        int32_t sprite1, frame1, x1, y1, sprite2, frame2, x2, y2;
        int32_t expected;
    } cases[] = {
        {"boxes touch at the right edge", 1, 0, 0, 0, 2, 0, 10, 0, 0},
        {"boxes touch at the bottom edge", 1, 0, 0, 0, 2, 0, 0, 10, 0},
        {"one column overlaps", 1, 0, 0, 0, 2, 0, 9, 0, 1},
        {"one corner pixel overlaps", 1, 0, 0, 0, 2, 0, 9, 9, 1},
        {"far apart", 1, 0, 0, 0, 2, 0, 100, 100, 0},
        {"inside the ring's hole", 3, 0, 50, 50, 4, 0, 54, 54, 0},
        {"on the ring", 3, 0, 50, 50, 4, 0, 51, 54, 1},
        {"a frame's box", 5, 5, 0, 0, 2, 0, 15, 15, 1},
        {"beside a frame's box", 5, 5, 0, 0, 2, 0, 16, 0, 0},
        {"a free sprite", 9, 0, 0, 0, 2, 0, 0, 0, 0},
        {"no such sprite", 70000, 0, 0, 0, 2, 0, 0, 0, 0},
        {"a frame beyond the sheet", 5, 40, 0, 0, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpriteCollision(c.sprite1, c.frame1, c.x1, c.y1, c.sprite2, c.frame2, c.x2, c.y2), c.expected)
            << c.what;
        // Swapping the two sprites must give the same answer.
        EXPECT_EQ(SpriteCollision(c.sprite2, c.frame2, c.x2, c.y2, c.sprite1, c.frame1, c.x1, c.y1), c.expected)
            << c.what << ", the other way round";
    }
    // A collision test leaves a mask for sprite 1; FreeSprite releases it.
    EXPECT_NE(display->spriteMasks[1], nullptr);
    FreeSprite(1);
    EXPECT_EQ(display->spriteMasks[1], nullptr);
}

TEST_F(Drawing, GetPixelReadsTheScreenFromTheTop) {
    display->ClearWithColour(0x010203);
    SetPixel(7, 9, 0x0A0B0C);
    // GetPixel returns the colour in the same packed order SetPixel takes; coordinates off the
    // screen read 0.
    EXPECT_EQ(GetPixel(7, 9), 0x0A0B0C);
    EXPECT_EQ(GetPixel(8, 9), 0x010203);
    EXPECT_EQ(GetPixel(-1, 0), 0);
    EXPECT_EQ(GetPixel(640, 0), 0);
}

TEST_F(Drawing, ViewportMovesTheOriginAndResetsTheDrawingState) {
    display->SetViewport(10, 20, 100, 50);
    int32_t x = 0, y = 0, w = 0, h = 0;
    GetViewport(x, y, w, h);
    EXPECT_EQ((std::array<int32_t, 4>{x, y, w, h}), (std::array<int32_t, 4>{10, 20, 100, 50}));
    GetScreenSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    SolidSprite(1, 3, 3, 0x00FF00);
    DrawSprite(1, 0, 0);
    // The sprite drawn at (0, 0) appears at the viewport's corner (10, 20).
    EXPECT_EQ(Pixel(10, 20), (Rgb{0, 255, 0}));
    EXPECT_EQ(Pixel(9, 20), kBlackRgb);

    AlphaMode(-0.5);
    SetSmoothing(0);
    EXPECT_EQ(display->smoothTextures, 0);
    // A zero viewport also resets smoothing, alpha, the bound sprite and the blend, texture and
    // alpha-test states.
    display->SetViewport(0, 0, 0, 0);
    EXPECT_EQ(display->smoothTextures, 1);
    EXPECT_FLOAT_EQ(display->currentAlpha, 1.0f);
    EXPECT_EQ(display->boundSprite, -1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
}

TEST_F(Drawing, BindingSetsTheSecondTextureUnitOnlyForTwoSprites) {
    SolidSprite(1, 4, 4, 0xFFFFFF);
    SolidSprite(2, 4, 4, 0x00FF00);
    // Returns the texture bound on unit 1, or -1 when 2D texturing is off there, and selects unit
    // 0 again.
    auto secondUnitOn = [] {
        glext::glActiveTextureARB(GL_TEXTURE1_ARB);
        GLboolean on = glIsEnabled(GL_TEXTURE_2D);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glext::glActiveTextureARB(GL_TEXTURE0_ARB);
        return on ? bound : -1;
    };
    ASSERT_NE(glext::glActiveTextureARB, nullptr);
    BindSprite(*display, 1, 2, false);
    EXPECT_EQ(secondUnitOn(), static_cast<GLint>(display->sprites[2].texture));
    DrawSprite(1, 0, 0);  // the 2D commands bind without a second sprite
    EXPECT_EQ(secondUnitOn(), -1);
    // Changed behind the binding routine's back: the viewport reset still clears it.
    glext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glext::glActiveTextureARB(GL_TEXTURE0_ARB);
    // The reset turns unit 1 off even when it was enabled outside BindSprite.
    display->SetViewport(0, 0, 0, 0);
    EXPECT_EQ(secondUnitOn(), -1);
    // With true and no second sprite, unit 0 gets sprite 1's mip texture.
    BindSprite(*display, 1, -1, true);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(display->sprites[1].mipTexture));
}

TEST_F(Drawing, SmoothingChoosesTheFilter) {
    SolidSprite(1, 4, 4, 0xFFFFFF);
    for (int32_t flag : {0, 1}) {
        SetSmoothing(flag);
        // The filter is set at draw time, so it is read from the texture bound after drawing.
        DrawSprite(1, 0, 0);
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, flag ? GL_LINEAR : GL_NEAREST);
    }
}

TEST_F(Drawing, FreeAndUnknownSpritesDrawNoPicture) {
    // A free sprite, a negative number and one out of range all leave the screen black.
    DrawSprite(9, 0, 0);
    DrawSprite(-3, 0, 0);
    DrawSprite(70000, 0, 0);
    RotoSprite(70000, 0, 0, 10);
    EXPECT_EQ(Pixel(0, 0), kBlackRgb);
}

}  // namespace
}  // namespace gfxtest
