// Backgrounds: the screen or a picture cut into tiles, drawn back pixel for pixel.
#include <gtest/gtest.h>

#include "quendar/display.h"
#include "quendar/lifecycle.h"
#include "text_test_support.h"

namespace texttest {
namespace {

using Backgrounds = TextScreenTest;

// Reads as black wherever nothing is drawn or a background was discarded.
const Rgb kBlack{0, 0, 0};

// Reads the limit from the fixture's current GL context; the tests skip their checks when tiles of
// their size cannot exist.
int32_t MaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// A picture whose every pixel tells where it sits.
Rgb PatternAt(int x, int y) { return {x & 255, y & 255, (x >> 8) * 64 + (y >> 8) * 16}; }

// Rows of 4-byte RGBA, alpha 255 everywhere; the offset is computed in size_t so large pictures
// cannot overflow int, and for example (600, 300) holds {88, 44, 144}.
DecodedImage PatternPicture(int width, int height) {
    DecodedImage image;
    EXPECT_TRUE(image.Resize(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = image.pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
            const Rgb colour = PatternAt(x, y);
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(colour[c]);
            pixel[3] = 255;
        }
    return image;
}

// The tile starts at 128 and doubles until it covers both screen sides, capped by the texture
// limit: 640 x 480 gives 1024, or 512 under a limit of 512; 100 x 50 stays at 128; 1025 x 10 needs
// 2048; 5000 x 10 is capped at 2048.
TEST(BackgroundTiles, ScreenTilesDoubleFrom128UpToTheScreenOrTheLargestTexture) {
    struct Case {
        int32_t width, height, maxTexture, tile;
    } cases[] = {
        {640, 480, 16384, 1024}, {640, 480, 512, 512}, {100, 50, 16384, 128},
        {1024, 768, 16384, 1024}, {1025, 10, 8192, 2048}, {5000, 10, 2048, 2048},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenTileSize(c.width, c.height, c.maxTexture), c.tile) << c.width << " x " << c.height;
}

TEST_F(Backgrounds, TheScreenBecomesOneTileAndDrawsBackUnchanged) {
    // 640 x 480 fits one 1024 tile only if textures of that size are allowed.
    ASSERT_GE(MaxTextureSize(), 1024);
    DrawRect(0, 0, 320, 240, 0x0000FF);
    DrawRect(320, 0, 320, 240, 0x00FF00);
    DrawRect(0, 240, 320, 240, 0xFF0000);
    DrawRect(320, 240, 320, 240, 0xFFFFFF);
    // One pixel in the last column, first row, shows that the tile keeps the screen's right edge
    // and top.
    SetPixel(639, 0, 0x808080);
    UseScreenAsBackground();
    const BackgroundImage& record = display->backgrounds[0];
    EXPECT_EQ(record.columns, 1);
    EXPECT_EQ(record.rows, 1);
    EXPECT_EQ(record.tileTextureWidth[0], 1024);
    EXPECT_EQ(record.tileTextureHeight[0], 1024);
    EXPECT_EQ(record.usedWidth[0], 640);
    EXPECT_EQ(record.usedHeight[0], 480);

    // Reads the screen before clearing it; drawing the background must give back the same pixels.
    const std::vector<Rgb> screen = Block(0, 0, 640, 480);
    display->ClearWithColour(0);
    DrawBackground(0);
    EXPECT_EQ(Block(0, 0, 640, 480), screen);

    // Taking the screen again reuses the tile's texture.
    const int32_t texture = record.tileTexture[0];
    // The record is a reference, so this reads the tile texture the second capture left.
    UseScreenAsBackground();
    EXPECT_EQ(record.tileTexture[0], texture);
}

TEST_F(Backgrounds, APictureIsCutInto512PixelTiles) {
    ASSERT_GE(MaxTextureSize(), 512);
    // 1000 x 600 needs 2 columns and 2 rows of 512.
    ASSERT_EQ(SetBackgroundFromImage(*display, 2, PatternPicture(1000, 600)), 1);
    const BackgroundImage& record = display->backgrounds[2];
    EXPECT_EQ(record.columns, 2);
    EXPECT_EQ(record.rows, 2);
    // Tile indices 0, 1, 8 and 9 show that the grid is stored 8 tiles to a row.
    for (int32_t tile : {0, 1, 8, 9}) {
        EXPECT_NE(record.tileTexture[tile], 0) << tile;
        EXPECT_EQ(record.tileTextureWidth[tile], 512) << tile;
        EXPECT_EQ(record.usedWidth[tile], 512) << tile;
        EXPECT_EQ(record.usedHeight[tile], 512) << tile;
    }
    DrawBackground(2);
    // A sample of every 7th row and 5th column, then the pixels on each side of the 511/512 seam
    // and the last corner.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) ASSERT_EQ(Pixel(x, y), PatternAt(x, y)) << "pixel " << x << ", " << y;
    for (auto [x, y] : {std::pair{511, 0}, {512, 0}, {639, 479}, {511, 479}})
        EXPECT_EQ(Pixel(x, y), PatternAt(x, y)) << "pixel " << x << ", " << y;

    // More than 8 x 8 tiles, or nothing at all, leaves the background as it was.
    EXPECT_EQ(SetBackgroundFromImage(*display, 2, PatternPicture(8 * 512 + 1, 4)), 0);
    EXPECT_EQ(SetBackgroundFromImage(*display, 2, DecodedImage()), 0);
    // Backgrounds are numbered 0-7, so 8 is refused.
    EXPECT_EQ(SetBackgroundFromImage(*display, 8, PatternPicture(4, 4)), 0);
    EXPECT_EQ(record.columns, 2);
    EXPECT_EQ(record.rows, 2);

    FreeBackground(2);
    EXPECT_EQ(record.columns, 0);
    EXPECT_EQ(record.tileTexture[9], 0);
    display->ClearWithColour(0);
    DrawBackground(2);
    EXPECT_EQ(Pixel(10, 10), kBlack);
}

TEST_F(Backgrounds, PictureFilesLoadAndFailuresKeepTheBackground) {
    // The fixture picture is at least 20 x 10, with pixel (x, y) = {12x, 25y, 200}.
    ASSERT_EQ(LoadBackground(1, Fixture("picture.png").c_str()), 1);
    EXPECT_EQ(display->backgrounds[1].columns, 1);
    for (const char* name : {"no_such_picture.png", ""})
        EXPECT_EQ(LoadBackground(1, name), 0) << name;
    // An existing file that is not a picture also fails.
    EXPECT_EQ(LoadBackground(1, Fixture("make_fixtures.py").c_str()), 0);
    EXPECT_EQ(LoadBackground(8, Fixture("picture.png").c_str()), 0);
    EXPECT_EQ(display->backgrounds[1].columns, 1);
    DrawBackground(1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(Pixel(x, y), (Rgb{x * 12, y * 25, 200})) << x << ", " << y;
}

// LoadBmp fills background 0 and draws it; on failure it sets errorNumber, frees background 0 and
// leaves the screen black.
TEST_F(Backgrounds, LoadBmpDrawsThePictureOrClearsTheScreen) {
    LoadBmp(Fixture("picture.png").c_str());
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
    EXPECT_EQ(Pixel(3, 2), (Rgb{36, 50, 200}));
    EXPECT_EQ(display->backgrounds[0].columns, 1);

    // Green is drawn first, so the black read below shows the screen was cleared.
    DrawRect(0, 0, 640, 480, 0x00FF00);
    LoadBmp("no_such_picture.bmp");
    EXPECT_EQ(runtimeErrors.errorNumber, kErrorNoSuchFile);
    EXPECT_EQ(display->backgrounds[0].columns, 0);
    EXPECT_EQ(display->backgrounds[0].tileTexture[0], 0);
    EXPECT_EQ(Pixel(3, 2), kBlack);
    EXPECT_EQ(Pixel(600, 400), kBlack);
}

// Background 0, from the screen or from a picture, stands behind every frame the frame end
// begins, over the whole window whatever viewport the program left, until ClearScreen
// discards it.
TEST_F(Backgrounds, BackgroundZeroStandsBehindEveryFrameUntilClearScreen) {
    // Windows of tests running beside this one take the focus; the frame end must not
    // pause for that.
    SetPauseOnDeactivation(0);
    const Rgb kGreen{0, 255, 0};
    struct Case {
        const char* what;
        void (*make)();
        struct Point {
            int x, y;
            Rgb colour;
        } points[2];
    } cases[] = {
        {"screen",
         [] {
             DrawRect(0, 0, 320, 240, 0x0000FF);
             DrawRect(320, 240, 320, 240, 0xFFFFFF);
             UseScreenAsBackground();
         },
         {{10, 10, {255, 0, 0}}, {630, 470, {255, 255, 255}}}},
        {"picture", [] { LoadBmp(Fixture("picture.png").c_str()); },
         {{3, 2, {36, 50, 200}}, {600, 400, kGreen}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins without backgrounds, so the first case cannot feed the second.
        ReleaseAllBackgrounds(*display);
        display->ClearWithColour(0);
        c.make();
        ASSERT_EQ(runtimeErrors.errorNumber, 0);
        // Green over the whole screen: any pixel that still reads green shows the frame end drew
        // no background there.
        display->ClearWithColour(0x00FF00);
        for (int frame = 0; frame < 2; ++frame) {
            // The viewport is set before each frame; (10, 10) and (630, 470) lie outside it and
            // must still show the background.
            SetViewport(100, 100, 50, 50);
            ShowScreen();
            for (const auto& point : c.points) EXPECT_EQ(Pixel(point.x, point.y), point.colour) << frame;
        }
        // Colours are given with red in the low byte, so 0xFF000000 aside, 0xFF0000 reads as {0,
        // 0, 255}.
        ClearScreen(0xFF0000);
        EXPECT_EQ(display->backgrounds[0].columns, 0);
        ShowScreen();
        for (const auto& point : c.points) EXPECT_EQ(Pixel(point.x, point.y), (Rgb{0, 0, 255}));
    }
}

// Other backgrounds are drawn only when the program asks.
TEST_F(Backgrounds, OtherBackgroundsAreNotDrawnByTheFrameEnd) {
    SetPauseOnDeactivation(0);  // as above
    // Background 1 is loaded, yet after the frame end the screen keeps its green.
    ASSERT_EQ(LoadBackground(1, Fixture("picture.png").c_str()), 1);
    display->ClearWithColour(0x00FF00);
    ShowScreen();
    EXPECT_EQ(Pixel(3, 2), (Rgb{0, 255, 0}));
}

}  // namespace
}  // namespace texttest
