/*
 * Wraps the platform keyboard, mouse and joystick calls in one InputDevices object, which
 * CreateInputDevices and DestroyInputDevices manage through the global inputDevices pointer.
 * Initialise picks a keyboard path: a key-state array, or virtual keys through a scan-code table.
 * It also picks a mouse path: the system cursor, relative device motion, or cursor recentring. The
 * systemCursor, mouseDevice and resampleMouse fields steer PollMouse between these paths.
 * RefreshInputState is the per-frame step, and joysticks are opened lazily, once per set-up.
 */
#include "input/input_devices.h"

#include <algorithm>
#include <cstring>

#include "platform/input.h"
#include "platform/window.h"
#include "runtime/error_log.h"

InputDevices* inputDevices = nullptr;

namespace {

// Virtual-key codes of the scan codes when there is no keyboard device; 255 for none.
struct VirtualKeyRange {
    int firstCode;
    std::initializer_list<uint16_t> keys;
};

// Each range fills consecutive scan codes from firstCode in order. Codes that no range reaches
// keep 255.
const VirtualKeyRange kVirtualKeys[] = {
    {0, {13, 27, 49, 50, 51, 52, 53, 54, 55, 56, 57, 48, 219, 221, 8, 9}},
    {16, {'Q', 'W', 'E', 'R', 'T', 'Z', 'U', 'I', 'O', 'P', 186, 187, 13, 17}},
    {30, {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 192, 222, 220, 16, 191}},
    {44, {'Y', 'X', 'C', 'V', 'B', 'N', 'M', 188, 190, 189, 16, 106, 18, 32, 0}},
    {59, {112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 144, 145}},
    {71, {103, 104, 105, 109, 100, 101, 102, 107, 97, 98, 99, 96, 110}},
    {86, {226, 122, 123}},
    {156, {28, 17}},
    {181, {111}},
    {184, {18}},
    {199, {36, 38, 33}},
    {203, {37}},
    {205, {39}},
    {207, {35, 40, 34, 45, 46}},
    {219, {91, 92, 93}},
};

int16_t Clamp16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

}  // namespace

InputDevices::InputDevices() = default;

InputDevices::~InputDevices() { Release(); }

void InputDevices::CursorInClient(int& x, int& y) const {
    int sx = 0, sy = 0, ox = 0, oy = 0;
    platform::CursorOnScreen(sx, sy);
    platform::WindowClientOrigin(ox, oy);
    x = sx - ox;
    y = sy - oy;
}

int32_t InputDevices::Initialise(bool exclusiveMouse, bool useKeyboardDevice) {
    // Everything after depends on this result: without it, neither the key-state device, the
    // relative mouse nor joysticks are used.
    bool directInput = platform::StartVideo();
    if (!directInput) AppendErrorLog("No DX_Input");
    int x = 0, y = 0;
    CursorInClient(x, y);
    mouseX = x;
    mouseY = y;
    std::memset(keyStates, 0, sizeof keyStates);

    keyboardDevice = directInput && useKeyboardDevice;
    if (directInput && !keyboardDevice) AppendErrorLog("No DX_KB");
    if (keyboardDevice) {
        for (int code = 0; code < platform::kKeyCount; ++code) keyToVirtualKey[code] = static_cast<uint16_t>(code);
    } else {
        std::fill(std::begin(keyToVirtualKey), std::end(keyToVirtualKey), 255);
        for (const VirtualKeyRange& range : kVirtualKeys) {
            int code = range.firstCode;
            for (uint16_t key : range.keys) keyToVirtualKey[code++] = key;
        }
    }

    systemCursor = 0;
    mouseDevice = false;
    // There are three mouse modes. When not exclusive, the system cursor is shown, and ShowMouse
    // moves it to where it already is, since mouseX and mouseY were just read from it. When
    // exclusive with relative mode, device motion is read. Otherwise the cursor is hidden and
    // PollMouse measures motion by recentring it.
    if (!exclusiveMouse) {
        ShowMouse(true);
    } else if (directInput && platform::SetRelativeMouse(true)) {
        mouseDevice = true;
        mouseCooperation = 5;
    } else {
        AppendErrorLog("No DX_Mouse");
        platform::ShowCursor(false);
    }

    joystickCount = 0;
    windowInput = directInput;
    joysticksLookedFor = false;
    resampleMouse = 1;
    return 1;
}

