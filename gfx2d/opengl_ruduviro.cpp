/*
 * Creates the game window and its OpenGL context and switches them between hidden, windowed and
 * full-screen display; it also resets the 2D GL state that all drawing relies on. CreateScreen
 * makes the window hidden, remakes it when a multisample format is granted, checks once per
 * process for a software renderer, loads the extension entry points and sets the viewport.
 * initialised is set last, and it is what offscreen code checks before touching GL. Methods that
 * change the window or GL state first hand queued sprite quads to GL. SetViewport is the common
 * reset that all mode changes end in.
 */
#include "gfx2d/opengl_ruduviro.h"

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/background.h"
#include "gfx2d/drawing.h"
#include "gfx2d/gl_extensions.h"
#include "gfx2d/offscreen.h"
#include "gfx2d/sprite_store.h"
#include "files/file_stream.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "quendar/services.h"
#include "runtime/error_log.h"

// Global display object; the thin wrappers in other files check it for null.
OpenGLRuduviro* display = nullptr;

namespace {

// Shared by the whole process, so the renderer check and its warning happen at most once even when
// the screen is made again.
bool softwareCheckDone = false;
std::string cachedRenderer;

// Shown when "opengldriver.txt" exists but is empty. Byte 0xFC is the u-umlaut of
// the Western code page the text was written in.
const char kSoftwareDriverText[] =
    "Please update your GFX adapter's driver\nso it can render OpenGL by HARDWARE\n\n\n"
    "Bitte aktualisieren Sie Ihren\nGrafkkartentreiber, damit er OpenGL\nper HARDWARE unterst\xFCtzt!";

}  // namespace

bool IsSoftwareRenderer(const char* renderer) {
    // Null gives false. One name must match exactly; the two others only need to appear somewhere
    // in the string.
    if (renderer == nullptr) return false;
    if (std::strcmp(renderer, "Mesa Windows GDI Driver") == 0) return true;
    return std::strstr(renderer, "llvmpipe") != nullptr || std::strstr(renderer, "softpipe") != nullptr;
}

// With next 1000 and interval 16: t 1010 gives 1016; t 1025 gives 1032, skipping one slot; t 1100
// gives 1116.
double NextFrameTime(double next, double interval, double t) {
    if (t <= next + interval) return next + interval;
    if (t <= next + 2 * interval) return next + 2 * interval;
    // A long stall: the schedule starts again from now.
    return t + interval;
}

// Closing here releases the GL objects while the window and its context still exist.
OpenGLRuduviro::~OpenGLRuduviro() { CloseScreen(); }

int32_t OpenGLRuduviro::CreateScreen(int32_t width, int32_t height, int32_t bits, int32_t framesPerSecond,
                                     int32_t multisample) {
    // 60 frames per second gives 16.67 ms between frames; 0 or less gives 2 ms.
    frameInterval = framesPerSecond > 0 ? 1000.0 / framesPerSecond : 2.0;
    multisampleRequest = multisample;
    FlushSprites(*this);
    // The first window is made without multisampling; ChooseMultisampleFormat needs a current
    // context before it can read the extension list.
    if (!window.Create("Quendar", width, height, 0)) return 0;
    // Colour bits 0 means the desktop's depth, and a size of 0 takes the created window's client
    // size.
    if (bits == 0) bits = platform::DesktopColourBits();
    if (width == 0 || height == 0) {
        int w = 0, h = 0;
        window.ClientSize(w, h);
        if (width == 0) width = w;
        if (height == 0) height = h;
    }
    screenWidth = width;
    screenHeight = height;
    colourBits = bits;
    fullScreen = 0;

    multisampleRequest = 0;
    if (multisample != 0) {
        int32_t samples = ChooseMultisampleFormat(multisample);
        if (samples > 0) {
            // A window's pixel format is fixed once set: the window is made again.
            CloseScreen();
            if (!window.Create("Quendar", width, height, samples) && !window.Create("Quendar", width, height, 0))
                return 0;
            screenWidth = width;
            screenHeight = height;
        }
    }

    // Runs only after the final window exists, so it reads the renderer of the context actually
    // used.
    CheckSoftwareDriver();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Set again here because CloseScreen may have zeroed them.
    screenWidth = width;
    screenHeight = height;
    colourBits = bits;
    fullScreen = 0;
    creationTime = GetMilliseconds();
    // Loaded with the final context current; HasFramebufferObjects relies on these entry points.
    glext::LoadExtensionEntryPoints();
    glext::ProbeFramebufferEntryPoints();
    // The window stays hidden until SetWindowedMode or SetFullScreenMode shows it.
    window.Hide();
    SetViewport(0, 0, 0, 0);
    initialised = 1;
    return 1;
}

