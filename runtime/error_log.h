// The error log: "ErrorLog.txt" in the user's temporary folder. Every line is appended
// at the end, followed by CR LF; a write that cannot open the file tries again 10 ms
// later, five attempts in all, and is then dropped.
#pragma once

#include <string>

std::string ErrorLogPath();
void AppendErrorLog(const char* text);
void DeleteErrorLog();
