// A movie: it plays over the window when the program starts and again on M; a key
// press or a click skips it. Between showings a count of the showings is shown.
// Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Movie";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    int32_t showings = 0;
    RtString outcome;
    bool play = true;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        if (play) {
            int32_t result = PlayMovie("media/movie.ogv", 0);  // returns when it ends or is skipped
            outcome = result == 3 ? RtString("The movie cannot be played") : RtString("The movie ended");
            ++showings;
        }
        play = UpperCase(InKey()) == "M";

        ClearScreen(0x202030);
        Print(outcome + " (" + NumberToText(showings) + " showings)", 16, 16);
        Print("M: play it again", 16, 440);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
