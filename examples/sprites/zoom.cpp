// Zooming sprites: the runner grows and shrinks about its centre; Up and Down zoom,
// the mouse wheel too, and Space switches smoothing between nearest texel and linear.
// Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Sprites: zoom";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    const int32_t runner = 0;
    SetTransparency(0xFF00FF);
    LoadSprite("media/runner.bmp", runner);

    double zoom = 4;
    int32_t smooth = 0;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        if (KeyState(KEY_UP) && zoom < 10) zoom *= 1.02;
        if (KeyState(KEY_DOWN) && zoom > 0.2) zoom /= 1.02;
        zoom *= Power(1.1, MouseAxis(2) / 120.0);
        if (InKey() == " ") smooth = 1 - smooth;
        SetSmoothing(smooth);

        ClearScreen(0x204020);
        ZoomSprite(runner, 240, 240, zoom, zoom);
        // Zoomed on one axis only: squashed and stretched by a wave.
        double wave = 1 + 0.5 * SinDeg(frame * 4);
        ZoomSprite(runner, 520, 120, 2 * wave, 2 / wave);
        RotoZoomSprite(runner, 520, 360, frame * 2, 1 + wave);
        StretchSprite(runner, 8, 400, 120, 40);  // into a rectangle
        Print("Up/Down or wheel: zoom " + FormatNumber(1, 2, zoom) + "   Space: smoothing " + NumberToText(smooth), 8, 8);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
