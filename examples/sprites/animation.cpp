// Frames of an animation sheet: the program paints a sheet of eight 32 x 32 frames of a
// turning wheel, saves it as media/wheel.png and loads it back; SetSpriteAnim cuts it
// into frames and DrawAnim shows one frame at a time. Left and Right change the speed.
// Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Sprites: animation frames";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

constexpr int32_t kOpaque = -16777216;  // alpha 255 in the top byte

// A sheet 256 x 32: frame f shows a wheel with its spoke turned f * 45 / 8 degrees.
void PaintSheet(int32_t sprite) {
    RtArray<int32_t> pixels;
    pixels.Dimension(256 * 32);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            double dx = x % 32 - 15.5, dy = y - 15.5;
            double radius = SquareRoot(dx * dx + dy * dy);
            double turn = FloatRemainder(ArcTan2Deg(dy, dx) + 360 - (x / 32) * 11.25, 90);
            int32_t colour = 0;  // alpha 0: see-through
            if (radius < 15) colour = kOpaque + ((turn < 12 || radius < 4) ? 0x20A0FF : 0x604020);
            if (radius >= 13 && radius < 15) colour = kOpaque + 0x303030;
            pixels.At(y * 256 + x) = colour;
        }
    }
    Mem2Sprite(pixels, sprite, 256, 32);
}

void GameMain() {
    const int32_t wheel = 0;
    PaintSheet(wheel);
    SaveSprite("media/wheel.png", wheel);
    LoadSprite("media/wheel.png", wheel);
    SetSpriteAnim(wheel, 32, 32);

    double animFrame = 0, speed = 0.25;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        if (KeyState(KEY_RIGHT) && speed < 2) speed += 0.01;
        if (KeyState(KEY_LEFT) && speed > -2) speed -= 0.01;
        animFrame = FloatRemainder(animFrame + speed + 8, 8);

        ClearScreen(0x503828);
        DrawSprite(wheel, 192, 40);  // the whole sheet
        for (int32_t f = 0; f < 8; ++f) Print(NumberToText(f), 204 + 32 * f, 80);
        DrawAnim(wheel, (int32_t)animFrame, 304, 140);
        StretchAnim(wheel, (int32_t)animFrame, 240, 200, 160, 160);
        RotoZoomAnim(wheel, (int32_t)animFrame, 520, 280, frame, 2);
        Print("Left/Right: speed " + FormatNumber(1, 2, speed) + "   frame " + NumberToText((int32_t)animFrame), 8, 8);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
