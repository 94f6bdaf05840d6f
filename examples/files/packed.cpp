// A packed file: this program reads poem.txt through a file channel. The build appends
// the file to a copy of the program (build/examples/files/single/packed), so that copy
// finds it with no file on the disk; the plain build has no poem.txt beside it and says
// so. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Files: a packed file";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    RtArray<RtString> lines;
    int32_t channel = GenFile();
    if (FileExists("poem.txt") && OpenFile(channel, "poem.txt", 1)) {
        while (!EndOfFile(channel)) {
            RtString line;
            ReadLine(channel, line);
            lines.Append(line);
        }
        CloseFile(channel);
    } else {
        ClearError();
        lines.Append("No poem.txt: run the packed copy, build/examples/files/single/packed");
    }
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        ClearScreen(0x182838);
        Print("poem.txt, from the media pack:", 16, 16);
        for (int32_t i = 0; i < lines.size1; ++i) Print(lines.At(i), 16 + 4 * SinDeg(frame * 3 + i * 40), 48 + 16 * i);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
