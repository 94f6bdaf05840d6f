// Line files: a text file read and written as numbered lines without a channel. The
// program keeps a small high-score table in scores.txt, one score a line; Space adds
// a random score and the table stays sorted. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Files: line files";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

const int32_t kLines = 8;

void AddScore(int32_t score) {
    for (int32_t line = 0; line < kLines; ++line) {
        int32_t here = GetLineInteger("scores.txt", line);
        if (score > here) {
            PutLine("scores.txt", line, NumberToText(score));
            score = here;  // the one pushed down moves on to the next line
        }
    }
}

void GameMain() {
    if (FileExists("scores.txt") == 0)
        for (int32_t line = 0; line < kLines; ++line) PutLine("scores.txt", line, NumberToText(800 - 100 * line));
    SelectLineFile();  // writes the file now
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        if (InKey() == " ") {
            AddScore(Random(1000));
            SelectLineFile();
        }
        ClearScreen(0x203038);
        Print("scores.txt, line by line", 16, 16);
        for (int32_t line = 0; line < kLines; ++line)
            Print(NumberToText(line) + ":  " + GetLine("scores.txt", line), 32, 48 + 16 * line);
        Print("Space: add a random score", 16, 460);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
