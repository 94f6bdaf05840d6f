/*
 * Finds programs on $PATH and starts them with posix_spawn. RunAndCapture resolves arguments[0]
 * through FindProgram, connects a pipe to the child's standard output, and reads until the child's
 * end closes. It then reaps the child through WaitForChild. OpenWithDesktop spawns either the file
 * itself or xdg-open and returns as soon as the spawn succeeds, without waiting.
 */
#include "platform/desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file.h"

extern char** environ;

namespace platform {

namespace {

constexpr size_t kMaxCapturedOutput = 64 * 1024;

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The pointers point into the strings, so arguments must outlive the result; the trailing nullptr
// ends argv.
std::vector<char*> ArgumentPointers(std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
}

int WaitForChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by a signal reports 128 plus the signal number, so signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::string FindProgram(const std::string& name) {
    if (name.empty()) return std::string();
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // An empty entry, as in "a::b" or after a trailing ":", stands for the current folder; the
        // <= in the loop test lets the part after a trailing colon be tried.
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::string();
}

bool RunAndCapture(const std::vector<std::string>& arguments, std::string& output, int& exitCode) {
    output.clear();
    exitCode = -1;
    if (arguments.empty()) return false;
    std::string program = FindProgram(arguments[0]);
    if (program.empty()) return false;
    int pipeEnds[2];
    // Both ends are close-on-exec, so the child keeps the write end only as its standard output;
    // the parent closes its own write end so read sees end of file once the child's copy closes.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // argv needs mutable char*, so it points into a copy of the arguments.
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv = ArgumentPointers(copy);
    pid_t child = 0;
    int failed = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        return false;
    }
    // Read to the end even past the limit, so the child never blocks on a full pipe.
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        // Once 64 KiB are kept, room is 0 and further data is read and dropped.
        size_t room = kMaxCapturedOutput - output.size();
        output.append(buffer, static_cast<size_t>(count) < room ? static_cast<size_t>(count) : room);
    }
    ::close(pipeEnds[0]);
    exitCode = WaitForChild(child);
    return true;
}

bool OpenWithDesktop(const std::string& path) {
    std::string target = OsPath(path);
    if (target.empty()) return false;
    std::vector<std::string> arguments;
    std::string program;
    if (IsExecutableFile(target)) {
        // A bare name would be searched on $PATH; the file meant is the one here.
        program = target.find('/') == std::string::npos ? "./" + target : target;
        arguments = {program};
    } else {
        program = FindProgram("xdg-open");
        if (program.empty()) return false;
        arguments = {"xdg-open", target};
    }
    std::vector<char*> argv = ArgumentPointers(arguments);
    pid_t child = 0;
    return ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace platform
