// Recording a failure that does not end the program: a command that fails on bad data
// stores its error number with the current line, for ErrorText and the program to read.
#pragma once

#include <cstdint>

#include "quendar/runtime_errors.h"

inline void RecordError(int32_t number) {
    runtimeErrors.errorNumber = number;
    runtimeErrors.errorLine = runtimeErrors.currentLine;
}

inline void RecordNoSuchFile() { RecordError(kErrorNoSuchFile); }
