// The spine of a running program: start-up in a fixed order, the frame end with its
// pacing, pausing while the window is inactive, and the one way out.
//
// Frame pacing: the display object keeps the time the next frame is due. The frame
// end pumps window messages once, then sleeps to an absolute deadline on the monotonic
// clock (an absolute wait does not add up the lateness of its wake-ups) and spins the
// last kFinalSpinMs, until at most 1 ms remains. A frame that ends late moves the
// schedule by one or two intervals; a longer stall restarts it from now.
//
// Every way out (a close request, Escape, Alt+F4, END, a runtime error, the main
// function returning) meets in EndProgram, whose handler here shuts the engine down in
// the reverse order of start-up and leaves the process: with exit code 0, or 1 after a
// runtime error.
#include "program/lifecycle.h"

#include <climits>
#include <cstdio>
#include <iterator>
#include <string>

#include "gfx2d/background.h"
#include "gfx2d/bitmap_font.h"
#include "gfx2d/drawing.h"
#include "gfx2d/offscreen.h"
#include "gfx2d/opengl_ruduviro.h"
#include "gfx3d/ruduviro3d.h"
#include "files/file_channels.h"
#include "files/ini_store.h"
#include "input/input_devices.h"
#include "files/line_cache.h"
#include "audio/sound_device.h"
#include "net/net_game.h"
#include "files/media_pack.h"
#include "audio/music.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/window.h"
#include "quendar/input.h"
#include "quendar/lifecycle.h"
#include "quendar/music.h"
#include "quendar/runtime_errors.h"
#include "quendar/services.h"
#include "runtime/end_hook.h"
#include "runtime/error_log.h"

