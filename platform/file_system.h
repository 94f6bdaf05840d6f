// Folders of the operating system: making and testing folders, the working folder,
// and listing a folder's entries.
//
// Programs may write "\" or "/" in paths; every function here hands the OS "/".
#pragma once

#include <string>
#include <vector>

namespace platform {

// Makes one folder; false when it could not be made (an existing one included).
bool CreateFolder(const std::string& path);
// True when path names a folder (symbolic links followed).
bool FolderExists(const std::string& path);
// The working folder as the OS gives it, without a "/" at the end except for the root;
// empty when it cannot be read (for example when it was removed).
std::string CurrentFolder();

struct FolderEntry {
    std::string name;
    bool isFolder;
};
// Every entry of a folder in the order the OS reports them, "." and ".." included.
// A symbolic link counts as what it points to; a dangling link counts as a file.
// False when the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries);

}  // namespace platform
