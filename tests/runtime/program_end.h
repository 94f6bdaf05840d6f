// Lets a test observe the end of the program instead of losing the test process:
// while a ProgramEndCatcher lives, leaving the process throws ProgramEnded.
#pragma once

#include "platform/process.h"
#include "quendar/runtime_errors.h"

struct ProgramEnded {
    int exitCode;
};

class ProgramEndCatcher {
public:
    ProgramEndCatcher() { platform::SetExitHandler([](int code) { throw ProgramEnded{code}; }); }
    ~ProgramEndCatcher() { platform::SetExitHandler(nullptr); }
};

// Runs body and returns the runtime error number it ended the program with, or -1
// when the program did not end.
template <class Body>
int ErrorRaisedBy(Body body) {
    ProgramEndCatcher catcher;
    try {
        body();
    } catch (const ProgramEnded&) {
        return runtimeErrors.errorNumber;
    }
    return -1;
}
