/*
 * Wraps SDL for a hidden OpenGL window with a compatibility context, plus desktop queries and the
 * event queue. StartVideo starts SDL video and events once and refuses invisible drivers; the
 * desktop queries and window creation call it first, the event functions check SDL_WasInit.
 * Window::Create retries TryCreate, which sets GL attributes before creating window and context;
 * Destroy releases them in reverse order and runs before each attempt and in the destructor.
 * TakeWindowMessage turns queued SDL events into the few WindowMessage kinds and passes wheel
 * motion to the input layer.
 */
#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>

#include "platform/input.h"
#include "platform/keyboard.h"

namespace platform {

// Used both as SDL's error text and, in TryCreate, to recognise this case by comparing
// SDL_GetError.
const char kNoDisplay[] = "no display: set DISPLAY or run inside a virtual display";

bool StartVideo() {
    // Once video is up, later calls return at once, so the driver check and the key and mouse
    // watchers run only the first time.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
    // Joysticks and haptics are started by the input layer when it needs them.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    // Without a display SDL falls back to a driver that shows nothing, and the program
    // would run unseen and never end. Such a driver is used only when the user chose
    // it through SDL_VIDEODRIVER.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && (chosen == nullptr || *chosen == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        SDL_SetError("%s", kNoDisplay);
        return false;
    }
    // The watchers are installed only after a visible driver is confirmed.
    WatchKeyPresses();
    WatchMouseButtonPresses();
    return true;
}

int DesktopColourBits() {
    SDL_DisplayMode mode;
    if (StartVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        int bits = SDL_BITSPERPIXEL(mode.format);
        // A 24-bit desktop is reported as 32, so 24 and 32 both give 32 while 16 stays 16; without
        // video or a display mode the answer is 32.
        return bits == 24 || bits == 32 ? 32 : bits;
    }
    return 32;
}

bool DesktopWorkArea(int& x, int& y, int& width, int& height) {
    SDL_Rect area;
    // Display 0 only; usable bounds leave out areas such as panels.
    if (!StartVideo() || SDL_GetDisplayUsableBounds(0, &area) != 0) return false;
    x = area.x;
    y = area.y;
    width = area.w;
    height = area.h;
    return true;
}

void* GlProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

void KeepScreenAwake() { SDL_DisableScreenSaver(); }

Window::~Window() { Destroy(); }

// Attempts of zero or fewer make no attempt and return false; between attempts it prints the last
// error and waits 100 ms.
bool Window::Create(const std::string& title, int width, int height, int samples, int attempts) {
    // A busy display server now and then refuses a window or context for a moment;
    // a second try a little later gets it.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            std::fprintf(stderr, "window: asking again after: %s\n", lastError_.c_str());
            SDL_Delay(100);
        }
        if (TryCreate(title, width, height, samples)) return true;
        // A missing display ends the loop, since asking again cannot help.
        if (noDisplay_) break;
    }
    return false;
}

bool Window::TryCreate(const std::string& title, int width, int height, int samples) {
    // Destroy first so an earlier window or a half-made previous attempt leaves nothing behind.
    Destroy();
    if (!StartVideo()) {
        // No display is not a moment's refusal: asking again will not help.
        noDisplay_ = SDL_strcmp(SDL_GetError(), kNoDisplay) == 0;
        lastError_ = noDisplay_ ? kNoDisplay : std::string("the window system did not start: ") + SDL_GetError();
        return false;
    }
    // Resetting keeps attributes of earlier attempts or windows from carrying over.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Alpha and multisample buffers are asked for only when samples is above zero; zero or less
    // asks for neither.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, samples > 0 ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
    // Sizes below 1 become 1; the window stays hidden until Show.
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width > 0 ? width : 1, height > 0 ? height : 1,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        lastError_ = SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    // On context failure the window is destroyed too, so the Window holds nothing after any
    // failure.
    if (context_ == nullptr || SDL_GL_MakeCurrent(window_, context_) != 0) {
        lastError_ = SDL_GetError();
        Destroy();
        return false;
    }
    return true;
}

