// How a running program ends. Every way out meets in EndProgram, which leaves the
// process with exit code 0 through the platform's one exit.
#include "quendar/runtime_errors.h"
#include "platform/process.h"

void EndProgram() { platform::ExitProcess(0); }
