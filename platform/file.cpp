/*
 * Wraps POSIX descriptors as FileHandle values, mapping descriptor n to handle n + 1 so that 0 can
 * mean no file. Every path goes through OsPath, and opens retry on EINTR and set O_CLOEXEC. Reads
 * and writes loop until the whole count is done, the file ends or an error occurs. The caller
 * closes each handle with CloseFileHandle.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

// Descriptor 0 is a valid descriptor, so a handle is the descriptor plus one.
static FileHandle HandleOf(int fd) { return fd < 0 ? 0 : static_cast<FileHandle>(fd) + 1; }
// Handle 1 is descriptor 0; 0, negatives and handles above INT_MAX give -1, which every caller
// treats as no file.
static int DescriptorOf(FileHandle file) {
    return file > 0 && file <= INT_MAX ? static_cast<int>(file - 1) : -1;
}

std::string OsPath(const std::string& path) {
    std::string os = path;
    for (char& c : os) {
        if (c == '\\') c = '/';
    }
    return os;
}

static int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(OsPath(path).c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

FileHandle OpenFileForReading(const std::string& path) {
    if (path.empty()) return 0;
    int fd = OpenRetrying(path, O_RDONLY);
    if (fd < 0) return 0;
    struct stat info {};
    // open for reading succeeds on a folder, so fstat turns folders away.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return 0;
    }
    return HandleOf(fd);
}

FileHandle CreateFileForWriting(const std::string& path) {
    if (path.empty()) return 0;
    // 0666 is further narrowed by the process umask.
    return HandleOf(OpenRetrying(path, O_RDWR | O_CREAT | O_TRUNC, 0666));
}

FileHandle OpenFileForAppending(const std::string& path) {
    if (path.empty()) return 0;
    int fd = OpenRetrying(path, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return 0;
    // The pointer starts at the end, but a later seek may move it: no O_APPEND.
    if (::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return 0;
    }
    return HandleOf(fd);
}

bool CanOpenForReading(const std::string& path) {
    FileHandle file = OpenFileForReading(path);
    if (file == 0) return false;
    CloseFileHandle(file);
    return true;
}

int64_t ReadFromFile(FileHandle file, void* destination, int64_t count) {
    int fd = DescriptorOf(file);
    if (fd < 0 || count < 0) return -1;
    auto* out = static_cast<char*>(destination);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, out + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // 0 from read means end of file, so fewer than count bytes come back.
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t WriteToFile(FileHandle file, const void* source, int64_t count) {
    int fd = DescriptorOf(file);
    if (fd < 0 || count < 0) return -1;
    const auto* in = static_cast<const char*>(source);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, in + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // A failure after some bytes reports the bytes written rather than -1.
            return done > 0 ? done : -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

bool SeekFile(FileHandle file, int64_t offset, int origin) {
    int fd = DescriptorOf(file);
    if (fd < 0) return false;
    // Any origin other than 0 or 1 counts as from the end.
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    return ::lseek(fd, static_cast<off_t>(offset), whence) >= 0;
}

int64_t FileSize(FileHandle file) {
    int fd = DescriptorOf(file);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

void CloseFileHandle(FileHandle file) {
    int fd = DescriptorOf(file);
    if (fd >= 0) ::close(fd);
}

bool DeleteFile(const std::string& path) {
    if (path.empty()) return false;
    return ::unlink(OsPath(path).c_str()) == 0;
}

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && folder[0] != 0 ? folder : "/tmp";
    // Applies to both $TMPDIR and /tmp; an empty $TMPDIR counts as unset.
    if (path.back() != '/') path += '/';
    return path;
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace platform