namespace {

// The running program's state: its window title, pausing, the Escape rule, a pending
// activation, the message hook looked up once, and how far the ending has got.
struct ProgramState {
    RtString windowTitle;
    bool paused = false;
    bool pauseOnDeactivation = true;
    bool escapeEndsProgram = true;
    bool activationRequested = false;
    bool quitHookCalled = false;
    bool ending = false;
    int shutdownStepsBegun = 0;
    enum class HookLookup { NotYet, Found, Absent } hookLookup = HookLookup::NotYet;
    ProgramFunction messageHook = nullptr;
};
ProgramState state;

// The part of the frame wait spent spinning instead of sleeping: the wake-up of the
// absolute sleep is late by a few hundredths of a millisecond here, seldom by more
// than a quarter.
constexpr double kFinalSpinMs = 0.0;

ProgramFunction MessageHook() {
    if (state.hookLookup == ProgramState::HookLookup::NotYet) {
        state.messageHook = FindFunction("QND_WIN32_MSG");
        state.hookLookup =
            state.messageHook != nullptr ? ProgramState::HookLookup::Found : ProgramState::HookLookup::Absent;
    }
    return state.messageHook;
}

std::string ExecutableFolder() {
    std::string path = platform::ExecutablePath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void SetWindowText(const RtString& text) {
    if (display != nullptr) display->window.SetTitle(text.data);
}

void WindowProcedure(platform::WindowMessage message) {
    switch (message) {
        case platform::WindowMessage::Close:
        case platform::WindowMessage::SystemClose:
            EndProgram();
        case platform::WindowMessage::Deactivate:
            if (projectSettings.debugMode == 0 && state.pauseOnDeactivation) {
                SetWindowText(state.windowTitle + " <pause>");
                state.paused = true;
            }
            break;
        case platform::WindowMessage::Activate:
            if (projectSettings.debugMode == 0 && state.pauseOnDeactivation) {
                SetWindowText(state.windowTitle);
                state.paused = false;
            }
            if (inputDevices != nullptr) inputDevices->resampleMouse = 1;
            break;
        case platform::WindowMessage::Other:
            break;
    }
}

bool AnyKeyHeld() {
    for (int32_t code = 1; code < platform::kKeyCount; ++code)
        if (InputKeyDown(code)) return true;
    return false;
}

void SetFrameTimestampsToNow() {
    double now = GetMilliseconds();
    frameTimes.current = now;
    frameTimes.previous = now;
    frameTimes.start = now;
}

}  // namespace

void PumpMessages(ProgramFunction hook) {
    while (platform::PeekWindowMessage()) {
        if (hook != nullptr) hook();
        platform::WindowMessage message;
        if (!platform::TakeWindowMessage(message)) break;
        WindowProcedure(message);
    }
}

bool StartEngine(bool showWindow) {
    InstallEngineHooks();
    DeleteErrorLog();
    state.pauseOnDeactivation = true;
    GetMilliseconds();
    AppendErrorLog("Init GFX");
    display = new OpenGLRuduviro();
    if (!display->CreateScreen(projectSettings.screenWidth, projectSettings.screenHeight, 0,
                               projectSettings.frameRate, projectSettings.displayOption)) {
        return false;
    }
    state.windowTitle = projectSettings.programName;
    SetWindowText(state.windowTitle);
    SeedRandom(static_cast<int32_t>(GetTimeSinceStart()));
    if (projectSettings.fullScreen != 0) {
        display->SetFullScreenMode();
    } else {
        display->SetWindowedMode();
    }
    net::CreateNetworkObject();
    CreateScene3D(display);
    CreateInputDevices(projectSettings.mouseExclusive != 0);
    // Without an audio device the program runs on in silence.
    CreateSoundObject();
    platform::KeepScreenAwake();
    CreateMediaResolvers();
    ResetMediaResolvers(platform::ExecutablePath());
    platform::ChangeCurrentFolder(ExecutableFolder());
    SetFrameTimestampsToNow();
    display->ClearWithColour(0);
    display->window.SwapBuffers();
    display->SetViewport(0, 0, 0, 0);
    LoadDefaultFont();
    state.paused = false;
    SetFrameTimestampsToNow();
    if (!showWindow) display->window.Hide();
    AppendErrorLog("Init Finalized");
    return true;
}

// The shutdown is a list of steps, each marked begun before it runs. An ending from
// inside a step (END or a runtime error in the quit hook, in a write-back, ...) calls
// ShutdownEngine again, which goes on with the steps not yet begun: the one shutdown is
// finished, never started over and never skipped.
void ShutdownEngine() {
    static void (*const steps[])() = {
        [] {
            if (!state.quitHookCalled) {
                state.quitHookCalled = true;
                CallByName("QND_ON_QUIT");
            }
        },
        // Settings and line files the program changed are written back while the working
        // folder is still the one their names are relative to.
        [] { WriteBackIniFile(); },
        [] { FlushLineCache(); },
        [] {
            if (display == nullptr) {
                state.shutdownStepsBegun = INT_MAX;  // start-up never got far: nothing more to release
                return;
            }
            AppendErrorLog("Shut down QND");
        },
        [] { StopMusic(); },
        [] { platform::ChangeCurrentFolder(ExecutableFolder()); },
        [] { CloseAllFileChannels(); },
        // Leaves the game, waits for the receiving worker and shuts the socket layer down.
        [] { net::CloseNetworkObject(); },
        [] { DestroyInputDevices(); },
        [] { ReleaseSoundObject(); },
        [] { DestroyScene3D(); },
        [] {
            delete display;
            display = nullptr;
        },
        [] { DestroyMediaResolvers(); },
        [] { AppendErrorLog("qnd is shut down"); },
    };
    while (state.shutdownStepsBegun < static_cast<int>(std::size(steps))) steps[state.shutdownStepsBegun++]();
}

void EndRunningProgram() {
    // An ending inside the shutdown (the quit hook ending the program, say) finishes the
    // shutdown that is under way and leaves; the debug lines are written once.
    if (!state.ending) {
        state.ending = true;
        if (projectSettings.debugMode != 0) {
            char line[32];
            AppendErrorLog("-End On Line");
            int32_t values[] = {runtimeErrors.errorNumber, runtimeErrors.errorLine - 1, runtimeErrors.currentLine,
                                currentModule};
            for (int32_t value : values) {
                std::snprintf(line, sizeof line, "%d", value);
                AppendErrorLog(line);
            }
        }
    }
    ShutdownEngine();
    platform::ExitProcess(TakeProgramExitCode());
}

void FrameEnd(ProgramFunction hook) {
    LeaveOffscreen(*display);
    FlushSprites(*display);
    display->window.SwapBuffers();
    display->ClearFrameBuffers();
    // Background 0, once loaded or taken from the screen, stands behind every frame until
    // ClearScreen discards it; it is drawn over the whole window in the plain 2D state.
    if (display->backgrounds[0].columns > 0) {
        ResetShader3D();
        display->SetViewport(0, 0, 0, 0);
        DrawBackground(*display, 0);
    }
    PumpMessages(hook);
    // The wait ends when at most 1 ms remains before the frame is due.
    const double end = display->nextFrameTime - 1;
    const double sleep = end - kFinalSpinMs - GetMilliseconds();
    if (sleep > 0) {
        const int64_t ticks = static_cast<int64_t>(sleep * static_cast<double>(platform::Clock::Frequency()) / 1000);
        platform::Clock::SleepUntil(platform::Clock::Counter() + ticks);
    }
    while (GetMilliseconds() < end) {
    }
    if (display->frameInterval <= 0) return;
    display->nextFrameTime = NextFrameTime(display->nextFrameTime, display->frameInterval, GetMilliseconds());
}

void ShowScreen() {
    if (display == nullptr) return;
    FlushSprites(*display);
    if (state.activationRequested) {
        std::printf("activate\n");
        display->window.Show();
        display->window.Raise();
        std::printf("ok\n");
        std::fflush(stdout);
        state.activationRequested = false;
    }
    frameTimes.previous = frameTimes.current;
    frameTimes.current = GetMilliseconds();
    while (state.paused && !state.activationRequested) {
        KeepMusicLooping();
        PumpMessages(MessageHook());
        platform::Clock::Sleep(100);
    }
    RefreshInputState();
    // 129 is a second Escape some keyboards report.
    if (state.escapeEndsProgram && (InputKeyDown(KEY_ESCAPE) || InputKeyDown(129))) EndProgram();
    if (InputKeyDown(KEY_LEFT_ALT) && InputKeyDown(KEY_F4)) EndProgram();
    LeaveScene3D();
    KeepMusicLooping();
    PumpMessages(MessageHook());
    FrameEnd(MessageHook());
    display->SetViewport(0, 0, 0, 0);
    ResetShader3D();
}

void ClearPaused() { state.paused = false; }

void SetEscapeEndsProgram(double value) { state.escapeEndsProgram = value != 0; }
void SetPauseOnDeactivation(double value) { state.pauseOnDeactivation = value != 0; }

void RunIdleStep() {
    KeepMusicLooping();
    PumpMessages(MessageHook());
    RefreshInputState();
    platform::Clock::Sleep(1);
}

void WaitKey() {
    do {
        RefreshInputState();
        platform::Clock::Sleep(1);
    } while (AnyKeyHeld());
    do {
        RunIdleStep();
    } while (!AnyKeyHeld());
    do {
        RefreshInputState();
        platform::Clock::Sleep(1);
    } while (AnyKeyHeld());
}

void DebuggerBreak(int32_t id) {
    if (!platform::DebuggerAttached()) return;
    char line[32];
    std::snprintf(line, sizeof line, "BP%x", static_cast<unsigned>(id));
    std::fputs(line, stderr);
    std::fflush(stderr);
    state.paused = false;
    RefreshInputState();
    state.activationRequested = true;
}
