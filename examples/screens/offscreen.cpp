// Offscreen screens and saving a screenshot: a small scene is drawn into a sprite
// each frame and the sprite is shown four times, turned and zoomed; S saves the whole
// window as screenshot.png beside the program. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Screens: offscreen";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    const int32_t target = 0, canvas = GenSprite();
    CreateOffscreen(target, canvas, 160, 120);
    RtString message = "S: save a screenshot";
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        // Into the sprite: a bouncing square over stripes.
        UseOffscreen(target);
        ClearScreen(0x202060);
        for (int32_t i = 0; i < 8; ++i) DrawRect(0, i * 16, 160, 8, 0x303080);
        double x = 70 + 60 * SinDeg(frame * 3), y = 50 + 40 * CosDeg(frame * 5);
        DrawRect(x, y, 20, 20, 0x30C0FF);
        Print("offscreen", 8, 8);
        UseOffscreen(-1);

        // Onto the screen: the sprite, four times.
        ClearScreen(0x101010);
        DrawSprite(canvas, 20, 40);
        RotoSprite(canvas, 460, 120, frame);
        RotoZoomSprite(canvas, 160, 340, -frame / 2.0, 1.5);
        ZoomSprite(canvas, 470, 340, 1.8, 0.8);
        if (UpperCase(InKey()) == "S") {
            SaveScreen("screenshot.png");
            message = FileExists("screenshot.png") ? "Saved screenshot.png" : "Could not save";
        }
        Print(message, 8, 8);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
