#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/file.h"

namespace platform {

namespace {

// A name in the target's folder that no other writer uses: the target's name (shortened,
// so the whole stays within the folder's name limit), the process and a counter.
std::string TemporaryNameBeside(const std::string& folder, const std::string& base, uint32_t attempt) {
    static uint32_t counter = 0;
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%x.%x.%x.tmp", static_cast<unsigned>(::getpid()), ++counter,
                  attempt);
    return folder + "." + base.substr(0, 100) + suffix;
}

int CreateExclusive(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be synced changes nothing.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const void* bytes, size_t count) {
    std::string target = OsPath(path);
    if (target.empty() || target.back() == '/') return false;
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old {};
    bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) return false;

    std::string temporary;
    int fd = -1;
    for (uint32_t attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = TemporaryNameBeside(folder, base, attempt);
        fd = CreateExclusive(temporary);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool written = WriteAll(fd, static_cast<const uint8_t*>(bytes), count);
    // Permissions are kept where the file system allows it; where it does not (a FAT
    // volume, say) the new file's defaults are no reason to refuse the write.
    if (written && replacing) (void)::fchmod(fd, old.st_mode & 07777);
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool PathExists(const std::string& path) {
    std::string os = OsPath(path);
    struct stat info {};
    return !os.empty() && ::lstat(os.c_str(), &info) == 0;
}

}  // namespace platform
