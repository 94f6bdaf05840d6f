/*
 * Process services: leaving the process, rebuilding the command line, running shell commands,
 * changing folder and detecting a tracer. The exit handler and the list of children started
 * without waiting are file-level state; each RunShellCommand first reaps finished children of
 * earlier calls so background programs do not linger as zombies.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

extern char** environ;

namespace platform {

// nullptr means ExitProcess takes the real exit path.
static ExitHandler exitHandler = nullptr;

void SetExitHandler(ExitHandler handler) { exitHandler = handler; }

void ExitProcess(int code) {
    // A handler that returns falls through to the real exit below.
    if (exitHandler != nullptr) {
        exitHandler(code);
    }
    // Passing nullptr flushes every open C output stream before leaving.
    std::fflush(nullptr);
    std::exit(code);
}

std::string CommandLine() {
    // /proc/self/cmdline holds the arguments, each ended by a NUL byte.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string line;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        std::string arg = all.substr(start, end - start);
        if (!line.empty()) line += ' ';
        // Empty arguments and ones with blanks or quotes are quoted: arguments a, b c and an empty
        // one give a "b c" "". Only quotes are escaped, not backslashes.
        if (arg.empty() || arg.find_first_of(" \t\"") != std::string::npos) {
            line += '"';
            for (char c : arg) {
                if (c == '"') line += '\\';
                line += c;
            }
            line += '"';
        } else {
            line += arg;
        }
        // The trailing NUL makes end point at it, so start steps past the last argument and the
        // loop ends.
        start = end + 1;
    }
    return line;
}

// Children started without waiting; reaped whenever another program is started.
static std::vector<pid_t> unwaitedChildren;

static void ReapFinishedChildren() {
    std::erase_if(unwaitedChildren, [](pid_t child) {
        int status = 0;
        pid_t done = waitpid(child, &status, WNOHANG);
        // A child leaves the list once reaped, or when it is no longer a child at all (ECHILD);
        // running children stay listed.
        return done == child || (done < 0 && errno == ECHILD);
    });
}

bool RunShellCommand(const std::string& command, bool wait, int& exitCode) {
    exitCode = 0;
    ReapFinishedChildren();
    pid_t pid = 0;
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    std::string text = command;
    // text is a copy because argv needs non-const char pointers.
    char* argv[] = {shell, dashC, text.data(), nullptr};
    if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) != 0) return false;
    if (!wait) {
        unwaitedChildren.push_back(pid);
        return true;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return true;
    }
    if (WIFEXITED(status)) {
        exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // 128 plus the signal number, as shells report it: a child killed by signal 9 gives 137.
        exitCode = 128 + WTERMSIG(status);
    }
    return true;
}

bool ChangeCurrentFolder(const std::string& path) { return chdir(path.c_str()) == 0; }

bool DebuggerAttached() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 10, "TracerPid:") == 0) {
            return std::atoi(line.c_str() + 10) != 0;
        }
    }
    return false;
}

}  // namespace platform
