// The smallest windowed program: a window whose colour changes every frame.
// Escape (or closing the window) ends it.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.frameRate = 60;
    projectSettings.programName = "Hello";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        int32_t red = frame % 256;
        int32_t blue = 255 - red;
        ClearScreen(red + 64 * 256 + blue * 65536);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
