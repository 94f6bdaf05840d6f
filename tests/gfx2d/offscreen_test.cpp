// Offscreen targets and grabs in a real GL context: with framebuffer objects, and with
// the emulation on the back buffer that runs where the driver has none.
#include <gtest/gtest.h>

#include <vector>

#include "gfx2d/gl_extensions.h"
#include "text_test_support.h"

namespace texttest {
namespace {

using Offscreen = TextScreenTest;

// The Rgb constants are colours as Pixel and Block read them back. The int32_t colours on the next
// line keep red in the low byte, so drawing 0x0000FF reads back as kRed and 0xFF0000 as kBlue.
const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kMagenta{255, 0, 255};
constexpr int32_t kRedColour = 0x0000FF, kGreenColour = 0x00FF00, kBlueColour = 0xFF0000, kKey = 0xFF00FF;

// Hides the framebuffer-object entry points while it lives, so targets are emulated.
class WithoutFramebufferObjects {
public:
    // The constructor saves the current entry point before nulling it, and the destructor puts
    // back exactly what was saved. Nested instances therefore restore in reverse order.
    WithoutFramebufferObjects() : generate_(glext::glGenFramebuffersEXT) { glext::glGenFramebuffersEXT = nullptr; }
    ~WithoutFramebufferObjects() { glext::glGenFramebuffersEXT = generate_; }

private:
    PFNGLGENFRAMEBUFFERSEXTPROC generate_;
};

void CreateTarget(bool emulated, int32_t target, int32_t sprite, int32_t width, int32_t height) {
    if (emulated) {
        WithoutFramebufferObjects hidden;
        CreateOffscreen(target, sprite, width, height);
    } else {
        CreateOffscreen(target, sprite, width, height);
    }
}

// The parameter is true for an emulated target. testing::Bool() runs false first, then true.
class OffscreenModes : public TextScreenTest, public testing::WithParamInterface<bool> {};

TEST_P(OffscreenModes, DrawingLandsInTheSpriteAndNotOnTheScreen) {
    const bool emulated = GetParam();
    // Without the entry point in this driver, both parameter values would test emulation.
    ASSERT_NE(glext::glGenFramebuffersEXT, nullptr) << "the driver here has framebuffer objects";
    // The key is set before the target exists. Per the batch test, whatever an emulated target was
    // not drawn on comes back transparent by this key.
    SetTransparency(kKey);
    DrawRect(0, 0, 64, 64, kRedColour);
    CreateTarget(emulated, 3, 10, 40, 20);
    // An emulated target leaves its table entry with width 0. A framebuffer-object target gives it
    // a nonzero width.
    EXPECT_EQ(display->offscreenTargets[3].width == 0, emulated);
    int32_t width = 0, height = 0;
    GetSpriteSize(10, width, height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 20);

    UseOffscreen(3);
    EXPECT_EQ(display->currentTarget, 3);
    EXPECT_EQ(display->viewportWidth, 40);
    EXPECT_EQ(display->viewportHeight, 20);
    DrawRect(2, 3, 5, 4, kGreenColour);
    // DrawRect(2, 3, 5, 4) covers x 2..6 and y 3..6 inclusive. So (6, 6) is the last green pixel
    // and (7, 7) lies outside it.
    EXPECT_EQ(GetPixel(2, 3), kGreenColour);
    EXPECT_EQ(GetPixel(6, 6), kGreenColour);
    EXPECT_NE(GetPixel(7, 7), kGreenColour);
    // x = 40 is one past the 40-wide target, and GetPixel returns 0 there.
    EXPECT_EQ(GetPixel(40, 0), 0) << "outside the target";
    UseOffscreen(-1);
    EXPECT_EQ(display->currentTarget, -1);
    EXPECT_EQ(display->viewportWidth, 640);
    EXPECT_EQ(Block(0, 0, 64, 64), std::vector<Rgb>(64 * 64, kRed)) << "the screen beneath is untouched";

    // A second visit draws on top of what the sprite holds; the frame end leaves it.
    UseOffscreen(3);
    DrawRect(30, 10, 2, 2, kBlueColour);
    LeaveOffscreen(*display);
    EXPECT_EQ(display->currentTarget, -1);
    EXPECT_EQ(Block(0, 0, 64, 64), std::vector<Rgb>(64 * 64, kRed));

    // The screen is cleared to black so that sprite texels never drawn read kBlack.
    display->ClearWithColour(0);
    // The loops cover 42 x 22 pixels, two beyond the 40 x 20 sprite on each axis, so pixels past
    // its edge must stay black.
    DrawSprite(10, 100, 100);
    for (int y = 100; y < 122; ++y)
        for (int x = 100; x < 142; ++x) {
            const int u = x - 100, v = y - 100;
            Rgb expected = kBlack;
            if (u >= 2 && u < 7 && v >= 3 && v < 7) expected = kGreen;
            if (u >= 30 && u < 32 && v >= 10 && v < 12) expected = kBlue;
            ASSERT_EQ(Pixel(x, y), expected) << "sprite pixel " << u << ", " << v;
        }
}

INSTANTIATE_TEST_SUITE_P(FramebufferObjectsAndEmulation, OffscreenModes, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Emulated" : "FramebufferObject";
                         });

TEST_F(Offscreen, TargetsOutsideTheTableAndUnmadeTargetsAreIgnored) {
    // Each call is rejected: index 32 is outside the table, -1 is no target, and width 0 is
    // refused. Sprite 5 therefore stays unmade.
    CreateOffscreen(32, 5, 16, 16);
    CreateOffscreen(-1, 5, 16, 16);
    CreateOffscreen(0, 5, 0, 16);
    EXPECT_EQ(display->sprites[5].width, 0);
    // The distinctive 50-pixel viewport shows that an ignored UseOffscreen leaves the viewport
    // alone.
    display->SetViewport(10, 10, 50, 50);
    // 32 and 1000 lie outside the table, and 4 has not been created yet.
    for (int32_t target : {32, 1000, 4}) {
        UseOffscreen(target);
        EXPECT_EQ(display->currentTarget, -1) << target;
        EXPECT_EQ(display->viewportWidth, 50) << target;
    }
    // A target whose sprite was freed has nothing to draw into.
    CreateOffscreen(4, 5, 16, 16);
    FreeSprite(5);
    UseOffscreen(4);
    EXPECT_EQ(display->currentTarget, -1);
    // Going back to the screen with no target in use only resets the viewport.
    UseOffscreen(-1);
    // Even with currentTarget already -1, UseOffscreen(-1) resets the viewport to the full 640 x
    // 480 at the origin.
    EXPECT_EQ(display->viewportX, 0);
    EXPECT_EQ(display->viewportWidth, 640);
    EXPECT_EQ(display->viewportHeight, 480);
}

TEST_F(Offscreen, RecreatingTheTargetInUseReturnsToTheScreenFirst) {
    CreateOffscreen(2, 8, 32, 32);
    UseOffscreen(2);
    CreateOffscreen(2, 8, 64, 16);
    EXPECT_EQ(display->currentTarget, -1);
    DrawRect(0, 0, 4, 4, kGreenColour);
    EXPECT_EQ(Pixel(1, 1), kGreen) << "drawing goes to the screen again";
    UseOffscreen(2);
    DrawRect(0, 0, 64, 16, kBlueColour);
    UseOffscreen(-1);
    display->ClearWithColour(0);
    DrawSprite(8, 0, 0);
    // (63, 15) is the last pixel of the new 64 x 16 size. Column 64 and row 16 are black, so the
    // sprite really is 64 x 16 and not the old 32 x 32.
    EXPECT_EQ(Pixel(63, 15), kBlue);
    EXPECT_EQ(Pixel(64, 15), kBlack);
    EXPECT_EQ(Pixel(0, 16), kBlack);
}

TEST_F(Offscreen, GrabCopiesTheAreaAndKeysOutTheKeyWithoutFramebufferAlpha) {
    struct Case {
        int32_t alphaBits;
        Rgb keyedPixel;  // a key-coloured pixel of the area, drawn back over grey
    } cases[] = {{0, {64, 64, 64}}, {8, kMagenta}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alphaBits);
        display->ClearWithColour(0);
        display->framebufferAlphaBits = c.alphaBits;
        SetTransparency(kKey);
        SetPixel(4, 4, 0x123456);  // where the key is tried out
        DrawRect(20, 30, 8, 6, kBlueColour);
        DrawRect(20, 30, 3, 2, kKey);
        ASSERT_EQ(GrabSprite(7, 20, 30, 8, 6), 1);
        // 0x123456 reads back as R 0x56, G 0x34, B 0x12, since the low byte is red. This proves
        // the grab restored the pixel it used for its trial.
        EXPECT_EQ(Pixel(4, 4), (Rgb{0x56, 0x34, 0x12})) << "the trial pixel is put back";
        int32_t width = 0, height = 0;
        GetSpriteSize(7, width, height);
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 6);

