// Music: a tune loops in the background. P plays it again, S stops it, R rewinds it,
// Up and Down change the volume. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Music";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    double volume = 0.8;
    PlayMusic("media/tune.ogg", 1);  // 1: loop
    SetMusicVolume(volume);
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        RtString key = UpperCase(InKey());
        if (key == "P") PlayMusic("media/tune.ogg", 1);
        if (key == "S") StopMusic();
        if (key == "R") RewindMusic();
        int32_t step = KeyState(KEY_UP) - KeyState(KEY_DOWN);
        if (step != 0) {
            volume = volume + 0.01 * step < 0 ? 0 : (volume + 0.01 * step > 1 ? 1 : volume + 0.01 * step);
            SetMusicVolume(volume);
        }

        ClearScreen(0x301828);
        bool playing = MusicPlaying() != 0;
        // Bars that dance while the music plays.
        for (int32_t bar = 0; bar < 16; ++bar) {
            double height = playing ? 40 + 120 * volume * (1 + SinDeg(frame * 7 + bar * 50)) : 4;
            DrawRect(64 + bar * 32, 400, 24, -height, 0x40A0FF);
        }
        Print(playing ? RtString("Playing media/tune.ogg, looping") : RtString("Stopped"), 16, 16);
        Print("Volume " + FormatNumber(1, 2, volume), 16, 32);
        Print("P: play   S: stop   R: rewind   Up/Down: volume", 16, 440);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
