// Starts a program built on the engine as a real process inside the test's X display,
// and acts on its window from outside the way a user or a window manager would.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class ProgramProcess {
public:
    // Runs program with the extra environment; its standard output and standard error go
    // to files and its temporary folder (where the error log lives) is a fresh folder of
    // its own.
    ProgramProcess(const std::string& program, const std::map<std::string, std::string>& environment) {
        char folder[] = "/tmp/quendar-run-XXXXXX";
        tempFolder_ = mkdtemp(folder);
        outputPath_ = tempFolder_ + "/stdout.txt";
        errorOutputPath_ = tempFolder_ + "/stderr.txt";
        pid_ = fork();
        if (pid_ == 0) {
            int out = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            int errors = open(errorOutputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(errors, 2);
            setenv("TMPDIR", tempFolder_.c_str(), 1);
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    ~ProgramProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::string command = "rm -rf '" + tempFolder_ + "'";
        if (std::system(command.c_str()) != 0) {
        }
    }

    // Waits up to seconds for the process to end; its exit code, or -1 when it did not
    // end (or ended by a signal).
    int WaitForExit(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    pid_t pid() const { return pid_; }

    bool Running() {
        if (exited_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }

    std::string ErrorLog() const { return ReadFile(tempFolder_ + "/ErrorLog.txt"); }
    // A file the program wrote into its temporary folder.
    std::string TempFile(const std::string& name) const { return ReadFile(tempFolder_ + "/" + name); }
    std::string Output() const { return ReadFile(outputPath_); }
    std::string ErrorOutput() const { return ReadFile(errorOutputPath_); }

    // The number of the last "frame N" line the program printed, -1 before the first.
    int LastFrame() const {
        std::istringstream lines(Output());
        std::string line;
        int last = -1;
        while (std::getline(lines, line))
            if (line.rfind("frame ", 0) == 0) last = std::atoi(line.c_str() + 6);
        return last;
    }

private:
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    pid_t pid_ = -1;
    bool exited_ = false;
    std::string tempFolder_;
    std::string outputPath_;
    std::string errorOutputPath_;
};

// The test's own connection to the X display.
class XSession {
public:
    // Windows of other processes can vanish between two requests about them: errors
    // about such windows are expected and must not end the test.
    XSession() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreErrors); }
    ~XSession() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    bool Open() const { return display_ != nullptr; }
    Display* display() const { return display_; }

    // Waits for a top-level window with this exact title; 0 when none appeared.
    Window FindWindow(const std::string& title, double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
            unsigned int count = 0;
            Window found = 0;
            if (XQueryTree(display_, root, &root, &parent, &children, &count) != 0) {
                for (unsigned int i = 0; i < count && found == 0; ++i) {
                    XWindowAttributes attributes;
                    if (Title(children[i]) == title && XGetWindowAttributes(display_, children[i], &attributes) &&
                        attributes.map_state == IsViewable)
                        found = children[i];
                }
                if (children != nullptr) XFree(children);
            }
            if (found != 0) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    // Waits for a viewable top-level window of the process (its _NET_WM_PID); 0 when
    // none appeared.
    Window FindWindowOfProcess(pid_t pid, double seconds) {
        Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
            unsigned int count = 0;
            Window found = 0;
            if (XQueryTree(display_, root, &root, &parent, &children, &count) != 0) {
                for (unsigned int i = 0; i < count && found == 0; ++i) {
                    Atom type = 0;
                    int format = 0;
                    unsigned long items = 0, after = 0;
                    unsigned char* data = nullptr;
                    XWindowAttributes attributes;
                    if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                           &items, &after, &data) == Success &&
                        data != nullptr) {
                        bool mine = items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
                        XFree(data);
                        if (mine && XGetWindowAttributes(display_, children[i], &attributes) &&
                            attributes.map_state == IsViewable)
                            found = children[i];
                    }
                }
                if (children != nullptr) XFree(children);
            }
            if (found != 0) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    std::string Title(Window window) {
        Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
        for (Atom property : {netName, static_cast<Atom>(XA_WM_NAME)}) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, window, property, 0, 1024, False, AnyPropertyType, &type, &format,
                                   &items, &after, &data) == Success &&
                data != nullptr) {
                std::string text(reinterpret_cast<char*>(data), items);
                XFree(data);
                return text;
            }
        }
        return "";
    }

    // Waits until the window's title becomes the given text.
    bool WaitForTitle(Window window, const std::string& title, double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Title(window) == title) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // What a window manager sends when the user closes the window.
    void RequestClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    // A plain window of the test's own that can take the focus away.
    Window MakeOtherWindow() {
        Window other = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 50, 50, 0, 0, 0);
        XMapWindow(display_, other);
        XSync(display_, False);
        return other;
    }

    void Focus(Window window) {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
    }

private:
    static int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

    Display* display_;
};

// Presses and releases a key with real X input events.
inline bool PressKeys(const std::string& keys) {
    std::string command = "xdotool keydown " + keys + " sleep 0.15 keyup " + keys;
    return std::system(command.c_str()) == 0;
}
