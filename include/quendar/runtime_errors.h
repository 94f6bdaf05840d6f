// Runtime errors: the error record, raising an error, and the error texts.
//
// A runtime error is not recoverable: the number and the current line are stored and
// the program ends through EndProgram.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

struct RuntimeErrorState {
    int32_t errorLine;    // currentLine when the last error was raised
    int32_t errorNumber;  // number of the last error; 0 means success
    int32_t currentLine;  // the line the program reports as current
};

extern RuntimeErrorState runtimeErrors;
extern int32_t currentModule;  // module number stored beside currentLine

// Error numbers the engine raises.
enum RuntimeErrorNumber : int32_t {
    kErrorSuccess = 0,
    kErrorNoSuchFile = 3,
    kErrorOutOfMemory = 7,
    kErrorAppendToMultiDim = 8,
    kErrorOutOfBounds = 9,
    kErrorOutOfData = 20,
    kErrorAssertion = 21,
};

// Stores the number and the current line, writes one line saying so to standard error
// and the error log ("runtime error 9 (out of bounds): index 7 of dimension 1, size 5,
// line 42"), then ends the program with exit code 1. Never returns.
[[noreturn]] void RaiseRuntimeError(double number);
// The same, with words that say what went wrong in the line.
[[noreturn]] void RaiseRuntimeError(double number, const RtString& detail);
// Ends the program: every way out of a running program meets here. Never returns.
[[noreturn]] void EndProgram();
// Sets the line (and module) the program reports as current.
void SetCurrentLine(int32_t module, int32_t line);
// Names the program's source files by module number (the array must live as long as the
// program), so that a runtime error line starts with "file:line:".
void SetSourceFiles(const char* const* names, int32_t count);
// Sets errorNumber to 0.
void ClearError();
// "%.4d %s" of errorNumber and its text, for example "0009 out of bounds".
RtString ErrorText();
