// INI files: settings.ini keeps how often the program ran and a colour the arrow keys
// choose. The values are read when the program starts and written back when it ends.
// Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Files: INI";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    IniOpen("settings.ini");
    int32_t runs = IniGet("program", "runs", "0").ToInt() + 1;
    IniPut("program", "runs", NumberToText(runs));
    int32_t hue = IniGet("look", "hue", "120").ToInt();
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        int32_t step = KeyState(KEY_RIGHT) - KeyState(KEY_LEFT);
        if (step != 0) {
            hue = (hue + 2 * step + 360) % 360;
            IniPut("look", "hue", NumberToText(hue));  // reaches the disk at the end
        }
        int32_t red = 128 + 100 * CosDeg(hue), green = 128 + 100 * CosDeg(hue - 120), blue = 128 + 100 * CosDeg(hue + 120);
        ClearScreen(red / 3 + green / 3 * 256 + blue / 3 * 65536);
        DrawRect(220, 140, 200, 200, red + green * 256 + blue * 65536);
        Print("settings.ini", 16, 16);
        Print("[program] runs = " + IniGet("program", "runs", "?"), 16, 40);
        Print("[look]    hue  = " + IniGet("look", "hue", "?"), 16, 56);
        Print("Left/Right: change the hue; it is kept for the next run", 16, 460);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
