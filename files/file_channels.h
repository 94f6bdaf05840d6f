// The table of the eight file channels behind the file commands (quendar/files.h).
#pragma once

#include <cstdint>

#include "files/file_stream.h"

constexpr int32_t kFileChannelCount = 8;

// Channels 0 to 7; all closed at start.
extern FileStream fileChannels[kFileChannelCount];

// Shutdown: closes every channel.
void CloseAllFileChannels();
