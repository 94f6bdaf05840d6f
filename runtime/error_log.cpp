/*
 * Writes to and deletes the per-run error log in the temporary folder, and reports failed loads on
 * standard error and in the log.
 */
#include "runtime/error_log.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/file.h"

std::string ErrorLogPath() { return platform::TemporaryFolder() + "ErrorLog.txt"; }

void AppendErrorLog(const char* text) {
    std::string path = ErrorLogPath();
    // After five failed opens the line is dropped, and the caller is not told.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) platform::Clock::Sleep(10);
        platform::FileHandle file = platform::OpenFileForAppending(path);
        if (file == 0) continue;
        platform::WriteToFile(file, text, static_cast<int64_t>(std::strlen(text)));
        platform::WriteToFile(file, "\r\n", 2);
        platform::CloseFileHandle(file);
        return;
    }
}

void DeleteErrorLog() { platform::DeleteFile(ErrorLogPath()); }

void ReportLoadFailure(const char* command, const char* fileName, const std::string& cause) {
    // A null fileName leaves its field empty, as in "LoadSprite: : file not found".
    std::string line = std::string(command) + ": " + (fileName != nullptr ? fileName : "") + ": " + cause;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    AppendErrorLog(line.c_str());
}
