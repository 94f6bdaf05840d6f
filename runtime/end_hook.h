// The one way out of a running program. EndProgram (every END, runtime error, close
// request and return from the main function) calls the handler the program installs at
// start-up, which shuts the engine down and leaves the process; without a handler the
// process leaves at once.
#pragma once

using ProgramEndHandler = void (*)();
void SetProgramEndHandler(ProgramEndHandler handler);
