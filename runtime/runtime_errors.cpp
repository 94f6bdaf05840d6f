#include "quendar/runtime_errors.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "quendar/rt_array.h"

RuntimeErrorState runtimeErrors = {0, 0, 0};
int32_t currentModule = 0;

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

int32_t SplitString(const RtString& text, RtArray<RtString>& pieces, const RtString& delimiters) {
    RtString work(text);  // the array may hold the text itself
    pieces.Empty();
    const char* p = work.data;
    const char* end = work.data + work.length;
    auto isDelimiter = [&](char c) {
        for (uint32_t i = 0; i < delimiters.length; ++i)
            if (delimiters.data[i] == c) return true;
        return false;
    };
    while (p < end) {
        while (p < end && isDelimiter(*p)) ++p;
        if (p >= end) break;
        const char* q = p;
        while (q < end && !isDelimiter(*q)) ++q;
        RtString piece;
        piece.ReserveCapacity(static_cast<uint32_t>(q - p), false);
        std::copy(p, q, piece.data);
        piece.data[q - p] = 0;
        piece.length = static_cast<uint32_t>(q - p);
        pieces.Append(piece);
        p = q + 1;
    }
    return pieces.size1;
}
