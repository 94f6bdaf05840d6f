// The error log: "ErrorLog.txt" in the user's temporary folder. Every line is appended
// at the end, followed by CR LF; a write that cannot open the file tries again 10 ms
// later, five attempts in all, and is then dropped. Start-up deletes it, so it holds
// one run.
#pragma once

#include <string>

std::string ErrorLogPath();
void AppendErrorLog(const char* text);
void DeleteErrorLog();
// A load that failed, as one line in the error log and on standard error, naming the
// command, the file as the program named it and the cause:
// "LoadSprite: Media/t1.bmp: file not found".
void ReportLoadFailure(const char* command, const char* fileName, const std::string& cause);