int32_t OpenGLRuduviro::ChooseMultisampleFormat(int32_t samples) {
    FlushSprites(*this);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr || !glext::ExtensionListed(extensions, "GL_ARB_multisample")) return 0;
    // Each count is tried by making a small window with it, halving until one works.
    int32_t granted = 0;
    // Starting at 8, this tries 8, 4, 2 and 1 and stops at the first count for which a 16x16 probe
    // window reports at least one sample. Each probe goes out of scope at the end of its pass.
    for (int32_t count = samples; count >= 1 && granted == 0; count /= 2) {
        platform::Window probe;
        if (probe.Create("Quendar", 16, 16, count, 1) && probe.Samples() >= 1) granted = count;
    }
    // Makes the main window's context current again after the probes.
    window.MakeCurrent();
    return granted;
}

void OpenGLRuduviro::CheckSoftwareDriver() {
    if (softwareCheckDone) return;
    softwareCheckDone = true;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    cachedRenderer = renderer != nullptr ? renderer : "";
    if (!IsSoftwareRenderer(cachedRenderer.c_str())) return;
    AppendErrorLog("*** OpenGL Software Emulation - update driver!");
    FileStream note;
    if (!note.OpenForReading("opengldriver.txt")) return;
    int32_t count = note.Size();
    // At most 2047 bytes are read; the zero-filled extra byte ends the string.
    if (count > 2047) count = 2047;
    std::vector<char> text(static_cast<size_t>(count) + 1, 0);
    // An empty note or a failed read leaves text[0] at 0, so the built-in text is shown instead.
    if (count > 0 && !note.ReadFully(text.data(), count)) text[0] = 0;
    note.Close();
    platform::ShowWarningBox("No OpenGL Hardware Drivers", text[0] != 0 ? text.data() : kSoftwareDriverText);
}

void OpenGLRuduviro::LimitFps(double framesPerSecond) {
    // Fractional rates are truncated: 59.9 becomes 59, about 16.95 ms. Anything below 1 gives 2
    // ms.
    auto rate = static_cast<int32_t>(framesPerSecond);
    frameInterval = rate > 0 ? 1000.0 / rate : 2.0;
}

int32_t OpenGLRuduviro::SetScreen(int32_t width, int32_t height, int32_t bits, int32_t fullScreenWanted) {
    // Zero arguments keep the current values.
    if (width != 0) screenWidth = width;
    if (height != 0) screenHeight = height;
    if (bits != 0) colourBits = bits;
    return fullScreenWanted != 0 ? SetFullScreenMode() : SetWindowedMode();
}

int32_t OpenGLRuduviro::SetWindowedMode() {
    FlushSprites(*this);
    if (fullScreen) {
        window.SetFullScreen(false, 0, 0, 0);
        platform::Clock::Sleep(500);
    }
    window.SetClientSize(screenWidth, screenHeight);
    int x = 0, y = 0, w = 0, h = 0;
    if (platform::DesktopWorkArea(x, y, w, h)) {
        // Centred in the work area's size; the area's own origin is not added.
        window.SetPosition((w - screenWidth) / 2, (h - screenHeight) / 2);
    }
    window.Show();
    window.Raise();
    SetViewport(0, 0, 0, 0);
    fullScreen = 0;
    return 1;
}

