// Processes: the one way out of the process, the command line, starting programs,
// and whether a debugger is attached.
#pragma once

#include <string>

namespace platform {

// Leaves the process with the given exit code. Every way out of a running program
// comes through here. Tests may install a handler that takes over instead (it must
// not return, for example by throwing); nullptr restores the real exit.
using ExitHandler = void (*)(int code);
[[noreturn]] void ExitProcess(int code);
void SetExitHandler(ExitHandler handler);

// The command line this process was started with: arguments joined by blanks,
// arguments with blanks or quotes in double quotes.
std::string CommandLine();

// Starts `/bin/sh -c command`. Returns false when the process could not be created.
// With wait set, waits for it and stores its exit code.
bool RunShellCommand(const std::string& command, bool wait, int& exitCode);

// Makes path the current folder; false when it cannot.
bool ChangeCurrentFolder(const std::string& path);

// True while a tracer (debugger) is attached to this process.
bool DebuggerAttached();

}  // namespace platform
