// Your own program: a picture in a window. Escape (or closing the window) ends it.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 320;
    projectSettings.screenHeight = 240;
    projectSettings.frameRate = 60;
    projectSettings.programName = "Starter";
}

void GameMain() {
    int32_t star = GenSprite();
    LoadSprite("Media/star.bmp", star);  // beside the program, or packed into it
    for (;;) {
        ClearScreen(0);
        DrawSprite(star, 128, 88);
        ShowScreen();
    }
}
