// The game window with its OpenGL context, the display modes, and the window
// system's event queue reduced to the few messages the engine handles.
#pragma once

#include <string>

struct SDL_Window;

namespace platform {

// Starts the window system once; false when no display can be reached.
bool StartVideo();
// Colour depth of the desktop in bits per pixel (24 when unknown).
int DesktopColourBits();
// The usable area of the desktop (without panels), in screen pixels.
bool DesktopWorkArea(int& x, int& y, int& width, int& height);
// Address of an OpenGL entry point by name; nullptr when the driver lacks it.
void* GlProcAddress(const char* name);
// Keeps the screen saver and display power-off from starting while the program runs.
void KeepScreenAwake();

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window, hidden, with an OpenGL compatibility context made current:
    // double-buffered RGB, 24 depth bits, 8 stencil bits; with samples > 0 a
    // multisampled format with 8 alpha bits. width and height are the client size.
    // A refused window or context is asked for again, up to attempts times in all.
    bool Create(const std::string& title, int width, int height, int samples, int attempts = 3);
    void Destroy();
    bool IsOpen() const { return window_ != nullptr; }

    void SetTitle(const std::string& title);
    std::string Title() const;
    void Show();
    void Hide();
    // Brings the window to the front and gives it the keyboard focus.
    void Raise();
    void SetPosition(int x, int y);
    void SetClientSize(int width, int height);
    void ClientSize(int& width, int& height) const;
    // Switches to a full-screen mode of the given size (and depth when not 0), or back.
    bool SetFullScreen(bool on, int width, int height, int colourBits);
    void SwapBuffers();
    // Makes this window's context the current one again.
    void MakeCurrent();
    // What the context was granted.
    int Samples() const;
    int DepthBits() const;
    int StencilBits() const;
    // Why the last Create failed.
    const std::string& LastError() const { return lastError_; }
    // The X11 window id, for tests that drive the window from outside.
    unsigned long SystemId() const;

private:
    bool TryCreate(const std::string& title, int width, int height, int samples);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string lastError_;
    bool noDisplay_ = false;
};

// Messages of the window, as the window procedure sees them.
enum class WindowMessage {
    Close,        // the user or the system asks the window to close
    SystemClose,  // the window menu's close command
    Activate,     // the window got the input focus
    Deactivate,   // the window lost the input focus
    Other,        // anything else, passed on
};

// Gathers pending input from the window system (keyboard state included).
void PumpWindowSystem();
// True when a message is waiting; it stays in the queue.
bool PeekWindowMessage();
// Removes the next message; false when none is waiting.
bool TakeWindowMessage(WindowMessage& message);

}  // namespace platform
