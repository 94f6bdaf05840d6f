// Sprite collision by pixels: the arrow keys move one runner over another. The test
// looks at opaque pixels only, so the boxes around them may overlap while the runners
// do not touch; the screen turns red when they do. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Sprites: collision";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    const int32_t runner = 0;
    SetTransparency(0xFF00FF);
    LoadSprite("media/runner.bmp", runner);
    int32_t width, height;
    GetSpriteSize(runner, width, height);

    double x = 200, y = 220;
    bool byHand = false;
    const double otherX = 300, otherY = 220;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        double dx = KeyState(KEY_RIGHT) - KeyState(KEY_LEFT), dy = KeyState(KEY_DOWN) - KeyState(KEY_UP);
        if (dx != 0 || dy != 0) byHand = true;
        x += 2 * dx;
        y += 2 * dy;
        if (!byHand) x = 250 + 50 * SinDeg(frame * 3);  // it walks by itself until a key is pressed
        int32_t hit = SpriteCollision(runner, -1, x, y, runner, -1, otherX, otherY);
        bool boxes = x < otherX + width && otherX < x + width && y < otherY + height && otherY < y + height;

        ClearScreen(hit ? 0x2020A0 : 0x303030);
        DrawRect(x, y, width, height, 0x505050);
        DrawRect(otherX, otherY, width, height, 0x505050);
        DrawSprite(runner, otherX, otherY);
        DrawSprite(runner, x, y);
        Print(hit ? "The runners touch" : (boxes ? "Only the boxes overlap" : "Apart"), 8, 8);
        Print("Arrow keys: move", 8, 460);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
