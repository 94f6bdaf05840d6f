#include "quendar/runtime_errors.h"

#include <algorithm>
#include <cstdio>

#include "platform/process.h"
#include "quendar/rt_array.h"
#include "runtime/end_hook.h"

RuntimeErrorState runtimeErrors = {0, 0, 0};
int32_t currentModule = 0;

namespace {
ProgramEndHandler programEnd = nullptr;
}  // namespace

void SetProgramEndHandler(ProgramEndHandler handler) { programEnd = handler; }

void EndProgram() {
    if (programEnd != nullptr) programEnd();
    // Before the engine has started (or when its handler returns) there is nothing to
    // shut down.
    platform::ExitProcess(0);
}

void RaiseRuntimeError(double number) {
    runtimeErrors.errorNumber = static_cast<int32_t>(number);
    runtimeErrors.errorLine = runtimeErrors.currentLine;
    EndProgram();
}

void SetCurrentLine(int32_t module, int32_t line) {
    currentModule = module;
    runtimeErrors.currentLine = line;
}

void ClearError() { runtimeErrors.errorNumber = 0; }

RtString ErrorText() {
    const char* text = "unknown error";
    switch (runtimeErrors.errorNumber) {
        case kErrorSuccess: text = "success"; break;
        case kErrorNoSuchFile: text = "no such file"; break;
        case kErrorOutOfMemory: text = "out of memory"; break;
        case kErrorOutOfBounds: text = "out of bounds"; break;
        case kErrorOutOfData: text = "out of data"; break;
        default: break;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4d %s", runtimeErrors.errorNumber, text);
    return RtString(buffer);
}

namespace rt_detail {
void RaiseOutOfBounds() { RaiseRuntimeError(kErrorOutOfBounds); }
void RaiseOutOfMemory() { RaiseRuntimeError(kErrorOutOfMemory); }
void RaiseAppendToMultiDim() { RaiseRuntimeError(kErrorAppendToMultiDim); }
}  // namespace rt_detail
