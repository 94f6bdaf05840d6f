// The process entry of every program built on the engine. A program supplies
// ProjectSettings and GameMain; this file is linked only when the program has no main
// of its own (test programs bring theirs).
#include <cstdio>

#include "gfx2d/opengl_ruduviro.h"
#include "platform/process.h"
#include "quendar/lifecycle.h"
#include "quendar/runtime_errors.h"
#include "program/lifecycle.h"
#include "runtime/end_hook.h"
#include "runtime/error_log.h"

void ProcessEntry(bool showWindow) {
    SetCommandLine(platform::CommandLine().c_str());
    ProjectSettings();
    if (!StartEngine(showWindow)) {
        char line[1024];
        std::snprintf(line, sizeof line, "%s: the window with its OpenGL context could not be created: %s",
                      projectSettings.programName.data,
                      display != nullptr ? display->window.LastError().c_str() : "no display");
        std::fprintf(stderr, "%s\n", line);
        AppendErrorLog(line);
        SetProgramExitCode(1);
        EndProgram();
    }
    runtimeErrors = {0, 0, 0};
    GameMain();
    EndProgram();
}

int main() { ProcessEntry(true); }
