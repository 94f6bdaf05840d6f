// Line files: a text file read and written as numbered lines 0 to 255, without a
// channel. One file at a time is held in a cache; naming another file writes the cached
// one back if it changed. A line index outside 0..255 records error 7; a file that cannot
// be found records error 3 (reads then answer "NO_FILE"). Errors are never raised. A
// line longer than 1024 characters keeps its first 1024 and stays one line.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

double SelectLineFile(const RtString& fileName);  // holds that file in the cache; 0, or 3 when it cannot be read
double SelectLineFile();                          // writes back the cached file if changed, empties the cache; 0

RtString GetLine(const RtString& fileName, int32_t line);   // the line without trailing control bytes; "NO_DATA" when empty
RtString GetLine(const RtString& fileName, double line);    // the same, the index's integer part
double GetLineNumber(const RtString& fileName, double line);    // the line as atof reads it
int32_t GetLineInteger(const RtString& fileName, double line);  // the line as atoi reads it

void PutLine(const RtString& fileName, int32_t line, const RtString& text);  // replaces the line (its first 1023 characters)
void PutLine(const RtString& fileName, double line, const RtString& text);   // the same, the index's integer part
void PutLineNumber(const RtString& fileName, double line, double value);     // the number's text, as the language writes numbers
