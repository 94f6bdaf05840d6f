// The mouse: a trail follows the pointer, the buttons light up, the wheel changes the
// size of the brush and the left button paints. The right button clears. Escape ends
// the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Input: mouse";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    const int32_t kTrail = 30;  // the last 30 positions, in a ring
    RtArray<double> trailX, trailY, dotX, dotY, dotSize;
    trailX.Dimension(kTrail);
    trailY.Dimension(kTrail);
    double brush = 6;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        int32_t x, y, left, right;
        MouseState(x, y, left, right);
        brush += MouseAxis(2) > 0 ? 1 : (MouseAxis(2) < 0 ? -1 : 0);
        if (brush < 2) brush = 2;
        trailX.At(frame % kTrail) = x;
        trailY.At(frame % kTrail) = y;
        if (left && dotX.size1 < 5000) {
            dotX.Append(x); dotY.Append(y); dotSize.Append(brush);
        }
        if (right) {
            dotX.Empty(); dotY.Empty(); dotSize.Empty();
        }

        ClearScreen(0x302818);
        for (int32_t i = 0; i < dotX.size1; ++i)
            DrawRect(dotX.At(i) - dotSize.At(i) / 2, dotY.At(i) - dotSize.At(i) / 2, dotSize.At(i), dotSize.At(i), 0x40C0FF);
        for (int32_t age = 1; age < kTrail && age < frame; ++age) {
            int32_t older = (frame - age) % kTrail, newer = (frame - age + 1) % kTrail;
            DrawLine(trailX.At(older), trailY.At(older), trailX.At(newer), trailY.At(newer), 0xFFFFFF);
        }
        DrawRect(x - brush / 2, y - brush / 2, brush, brush, 0x00FFFF);
        DrawRect(560, 16, 28, 40, left ? 0x3030FF : 0x606060);
        DrawRect(592, 16, 28, 40, right ? 0x3030FF : 0x606060);
        DrawRect(588, 20, 2, 20, MouseAxis(5) ? 0x3030FF : 0x909090);
        Print("Mouse at " + NumberToText(x) + ", " + NumberToText(y) + "   brush " + NumberToText(brush), 8, 8);
        Print("Left: paint   Right: clear   Wheel: brush size", 8, 460);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
