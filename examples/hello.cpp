// The smallest windowed program: a window whose colour changes every frame.
// Escape (or closing the window) ends it.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.frameRate = 60;
    projectSettings.programName = "Hello";
}

void GameMain() {
    int32_t frame = 0;
    for (;;) {
        int32_t red = frame % 256;
        int32_t blue = 255 - red;
        ClearScreen(red + 64 * 256 + blue * 65536);
        ShowScreen();
        ++frame;
    }
}
