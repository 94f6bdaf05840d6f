// The program's settings: screen, frame rate, modes and name.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

// Filled by the program's ProjectSettings before the engine starts.
struct ProjectSettingsRecord {
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;
    int32_t frameRate = 60;
    int32_t fullScreen = 0;
    int32_t displayOption = 0;  // handed to the display set-up as its sample count
    int32_t debugMode = 0;
    int32_t mouseExclusive = 0;
    RtString programName;
};
extern ProjectSettingsRecord projectSettings;
