// Sound with pan and volume: a click plays a tone from where the mouse is, the left
// edge in the left speaker and the right edge in the right one, loud at the top and
// soft at the bottom. Space plays it from a ball that bounces from side to side.
// Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Sound: pan and volume";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    const int32_t tone = GenSound();
    LoadSound("media/tone.wav", tone, 4);  // four copies may sound at once
    double ballX = 320, ballSpeed = 4;
    bool wasDown = false;
    RtString last = "Nothing played yet";
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        int32_t x, y, left, right;
        MouseState(x, y, left, right);
        ballX += ballSpeed;
        if (ballX < 20 || ballX > 620) ballSpeed = -ballSpeed;
        double pan = -1, volume = 1;
        bool play = false;
        if (left && !wasDown) {
            pan = x / 320.0 - 1;
            volume = 1 - y / 480.0;
            play = true;
        }
        wasDown = left != 0;
        if (InKey() == " ") {
            pan = ballX / 320 - 1;
            volume = 0.8;
            play = true;
        }
        if (play) {
            int32_t handle = PlaySound(tone, pan, volume);
            last = "pan " + FormatNumber(1, 2, pan) + "  volume " + FormatNumber(1, 2, volume) +
                   (handle < 0 ? RtString("  (no sound device)") : "  on channel " + NumberToText(handle));
        }

        ClearScreen(0x182018);
        for (int32_t band = 0; band < 8; ++band) DrawRect(0, band * 60, 640, 60, 0x101810 + band * 0x040804);
        DrawRect(318, 0, 4, 480, 0x303030);
        DrawRect(ballX - 8, 232, 16, 16, 0x40C0FF);
        Print("Left speaker", 8, 8);
        Print("Right speaker", 528, 8);
        Print("Click: play from here   Space: play from the ball", 8, 440);
        Print(last, 8, 456);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
