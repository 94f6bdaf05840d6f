/*
 * Thin wrappers over POSIX folder calls. Each function first turns the program's path into the OS
 * form through OsPath, asks the system once, and keeps no state between calls. Failures come back
 * as false or as an empty string, not as an error code.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace platform {

bool CreateFolder(const std::string& path) {
    if (path.empty()) return false;
    return ::mkdir(OsPath(path).c_str(), 0777) == 0;
}

bool FolderExists(const std::string& path) {
    if (path.empty()) return false;
    struct stat info {};
    return ::stat(OsPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string CurrentFolder() {
    // The buffer grows until the whole path fits; there is no fixed limit to guess.
    std::string buffer(1024, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // Only a buffer that is too small (ERANGE) is worth another try. The size doubles from
        // 1024 and stops at 1 MiB, so 1024, 2048, ... 1048576 are tried before giving up.
        if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    // getcwd writes a zero-terminated path into the larger buffer; cutting at the first zero drops
    // the unused tail.
    buffer.resize(buffer.find('\0'));
    return buffer;
}

bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    std::string folder = path.empty() ? std::string(".") : OsPath(path);
    DIR* stream = ::opendir(folder.c_str());
    if (stream == nullptr) return false;
    int folderFd = ::dirfd(stream);
    while (const dirent* entry = ::readdir(stream)) {
        bool isFolder = entry->d_type == DT_DIR;
        // The entry's own type does not tell what a link points to, and some file systems report
        // no type at all. fstatat without AT_SYMLINK_NOFOLLOW follows the link, so a dangling link
        // fails and counts as a file.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::fstatat(folderFd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({entry->d_name, isFolder});
    }
    ::closedir(stream);
    return true;
}

}  // namespace platform
