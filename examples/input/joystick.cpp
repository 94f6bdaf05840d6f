// A joystick or gamepad: its name, two sticks as crosses in their squares, the hat as
// an arrow, and the first two buttons. Without a joystick the screen says so and waits
// for one. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Input: joystick";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

// A square of side 160 at (left, top) with a cross where the stick stands (-1..1).
void DrawStick(double left, double top, double stickX, double stickY) {
    DrawRect(left, top, 160, 160, 0x404040);
    double x = left + 80 + 76 * stickX, y = top + 80 + 76 * stickY;
    DrawLine(x - 8, y, x + 8, y, 0x40FFFF);
    DrawLine(x, y - 8, x, y + 8, 0x40FFFF);
}

void GameMain() {
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        ClearScreen(0x201828);
        if (JoyCount() < 1) {
            Print("No joystick: plug one in", 16, 16);
        } else {
            double x, y, button1, button2;
            JoyState(x, y, button1, button2);
            Print("Joystick 0: " + JoyName(0), 16, 16);
            DrawStick(40, 80, x, y);
            DrawStick(240, 80, JoyRX(0), JoyRY(0));
            Print("X/Y", 40, 250);
            Print("RX/RY", 240, 250);
            // The hat: -1, 0 or 1 on each axis, drawn as a line from the centre.
            int32_t hatX = JoyHatX(0), hatY = JoyHatY(0);
            DrawRect(440, 80, 160, 160, 0x404040);
            DrawLine(520, 160, 520 + 70 * hatX, 160 + 70 * hatY, 0x40FF40);
            DrawRect(516 + 70 * hatX, 156 + 70 * hatY, 9, 9, 0x40FF40);
            Print("Hat " + NumberToText(hatX) + ", " + NumberToText(hatY), 440, 250);
            DrawRect(40, 300, 60, 60, button1 != 0 ? 0x3030FF : 0x606060);
            DrawRect(120, 300, 60, 60, button2 != 0 ? 0x3030FF : 0x606060);
        }
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
