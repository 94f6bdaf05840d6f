#include "quendar/runtime_errors.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/process.h"
#include "quendar/rt_array.h"
#include "runtime/end_hook.h"
#include "runtime/error_log.h"

RuntimeErrorState runtimeErrors = {0, 0, 0};
int32_t currentModule = 0;

namespace {
ProgramEndHandler programEnd = nullptr;
// 1 once a runtime error was raised or start-up failed: a program that ends that way
// must not look like one that finished.
int programExitCode = 0;
// What the raising command knows beyond the number, for the one line the error writes.
std::string errorDetail;
// The program's source files by module number, when its compiler named them.
const char* const* sourceFiles = nullptr;
int32_t sourceFileCount = 0;

const char* TextOfError(int32_t number) {
    switch (number) {
        case kErrorSuccess: return "success";
        case kErrorNoSuchFile: return "no such file";
        case kErrorOutOfMemory: return "out of memory";
        case kErrorOutOfBounds: return "out of bounds";
        case kErrorOutOfData: return "out of data";
        default: return "unknown error";
    }
}

// "runtime error 9 (out of bounds): index 7 of dimension 1, size 5, line 42", on
// standard error and in the error log, whatever the debug setting.
// With the program's source files named, the place comes first as a compiler gives it:
// "game.qnd:42: runtime error 9 (out of bounds): index 7 of dimension 1, size 5".
void ReportRuntimeError() {
    const bool named = runtimeErrors.errorLine != 0 && sourceFiles != nullptr && currentModule >= 0 &&
                       currentModule < sourceFileCount && sourceFiles[currentModule] != nullptr;
    std::string line;
    if (named) line = std::string(sourceFiles[currentModule]) + ":" + std::to_string(runtimeErrors.errorLine) + ": ";
    line += "runtime error " + std::to_string(runtimeErrors.errorNumber) + " (" +
            TextOfError(runtimeErrors.errorNumber) + ")";
    if (!errorDetail.empty()) line += ": " + errorDetail;
    if (runtimeErrors.errorLine != 0 && !named) line += ", line " + std::to_string(runtimeErrors.errorLine);
    errorDetail.clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    AppendErrorLog(line.c_str());
}
}  // namespace

void SetProgramEndHandler(ProgramEndHandler handler) { programEnd = handler; }

void SetSourceFiles(const char* const* names, int32_t count) {
    sourceFiles = names;
    sourceFileCount = names != nullptr ? std::max(count, 0) : 0;
}

void SetProgramExitCode(int code) { programExitCode = code; }

int TakeProgramExitCode() {
    int code = programExitCode;
    programExitCode = 0;
    return code;
}

void EndProgram() {
    if (programEnd != nullptr) programEnd();
    // Before the engine has started (or when its handler returns) there is nothing to
    // shut down.
    platform::ExitProcess(TakeProgramExitCode());
}

void RaiseRuntimeError(double number) {
    // The integer part; a number beyond the 32-bit range is clamped to it, and a NaN
    // becomes INT32_MIN, a number with no text of its own ("unknown error").
    if (number != number || number <= -2147483648.0) {
        runtimeErrors.errorNumber = INT32_MIN;
    } else if (number >= 2147483647.0) {
        runtimeErrors.errorNumber = INT32_MAX;
    } else {
        runtimeErrors.errorNumber = static_cast<int32_t>(number);
    }
    runtimeErrors.errorLine = runtimeErrors.currentLine;
    programExitCode = 1;
    ReportRuntimeError();
    EndProgram();
}

void RaiseRuntimeError(double number, const RtString& detail) {
    errorDetail.assign(detail.data, detail.length);
    RaiseRuntimeError(number);
}

void SetCurrentLine(int32_t module, int32_t line) {
    currentModule = module;
    runtimeErrors.currentLine = line;
}

void ClearError() { runtimeErrors.errorNumber = 0; }

RtString ErrorText() {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4d %s", runtimeErrors.errorNumber, TextOfError(runtimeErrors.errorNumber));
    return RtString(buffer);
}

namespace rt_detail {
void RaiseOutOfBounds(int32_t dimension, int32_t index, int32_t size) {
    if (dimension == 0) RaiseRuntimeError(kErrorOutOfBounds, "the array has no storage");
    const std::string detail = "index " + std::to_string(index) + " of dimension " + std::to_string(dimension) +
                               ", size " + std::to_string(size);
    RaiseRuntimeError(kErrorOutOfBounds, RtString(detail.c_str()));
}
void RaiseOutOfMemory() { RaiseRuntimeError(kErrorOutOfMemory, "no storage for the array"); }
void RaiseAppendToMultiDim() {
    RaiseRuntimeError(kErrorAppendToMultiDim, "append to an array with more than one dimension");
}
}  // namespace rt_detail