        display->ClearWithColour(0x404040);
        DrawSprite(7, 200, 100);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                // The 9 x 7 loop reaches one beyond the 8 x 6 sprite, where the grey must show.
                // The top-left 3 x 2 block is the keyed area.
                Rgb expected = x == 8 || y == 6 ? Rgb{64, 64, 64} : x < 3 && y < 2 ? c.keyedPixel : kBlue;
                ASSERT_EQ(Pixel(200 + x, 100 + y), expected) << "pixel " << x << ", " << y;
            }
    }
}

TEST_F(Offscreen, GrabReusesATextureOfTheSameSizeAndRejectsBadAreas) {
    DrawRect(0, 0, 20, 20, kRedColour);
    ASSERT_EQ(GrabSprite(3, 0, 0, 20, 20), 1);
    const uint32_t texture = display->sprites[3].texture;
    SetSpriteAnim(3, 10, 10);
    DrawRect(0, 0, 20, 20, kGreenColour);
    // A 17 x 30 area rounds up to a 32 x 32 texture, the same as 20 x 20, so the texture name is
    // reused.
    ASSERT_EQ(GrabSprite(3, 0, 0, 17, 30), 1);  // still a 32 x 32 texture
    EXPECT_EQ(display->sprites[3].texture, texture);
    EXPECT_EQ(display->sprites[3].frameWidth, 0) << "the frame size is cleared";
    EXPECT_EQ(display->sprites[3].width, 17);
    // A 40 x 8 area needs 64 x 16: 40 rounds up to 64, and 8 is raised to the 16 minimum.
    ASSERT_EQ(GrabSprite(3, 0, 0, 40, 8), 1);
    EXPECT_EQ(display->sprites[3].textureWidth, 64);
    EXPECT_EQ(display->sprites[3].textureHeight, 16);
    struct Area {
        int32_t sprite, width, height;
    } refused[] = {{-1, 8, 8}, {65536, 8, 8}, {3, 0, 8}, {3, 8, -2}, {3, 20000, 8}};
    for (const Area& area : refused)
        EXPECT_EQ(GrabSprite(area.sprite, 0, 0, area.width, area.height), 0) << area.sprite << " " << area.width;
    EXPECT_EQ(display->sprites[3].width, 40) << "a refused grab changes nothing";
}

}  // namespace
}  // namespace texttest