void InputDevices::OpenJoysticks() {
    // Runs once per set-up. Release sets the flag, so a released object never looks again.
    if (joysticksLookedFor) return;
    joysticksLookedFor = true;
    if (!windowInput || !platform::StartJoysticks()) return;
    int found = platform::JoystickCount();
    for (int i = 0; i < found && joystickCount < kMaxJoysticks; ++i) {
        // Devices that fail to open are skipped, so joystick n is the nth one that opened, not the
        // platform's nth.
        if (!joystickDevices[joystickCount].Open(i)) continue;
        // The device's own name, then its product name.
        std::string name = joystickDevices[joystickCount].Name();
        joystickNames[joystickCount] = name + ", " + name;
        ++joystickCount;
    }
}

void InputDevices::PollKeyboard() {
    // While the window is inactive, keyStates keeps its last reading.
    if (!platform::GameWindowActive()) return;
    // Key presses are read from the key state; their queued messages would only pile up.
    platform::PumpKeyboard();
    platform::ReadKeyboardState(keyStates);
}

bool InputDevices::KeyDown(int32_t code) const {
    // Without the key-state device, the scan code goes through keyToVirtualKey, and an unmapped
    // code looks up virtual key 255.
    code &= 255;
    if (keyboardDevice) {
        // A key seen down here has had its press seen: a tap reads as down for one test.
        bool down = (keyStates[code] & 0x80) != 0;
        if (down) platform::ForgetKeyPress(code);
        return down;
    }
    return platform::VirtualKeyHeld(keyToVirtualKey[code]);
}

int32_t InputDevices::KeyToChar(int32_t scanCode) {
    // Codes 14, 28 and 156 give the characters 8 and 10 that InputLine edits with. The other
    // listed codes give no character.
    switch (scanCode) {
        case 14: return 8;
        case 28:
        case 156: return 10;
        case 29:
        case 42:
        case 54:
        case 56:
        case 58:
        case 69:
        case 221: return 0;
        default: break;
    }
    int c = platform::CharacterOfKey(scanCode);
    // Control characters 1..31 other than 8 and 10 become 0.
    if (c >= 1 && c <= 31 && c != 8 && c != 10) return 0;
    return c;
}

bool InputDevices::PollMouse(MouseSample& sample) {
    std::memset(&sample, 0, sizeof sample);
    // Until resampleMouse is set again, every poll repeats the last motion, so several reads in
    // one frame agree. Buttons are read fresh every time.
    if (resampleMouse == 0) {
        sample.dx = lastDx;
        sample.dy = lastDy;
        sample.wheel = lastWheel;
    } else {
        resampleMouse = 0;
        int dx = 0, dy = 0, wheel = 0;
        // Device motion is used only while the system cursor is hidden. mouseX and mouseY
        // accumulate it unclamped here, and MouseState clamps them.
        if (mouseDevice && systemCursor == 0) {
            platform::TakeRelativeMotion(dx, dy);
            mouseX += dx;
            mouseY += dy;
        } else if (systemCursor == 0) {
            // No device and no visible cursor: the cursor is put back to a fixed place
            // and its distance from there is the motion.
            int x = 0, y = 0;
            platform::CursorOnScreen(x, y);
            platform::MoveCursorOnScreen(200, 200);
            // For example, a cursor found at (215, 190) gives dx 15 and dy -10.
            dx = x - 200;
            dy = y - 200;
            mouseX += dx;
            mouseY += dy;
        } else {
            int x = 0, y = 0;
            CursorInClient(x, y);
            // With the system cursor shown, the position is the cursor's own and motion is its
            // change since the last sample.
            dx = x - mouseX;
            dy = y - mouseY;
            mouseX = x;
            mouseY = y;
        }
        if (mouseDevice) {
            int steps = platform::TakeWheelMotion();
            // Only the wheel's direction is kept: any number of steps gives 1 or -1.
            wheel = steps > 0 ? 1 : steps < 0 ? -1 : 0;
        }
        lastDx = sample.dx = Clamp16(dx);
        lastDy = sample.dy = Clamp16(dy);
        lastWheel = sample.wheel = static_cast<int16_t>(wheel);
    }
    bool left = false, right = false, middle = false;
    platform::MouseButtons(left, right, middle);
    sample.left = left;
    sample.right = right;
    sample.middle = middle;
    return true;
}

