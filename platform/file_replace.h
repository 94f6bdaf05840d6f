// Replacing a file's contents in one step, so that a failed write never leaves a file
// half written: the new bytes go to a fresh file in the same folder, which takes the
// old file's name (a rename, atomic within one folder) only once every byte is written
// and flushed to the disk.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Gives the file at path exactly these bytes, creating it when missing. On failure the
// file is as it was and no temporary file is left behind. A replaced file keeps its
// permissions; a link at path is replaced by the new file, not written through.
bool ReplaceFileContents(const std::string& path, const void* bytes, size_t count);

// True when anything at all (a file, a folder, a link) is at path.
bool PathExists(const std::string& path);

}  // namespace platform