int32_t OpenGLRuduviro::SetFullScreenMode() {
    FlushSprites(*this);
    int32_t desktopBits = platform::DesktopColourBits();
    // The colour depth is passed only when it differs from the desktop's; if that switch fails,
    // the mode is tried again at depth 0.
    int32_t bits = (colourBits != 0 && colourBits != desktopBits) ? colourBits : 0;
    if (!window.SetFullScreen(true, screenWidth, screenHeight, bits) &&
        !window.SetFullScreen(true, screenWidth, screenHeight, 0)) {
        // If no full-screen mode works, the window falls back to windowed display and the call
        // returns 0.
        AppendErrorLog("No Fullscreen Mode available");
        SetWindowedMode();
        return 0;
    }
    // The same window and context stay, so every texture survives the switch.
    SetViewport(0, 0, 0, 0);
    window.Show();
    window.Raise();
    fullScreen = 1;
    return 1;
}

int32_t OpenGLRuduviro::HideScreen() {
    FlushSprites(*this);
    if (fullScreen) window.SetFullScreen(false, 0, 0, 0);
    window.Hide();
    fullScreen = 0;
    return 1;
}

void OpenGLRuduviro::CloseScreen() {
    FlushSprites(*this);
    if (!window.IsOpen()) return;
    // The textures die with the context, which goes with the window here.
    ReleaseOffscreenTargets(*this);
    ReleaseAllSprites(*this);
    ReleaseAllBackgrounds(*this);
    if (fullScreen) window.SetFullScreen(false, 0, 0, 0);
    fullScreen = 0;
    window.Destroy();
    nearestSampler = 0;  // went with the context
    nearestSamplerBound = false;
    screenWidth = 0;
    screenHeight = 0;
}

void OpenGLRuduviro::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    FlushSprites(*this);
    if (beforeViewportChange != nullptr) beforeViewportChange();
    // A width or height of 0 or less means the whole screen.
    if (width <= 0 || height <= 0) {
        width = screenWidth;
        height = screenHeight;
    }
    viewportX = x;
    viewportY = y;
    viewportWidth = width;
    viewportHeight = height;
    // GL counts y from the bottom: with screenHeight 600, y 100 and height 200, the viewport
    // starts at row 300.
    glViewport(x, screenHeight - height - y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top 0 and bottom height make y grow downward, one unit per pixel.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_ALPHA_TEST);
    // Texels with alpha 0.05 or less are not drawn.
    glAlphaFunc(GL_GREATER, 0.05f);
    glColor4f(1, 1, 1, 1);
    for (GLenum state : {GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_STENCIL_TEST, GL_NORMALIZE, GL_LIGHTING})
        glDisable(state);
    glShadeModel(GL_FLAT);
    for (GLenum state : {GL_COLOR_MATERIAL, GL_DITHER, GL_DEPTH_TEST, GL_POLYGON_SMOOTH, GL_POLYGON_OFFSET_POINT,
                         GL_AUTO_NORMAL})
        glDisable(state);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);

    smoothTextures = 1;
    // Cleared so that the next BindSprite sets texture unit 1 explicitly again.
    secondUnitOff = false;
    BindSprite(*this, -1, -1, false);

    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    currentAlpha = 1.0f;
    glColor4f(1, 1, 1, 1);
    // The plain-2D promise holds only while no shader program is in use.
    plain2D = !shaderInUse;
}

void OpenGLRuduviro::SetScreenSize(int32_t width, int32_t height) {
    screenWidth = width;
    screenHeight = height;
    SetViewport(0, 0, 0, 0);
}

void OpenGLRuduviro::ClearWithColour(int32_t colour) {
    FlushSprites(*this);
    // The colour is R + G*256 + B*65536, so 0x0000FF clears to full red.
    float red = static_cast<float>(colour & 255) / 255.0f;
    float green = static_cast<float>((colour >> 8) & 255) / 255.0f;
    float blue = static_cast<float>((colour >> 16) & 255) / 255.0f;
    glClearColor(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void OpenGLRuduviro::ClearFrameBuffers() {
    FlushSprites(*this);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
