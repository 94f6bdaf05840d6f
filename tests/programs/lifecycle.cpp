// A program the lifecycle tests start as a process. What it does is chosen by the
// environment: QUENDAR_TEST_MODE and QUENDAR_TEST_TITLE.
//   frames    shows three frames and returns from its main function
//   loop      shows frames until something ends it, printing each frame's number
//   noescape  the same with Escape switched off
//   error     debug mode on: sets line 42 of module 3, then indexes out of bounds
//   plainerror  the same with debug mode off
//   quitend   changes an INI file and a line file in its temporary folder, shows a frame
//             and returns; its quit hook prints "quit hook" and ends the program (END)
//   quiterror the same, but the quit hook indexes out of bounds
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "quendar.h"

namespace {
const char* Mode() {
    const char* mode = std::getenv("QUENDAR_TEST_MODE");
    return mode != nullptr ? mode : "frames";
}
bool ModeIs(const char* name) { return std::strcmp(Mode(), name) == 0; }

std::string InTempFolder(const char* name) { return std::string(std::getenv("TMPDIR")) + "/" + name; }

void QuitHook() {
    std::printf("quit hook\n");
    std::fflush(stdout);
    if (ModeIs("quiterror")) {
        RtArray<int32_t> cells;
        cells.Dimension(2);
        cells.At(5) = 1;
    }
    EndProgram();
}

const FunctionEntry kFunctions[] = {{QuitHook, "QND_ON_QUIT"}, {nullptr, nullptr}};
}  // namespace

void ProjectSettings() {
    projectSettings.screenWidth = 320;
    projectSettings.screenHeight = 240;
    projectSettings.frameRate = 60;
    projectSettings.debugMode = ModeIs("error") ? 1 : 0;
    const char* title = std::getenv("QUENDAR_TEST_TITLE");
    projectSettings.programName = title != nullptr ? title : "Lifecycle";
}

void GameMain() {
    if (ModeIs("error") || ModeIs("plainerror")) {
        RtArray<int32_t> cells;
        cells.Dimension(4);
        SetCurrentLine(3, 42);
        cells.At(4) = 1;
    }
    if (ModeIs("quitend") || ModeIs("quiterror")) {
        SetFunctionTable(kFunctions);
        std::ofstream(InTempFolder("lines.txt")) << "old\n";
        IniOpen(InTempFolder("settings.ini").c_str());
        IniPut("game", "score", "42");
        PutLine(InTempFolder("lines.txt").c_str(), 0, "new");
        ShowScreen();
        return;
    }
    if (ModeIs("noescape")) SetEscapeEndsProgram(0);
    int32_t frames = ModeIs("frames") ? 3 : -1;
    for (int32_t frame = 0; frame != frames; ++frame) {
        ClearScreen(frame % 2 == 0 ? 0x0000FF : 0x00FF00);
        ShowScreen();
        std::printf("frame %d\n", frame);
        std::fflush(stdout);
    }
}
