// Turning sprites: the runner turns about its centre; Left and Right turn it by hand,
// Space lets it spin on its own. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Sprites: rotation";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    const int32_t runner = 0;
    SetTransparency(0xFF00FF);  // magenta pixels of the picture are see-through
    LoadSprite("media/runner.bmp", runner);
    SetSmoothing(1);

    double angle = 0;
    bool spinning = true;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        if (KeyState(KEY_LEFT)) angle += 3;
        if (KeyState(KEY_RIGHT)) angle -= 3;
        if (InKey() == " ") spinning = !spinning;
        if (spinning) angle += 1;

        ClearScreen(0x403020);
        RotoSprite(runner, 320, 240, angle);
        // Eight copies around it, each turned a further 45 degrees.
        for (int32_t i = 0; i < 8; ++i) {
            double around = angle + 45 * i;
            RotoSprite(runner, 320 + 150 * CosDeg(around), 240 - 150 * SinDeg(around), around);
        }
        Print("Left/Right: turn   Space: spin on/off   angle " + NumberToText(FloatRemainder(angle, 360)), 8, 8);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
