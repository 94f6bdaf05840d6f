// The line cache: one text file held as lines 0 to 255, for the line-file commands.
//
// Selecting a file other than the cached one writes the cached file back if a line was
// stored, then reads the new one (through the media pack, so a packed file can be read;
// its changes go to a disk file of the requested name). A write-back writes lines 0 up to
// the highest line that holds data, each ended by CR LF, lines never stored as empty ones.
#pragma once

#include <cstdint>

#include "files/line_reader.h"
#include "quendar/rt_string.h"

constexpr int32_t kCachedLineCount = 256;
// A stored text keeps at most this many characters; a line read from a file keeps up to
// kTextLineLimit (a longer one is cut there and stays one line), so reading and writing
// back a file never shortens a line that fits its slot.
constexpr int32_t kStoredLineLimit = 1023;

struct LineCache {
    RtString fileName;                                 // the file the cache holds; empty when none
    char lines[kCachedLineCount][kTextLineLimit + 1];  // zero-terminated; unused lines are empty
    int32_t lastLine = 0;                              // highest line that holds data (0 when empty)
    uint8_t dirty = 0;                                 // 1 when a line was stored since loading
    // 1 when a file of that name exists but could not be read: it is never overwritten.
    uint8_t fileUnreadable = 0;
};

extern LineCache lineCache;

// Writes the cached file back if it changed and empties the cache, leaving errorNumber
// alone (shutdown calls this, after the error that may have ended the program).
void FlushLineCache();
