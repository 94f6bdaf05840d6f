// Services of the desktop: finding helper programs, running a dialog program and
// reading its answer, and opening a document or program the way the desktop does.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The full path of an executable program found on $PATH, or empty when there is none.
std::string FindProgram(const std::string& name);

// Runs arguments[0] (searched on $PATH) with the arguments, waits for it, and hands
// back what it wrote to its standard output (at most 64 KiB are kept) and its exit
// code. False when it could not be started.
bool RunAndCapture(const std::vector<std::string>& arguments, std::string& output, int& exitCode);

// Opens a file without waiting: an executable file is started itself, anything else
// (a document, a folder, a URL) is handed to xdg-open. False when nothing could be started.
bool OpenWithDesktop(const std::string& path);

}  // namespace platform
