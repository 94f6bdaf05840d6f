// Files of the operating system: open, read, write, seek, size, close, delete, and the
// two places the engine needs to know (the temporary folder and its own executable).
//
// Programs may write "\" or "/" in paths; every function here hands the OS "/".
// A file handle is an opaque number; 0 means no file.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using FileHandle = int64_t;

// The path as the OS wants it: every "\" turned into "/".
std::string OsPath(const std::string& path);

// Opens an existing regular file for reading only. Folders do not open.
FileHandle OpenFileForReading(const std::string& path);
// Creates the file, or empties it when it exists, for reading and writing.
FileHandle CreateFileForWriting(const std::string& path);
// Opens the file for writing, creating it when missing, with the file pointer at its end.
FileHandle OpenFileForAppending(const std::string& path);
// True when the file exists and can be opened for reading (it is closed again at once).
bool CanOpenForReading(const std::string& path);

// Reads up to count bytes; returns the bytes read (fewer only at the end) or -1 on error.
int64_t ReadFromFile(FileHandle file, void* destination, int64_t count);
// Writes count bytes; returns the bytes written or -1 on error.
int64_t WriteToFile(FileHandle file, const void* source, int64_t count);
// Moves the file pointer; origin 0 from the start, 1 from the current place, 2 from the end.
// Fails when the new place would lie before the start.
bool SeekFile(FileHandle file, int64_t offset, int origin);
// The file's current size in bytes, or -1 on error.
int64_t FileSize(FileHandle file);
void CloseFileHandle(FileHandle file);

// Removes the file; false when there was none or it could not be removed.
bool DeleteFile(const std::string& path);

// The user's temporary folder with a "/" at the end: $TMPDIR, else /tmp.
std::string TemporaryFolder();
// The full path of the running executable (empty when it cannot be found).
std::string ExecutablePath();

}  // namespace platform
