// File-system commands beyond the file channels: deleting files, making, testing and
// listing folders and the working folder.
//
// Programs may write "\" or "/" in paths; paths handed back use "/".
#pragma once

#include <cstdint>

#include "quendar/rt_array.h"
#include "quendar/rt_string.h"

void KillFile(const RtString& name);               // deletes a file; the outcome is not reported
int32_t CreateDir(const RtString& name);           // 1 when made, 0 otherwise (an existing folder too)
int32_t DirExists(const RtString& path);           // 1 when path is a folder, else 0
RtString GetCurrentDir();                          // the working folder with a "/" at the end
void ToForwardSlashes(RtString& text);             // every "\" becomes "/", in place
// Lists the working folder into names: first every folder ("." and ".." included), then
// the files matching pattern ("*", "?" and letters of either case), each part sorted.
// Answers folders x 65536 + files.
double GetFileList(const RtString& pattern, RtArray<RtString>& names);