bool InputDevices::PollJoystick(int32_t n, JoystickSample& sample) {
    // On a false return the sample stays all zero, and PollJoystickOrZero recentres the hats.
    std::memset(&sample, 0, sizeof sample);
    OpenJoysticks();
    if (n < 0 || n >= kMaxJoysticks || !joystickDevices[n].IsOpen()) return false;
    platform::JoystickState state;
    if (!joystickDevices[n].Read(state)) return false;
    sample.x = state.axes[0];
    sample.y = state.axes[1];
    sample.z = state.axes[2];
    sample.rx = state.axes[3];
    sample.ry = state.axes[4];
    sample.rz = state.axes[5];
    std::memcpy(sample.sliders, state.sliders, sizeof sample.sliders);
    std::memcpy(sample.hats, state.hats, sizeof sample.hats);
    std::memcpy(sample.buttons, state.buttons, sizeof sample.buttons);
    return true;
}

void InputDevices::ShowMouse(bool on) {
    // Showing leaves relative mode and, when the cursor was hidden, puts it at the tracked
    // position so the pointer appears where the program's mouse was. Hiding returns to relative
    // mode when there is a device.
    if (on) {
        if (mouseDevice) platform::SetRelativeMouse(false);
        if (systemCursor == 0) {
            int ox = 0, oy = 0;
            platform::WindowClientOrigin(ox, oy);
            platform::MoveCursorOnScreen(ox + mouseX, oy + mouseY);
        }
        platform::ShowCursor(true);
        systemCursor = 1;
        mouseCooperation = 6;
    } else {
        if (mouseDevice) platform::SetRelativeMouse(true);
        platform::ShowCursor(false);
        systemCursor = 0;
        mouseCooperation = 5;
    }
}

void InputDevices::Release() {
    // Leaves the system cursor visible and out of relative mode before the object goes away.
    if (mouseDevice || systemCursor == 0) ShowMouse(true);
    mouseDevice = false;
    for (auto& joystick : joystickDevices) joystick.Close();
    joystickCount = 0;
    // Nothing is looked for again until the devices are set up anew.
    joysticksLookedFor = true;
}

void CreateInputDevices(bool exclusiveMouse) {
    // Replaces any existing object, whose destructor releases it first.
    delete inputDevices;
    inputDevices = new InputDevices();
    inputDevices->Initialise(exclusiveMouse);
}

void DestroyInputDevices() {
    delete inputDevices;
    inputDevices = nullptr;
}

void RefreshInputState() {
    if (inputDevices == nullptr) {
        // Without devices, window messages are still pumped so the window keeps responding.
        platform::PumpWindowSystem();
        return;
    }
    inputDevices->PollKeyboard();
    inputDevices->resampleMouse = 1;
    // The state just read still shows this frame's taps to the frame end's key tests; a
    // tap that nothing has tested by the next refresh is gone after it.
    platform::AgeKeyPresses();
}

bool InputKeyDown(int32_t code) {
    if (inputDevices == nullptr) return platform::KeyHeld(code & 255);
    return inputDevices->KeyDown(code);
}

bool HideMouseForPlayer() {
    if (inputDevices == nullptr) return false;
    // Hides the cursor without changing systemCursor or relative mode. Returns whether the system
    // cursor was shown, for RestoreMouseMode.
    bool systemCursor = inputDevices->systemCursor != 0;
    platform::ShowCursor(false);
    inputDevices->mouseCooperation = 5;
    return systemCursor;
}

// Relative motion is left as it is, since nothing reads the mouse in between.
void RestoreMouseMode(bool systemCursor) {
    if (inputDevices == nullptr) return;
    if (inputDevices->mouseDevice) platform::SetRelativeMouse(!systemCursor);
    platform::ShowCursor(systemCursor);
    inputDevices->systemCursor = systemCursor ? 1 : 0;
    inputDevices->mouseCooperation = systemCursor ? 6 : 5;
}
