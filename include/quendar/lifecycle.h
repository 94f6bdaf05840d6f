// The running program: project settings, the frame end, pausing, the quit paths.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"
#include "quendar/settings.h"

// Every program defines these two: its settings, and its main function.
void ProjectSettings();
void GameMain();

// Ends the frame: presents it, clears the next one, handles the window's messages,
// pauses while the window is inactive, ends the program on Escape, Alt+F4 or a close
// request, and waits for the next frame time.
void ShowScreen();
// Escape ends the program while this is on (any value but 0); on at start.
void SetEscapeEndsProgram(double value);
// The program pauses while its window is inactive while this is on; on at start.
void SetPauseOnDeactivation(double value);
// Waits until no key is held, then until a key is pressed and released again.
void WaitKey();
// While a debugger is attached: reports the break point and brings the window back.
void DebuggerBreak(int32_t id);