void Window::Destroy() {
    if (context_ != nullptr) {
        // The context is released from this thread before it is deleted.
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

void Window::SetTitle(const std::string& title) {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title.c_str());
}

std::string Window::Title() const { return window_ != nullptr ? SDL_GetWindowTitle(window_) : ""; }

void Window::Show() {
    if (window_ != nullptr) SDL_ShowWindow(window_);
}

void Window::Hide() {
    if (window_ != nullptr) SDL_HideWindow(window_);
}

void Window::Raise() {
    if (window_ != nullptr) SDL_RaiseWindow(window_);
}

void Window::SetPosition(int x, int y) {
    if (window_ != nullptr) SDL_SetWindowPosition(window_, x, y);
}

void Window::SetClientSize(int width, int height) {
    if (window_ != nullptr) SDL_SetWindowSize(window_, width, height);
}

void Window::ClientSize(int& width, int& height) const {
    width = height = 0;
    if (window_ != nullptr) SDL_GetWindowSize(window_, &width, &height);
}

bool Window::SetFullScreen(bool on, int width, int height, int colourBits) {
    if (window_ == nullptr) return false;
    // Leaving full screen does not set a display mode.
    if (!on) return SDL_SetWindowFullscreen(window_, 0) == 0;
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    // Only 16 bits asks for a format; 0 lets SDL keep the desktop's.
    wanted.format = colourBits == 16 ? SDL_PIXELFORMAT_RGB565 : 0;
    SDL_DisplayMode found;
    if (SDL_GetClosestDisplayMode(0, &wanted, &found) == nullptr) return false;
    // The closest mode must match exactly: asking 1280x720 where only 1280x800 exists fails
    // instead of using it.
    if (found.w != width || found.h != height) return false;
    if (SDL_SetWindowDisplayMode(window_, &found) != 0) return false;
    return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0;
}

void Window::MakeCurrent() {
    if (window_ != nullptr && context_ != nullptr) SDL_GL_MakeCurrent(window_, context_);
}

void Window::SwapBuffers() {
    if (window_ != nullptr) SDL_GL_SwapWindow(window_);
}

int Window::Samples() const {
    int value = 0;
    // The attribute is read from the current context; without a context, or when the read fails,
    // the answer is 0.
    if (context_ != nullptr && SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &value) != 0) value = 0;
    return value;
}

int Window::DepthBits() const {
    int value = 0;
    if (context_ != nullptr && SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &value) != 0) value = 0;
    return value;
}

int Window::StencilBits() const {
    int value = 0;
    if (context_ != nullptr && SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &value) != 0) value = 0;
    return value;
}

unsigned long Window::SystemId() const {
    if (window_ == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Only X11 windows give an id; any other window system gives 0.
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

// Events.

void PumpWindowSystem() {
    // Does nothing before StartVideo has started events.
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) SDL_PumpEvents();
}

bool PeekWindowMessage() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    SDL_PumpEvents();
    SDL_Event event;
    // Peeking leaves the event queued for TakeWindowMessage.
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

bool TakeWindowMessage(WindowMessage& message) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    SDL_Event event;
    // No pump here; new events arrive through PumpWindowSystem or PeekWindowMessage.
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) return false;
    message = WindowMessage::Other;
    if (event.type == SDL_MOUSEWHEEL) {
        // Flipped wheels are negated so a positive value means the same physical direction
        // whatever the user's setting.
        NoteWheelMotion(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
    } else if (event.type == SDL_QUIT) {
        message = WindowMessage::SystemClose;
    } else if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: message = WindowMessage::Close; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: message = WindowMessage::Activate; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: message = WindowMessage::Deactivate; break;
            default: break;
        }
    }
    // True for every event taken, including ones reported as Other, so callers loop until false.
    return true;
}

}  // namespace platform
