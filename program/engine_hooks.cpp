// What the engine's families need of the spine and of each other, installed at start-up.
// The families stand side by side and never include one another; where one needs
// another (the file dialog needs the window, InputLine draws, a movie plays in the
// window), it exposes a hook and this file fills it in.
#include "audio/audio_host.h"
#include "gfx2d/background.h"
#include "gfx2d/drawing.h"
#include "gfx2d/opengl_ruduviro.h"
#include "input/input_devices.h"
#include "program/lifecycle.h"
#include "quendar/fonts.h"
#include "quendar/input.h"
#include "quendar/lifecycle.h"
#include "runtime/end_hook.h"
#include "system/file_dialog.h"
#include "system/platform_services.h"

namespace {

// The screen as it was when InputLine began is kept in the last background, so a
// program's own background 0 survives the input.
constexpr int32_t kInputBackdrop = 7;

DialogWindowHost DialogHost() {
    DialogWindowHost host;
    host.windowId = [] { return display != nullptr && display->window.IsOpen() ? display->window.SystemId() : 0ul; };
    host.leaveFullScreen = [] {
        if (display == nullptr || display->fullScreen == 0) return false;
        display->SetWindowedMode();
        return true;
    };
    host.returnToFullScreen = [] {
        if (display != nullptr) display->SetFullScreenMode();
    };
    return host;
}

InputHost InputLineHost() {
    InputHost host;
    host.screenSize = [](int32_t& width, int32_t& height) {
        width = display != nullptr ? display->screenWidth : 1;
        height = display != nullptr ? display->screenHeight : 1;
    };
    host.keepScreen = [] {
        if (display != nullptr) UseScreenAsBackground(*display, kInputBackdrop);
    };
    host.drawKeptScreenWithText = [](const RtString& text, double x, double y) {
        if (display != nullptr) DrawBackground(*display, kInputBackdrop);
        Print(text, x, y);
    };
    host.releaseKeptScreen = [] {
        if (display != nullptr) FreeBackground(*display, kInputBackdrop);
    };
    host.endFrame = ShowScreen;
    host.idleStep = RunIdleStep;
    return host;
}

AudioHost AudioHostOfEngine() {
    AudioHost host;
    // A movie draws into the window with GL state of its own.
    host.window = []() -> platform::Window* {
        if (display == nullptr) return nullptr;
        HandOverGLState(*display);
        return &display->window;
    };
    host.hideMouse = HideMouseForPlayer;
    host.restoreMouse = RestoreMouseMode;
    host.skipRequested = [] { return InKey().length > 0 || AnyMouseButton() != 0; };
    host.idleStep = RunIdleStep;
    host.musicStarted = ClearPaused;
    return host;
}

}  // namespace

void InstallEngineHooks() {
    SetProgramEndHandler(EndRunningProgram);
    SetEngineShutdown(ShutdownEngine);
    SetDialogWindowHost(DialogHost());
    SetInputHost(InputLineHost());
    SetAudioHost(AudioHostOfEngine());
}
