// Start-up and shutdown of the engine, and the pieces of the frame end.
#pragma once

#include "quendar/services.h"

// The process entry: stores the command line, calls ProjectSettings, starts the
// engine, clears the error state, calls GameMain, then ends the program.
[[noreturn]] void ProcessEntry(bool showWindow);
// Starts every engine object in order; false when the window could not be created.
bool StartEngine(bool showWindow);
// Releases everything start-up made; safe when start-up did not get far.
void ShutdownEngine();
// The handler of EndProgram: runs the shutdown once and leaves the process.
[[noreturn]] void EndRunningProgram();
// Installs what the engine's families need of the spine (program/engine_hooks.cpp).
void InstallEngineHooks();
// Handles every waiting window message, calling hook (when given) before each.
void PumpMessages(ProgramFunction hook);
// Presents the frame, clears the next one and waits for its due time.
void FrameEnd(ProgramFunction hook);
// One idle step of a wait: keeps the music going, handles the window's messages with
// the program's message hook, and polls the input devices.
void RunIdleStep();
// Leaves the paused state (starting music brings the program back to life).
void ClearPaused();
