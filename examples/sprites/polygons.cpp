// Polygons: a fan of coloured vertices, the runner's picture mapped onto a turning
// quad of two triangles, and a strip waving like a flag. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Sprites: polygons";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    const int32_t runner = 0;
    SetTransparency(0xFF00FF);
    LoadSprite("media/runner.bmp", runner);
    int32_t width, height;
    GetSpriteSize(runner, width, height);

    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        ClearScreen(0x302020);

        // A fan: the centre first, then the rim; each vertex has its own colour.
        StartPoly(-1, 0);
        PolyVector(160, 160, 0, 0, 0xFFFFFF);
        for (int32_t i = 0; i <= 12; ++i) {
            double a = i * 30 + frame;
            PolyVector(160 + 100 * CosDeg(a), 160 - 100 * SinDeg(a), 0, 0, i % 2 ? 0x0000FF : 0xFF8000);
        }
        EndPoly();

        // Two triangles carrying the picture, corners given in its pixels.
        double cx = 460, cy = 160, c = 90 * CosDeg(frame), s = 90 * SinDeg(frame);
        StartPoly(runner, 1);
        PolyVector(cx - c + s, cy - s - c, 0, 0, 0xFFFFFF);
        PolyVector(cx + c + s, cy + s - c, width, 0, 0xFFFFFF);
        PolyVector(cx + c - s, cy + s + c, width, height, 0xFFFFFF);
        PolyVector(cx - c + s, cy - s - c, 0, 0, 0xFFFFFF);
        PolyVector(cx + c - s, cy + s + c, width, height, 0xFFFFFF);
        PolyVector(cx - c - s, cy - s + c, 0, height, 0x80FF80);
        EndPoly();

        // A strip: pairs of vertices along a wave.
        StartPoly(-1, 2);
        for (int32_t i = 0; i <= 20; ++i) {
            double x = 120 + 20 * i, y = 360 + 30 * SinDeg(i * 25 + frame * 4);
            PolyVector(x, y - 40, 0, 0, 0x2020C0 + i * 10);
            PolyVector(x, y + 40, 0, 0, 0x20C0C0);
        }
        EndPoly();
        Print("StartPoly mode 0 fan, 1 triangles, 2 strip", 8, 8);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
