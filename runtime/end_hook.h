// The one way out of a running program. EndProgram (every END, runtime error, close
// request and return from the main function) calls the handler the program installs at
// start-up, which shuts the engine down and leaves the process; without a handler the
// process leaves at once. The process leaves with exit code 0, or 1 when a runtime
// error ended it or start-up failed.
#pragma once

using ProgramEndHandler = void (*)();
void SetProgramEndHandler(ProgramEndHandler handler);
void SetProgramExitCode(int code);
// The exit code to leave with; taken once, so it starts from 0 again.
int TakeProgramExitCode();
