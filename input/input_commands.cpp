/*
 * Implements the keyboard, mouse and joystick commands on the shared inputDevices object,
 * returning zero readings or platform key tests when that object is absent. InputLine and
 * MouseWait block, and they run frames and idle steps through the InputHost callbacks that
 * SetInputHost installs. InKey keeps the last character it returned between calls, and InputLine
 * is built on it. Mouse motion comes from the device's per-frame cached sample. Each joystick
 * command polls the device afresh.
 */
#include <algorithm>
#include <cmath>

#include "input/input_devices.h"
#include "quendar/input.h"
#include "quendar/services.h"

namespace {

// The case-folded character InKey last returned, or 0 after a poll that found no character. A scan
// with every key up resets it, so releasing a key and pressing it again reports it again.
uint8_t lastCharacter = 0;
InputHost inputHost;

void IdleStep() {
    if (inputHost.idleStep != nullptr) inputHost.idleStep();
}

MouseSample PollMouseOrZero() {
    MouseSample sample{};
    if (inputDevices == nullptr || !inputDevices->PollMouse(sample)) sample = MouseSample{};
    return sample;
}

// A joystick that does not answer reads as all zero, with its hats centred (a zero hat
// would read as pushed up).
JoystickSample PollJoystickOrZero(int32_t n) {
    JoystickSample sample{};
    if (inputDevices == nullptr || !inputDevices->PollJoystick(n, sample)) {
        sample = JoystickSample{};
        for (uint32_t& hat : sample.hats) hat = 0xFFFFFFFFu;
    }
    return sample;
}

// Scales a signed 16-bit reading to -1..1. For example, 16384 gives about 0.5, and -32768, a
// little beyond -1, is clamped to -1.
double Axis(int32_t value) { return std::clamp(value / 32767.0, -1.0, 1.0); }

}  // namespace

void SetInputHost(const InputHost& host) { inputHost = host; }

int32_t KeyState(int32_t code) {
    // Wraps any code into 0..255, so -1 reads key 255 and 300 reads key 44.
    code = ((code % 256) + 256) % 256;
    if (inputDevices == nullptr) return InputKeyDown(code) ? 1 : 0;
    inputDevices->PollKeyboard();
    return inputDevices->KeyDown(code) ? 1 : 0;
}

RtString InKey() {
    if (inputDevices == nullptr) return RtString();
    inputDevices->PollKeyboard();
    int c = 0;
    for (int32_t code = 0; code <= 254 && c == 0; ++code) {
        if (inputDevices->KeyDown(code)) c = inputDevices->KeyToChar(code);
    }
    if (c >= 'a' && c <= 'z' && (inputDevices->KeyDown(KEY_LEFT_SHIFT) || inputDevices->KeyDown(KEY_RIGHT_SHIFT))) c -= 32;
    // The comparison uses the lower-case form, so pressing or releasing shift on a held letter
    // does not repeat it. A different key giving the same character is also held back until a poll
    // finds no character.
    int folded = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // A held key gives its character once.
    if (folded == lastCharacter) return RtString();
    lastCharacter = static_cast<uint8_t>(folded);
    return c != 0 ? CharacterString(c) : RtString();
}

// Edits text in place, starting from what it already holds. Each pass reads one key, redraws the
// kept screen with the text and ends a frame. Character 10 ends the input, character 8 removes the
// last byte, and anything else is appended.
void InputLine(RtString& text, double x, double y) {
    if (inputHost.keepScreen == nullptr) return;
    inputHost.keepScreen();
    int32_t emptyPolls = 0;
    bool cursorShown = true;
    for (;;) {
        RtString key = InKey();
        if (key.length > 0) {
            char c = key.data[0];
            if (c == '\n') break;
            if (c == 8) {
                if (text.length > 0) text.Truncate(static_cast<int32_t>(text.length) - 1);
            } else {
                text += key;
            }
        } else if (++emptyPolls > 21) {
            emptyPolls = 0;
            cursorShown = !cursorShown;
        }
        if (inputHost.drawKeptScreenWithText != nullptr)
            inputHost.drawKeptScreenWithText(cursorShown ? text + "_" : text, x, y);
        if (inputHost.endFrame != nullptr) inputHost.endFrame();
    }
    if (inputHost.releaseKeptScreen != nullptr) inputHost.releaseKeptScreen();
}

int32_t MouseAxis(int32_t n) {
    if (inputDevices == nullptr) return 0;
    MouseSample sample{};
    if (!inputDevices->PollMouse(sample)) return 0;
    switch (n) {
        case 0: return sample.dx;
        case 1: return sample.dy;
        case 2: return sample.wheel;
        case 3: return sample.left != 0;
        case 4: return sample.right != 0;
        case 5: return sample.middle != 0;
        default: return 0;
    }
}

void MouseState(int32_t& x, int32_t& y, int32_t& button1, int32_t& button2) {
    MouseSample sample = PollMouseOrZero();
    if (inputDevices != nullptr) {
        int32_t width = 1, height = 1;
        if (inputHost.screenSize != nullptr) inputHost.screenSize(width, height);
        // The tracked position is clamped and written back, so motion past an edge is not stored;
        // on a 640-wide screen x stays in 0..639. Without a screenSize callback, width and height
        // stay 1 and the position is pinned to 0, 0.
        inputDevices->mouseX = std::clamp(inputDevices->mouseX, 0, std::max(0, width - 1));
        inputDevices->mouseY = std::clamp(inputDevices->mouseY, 0, std::max(0, height - 1));
        x = inputDevices->mouseX;
        y = inputDevices->mouseY;
    } else {
        x = y = 0;
    }
    button1 = sample.left != 0;
    button2 = sample.right != 0;
}

void MouseState(double& x, double& y, double& button1, double& button2) {
    int32_t ix = 0, iy = 0, b1 = 0, b2 = 0;
    MouseState(ix, iy, b1, b2);
    x = ix;
    y = iy;
    button1 = b1;
    button2 = b2;
}

int32_t AnyMouseButton() {
    if (inputDevices == nullptr) return 0;
    // Forces a fresh motion sample, and later motion reads until the next refresh see the motion
    // taken here.
    inputDevices->resampleMouse = 1;
    MouseSample sample = PollMouseOrZero();
    return (sample.left || sample.right || sample.middle) ? 1 : 0;
}

void MouseWait() {
    auto down = [] {
        MouseSample sample = PollMouseOrZero();
        return sample.left || sample.right || sample.middle;
    };
    while (down()) IdleStep();
    while (!down()) IdleStep();
    while (down()) IdleStep();
}

int32_t MouseCount() { return 1; }

void ShowMouse(int32_t on) {
    if (inputDevices != nullptr) inputDevices->ShowMouse(on != 0);
}

void SetMouse(int32_t x, int32_t y) {
    if (inputDevices == nullptr) return;
    inputDevices->mouseX = x;
    inputDevices->mouseY = y;
}

void SetActiveMouse(int32_t n) {
    if (inputDevices != nullptr) inputDevices->activeMouse = n < 1 ? n : 0;
}

double JoyX(int32_t joystick) { return Axis(PollJoystickOrZero(joystick).x); }
double JoyY(int32_t joystick) { return Axis(PollJoystickOrZero(joystick).y); }
double JoyZ(int32_t joystick) { return Axis(PollJoystickOrZero(joystick).z); }
double JoyRX(int32_t joystick) { return Axis(PollJoystickOrZero(joystick).rx); }
double JoyRY(int32_t joystick) { return Axis(PollJoystickOrZero(joystick).ry); }
double JoyRZ(int32_t joystick) { return Axis(PollJoystickOrZero(joystick).rz); }

int32_t JoyHatX(int32_t joystick) {
    // The hat reads as an angle in hundredths of a degree clockwise from up. Any reading with a
    // rightward part gives 1 and any with a leftward part gives -1. Centred (0xFFFFFFFF), straight
    // up and straight down give 0.
    switch (PollJoystickOrZero(joystick).hats[0]) {
        case 4500:
        case 9000:
        case 13500: return 1;
        case 22500:
        case 27000:
        case 31500: return -1;
        default: return 0;
    }
}

int32_t JoyHatY(int32_t joystick) {
    switch (PollJoystickOrZero(joystick).hats[0]) {
        case 0:
        case 4500:
        case 31500: return -1;
        case 13500:
        case 18000:
        case 22500: return 1;
        default: return 0;
    }
}

void JoyState(double& x, double& y, double& button1, double& button2) {
    JoystickSample sample = PollJoystickOrZero(0);
    // Rounds the axis over 30000 to the nearest whole number. For example, 20000 gives 0.67 and so
    // 1, and 10000 gives 0.33 and so 0.
    x = std::nearbyint(sample.x / 30000.0);
    y = std::nearbyint(sample.y / 30000.0);
    button1 = sample.buttons[0];
    button2 = sample.buttons[1];
}

RtString JoyName(int32_t joystick) {
    if (inputDevices != nullptr) inputDevices->OpenJoysticks();
    if (inputDevices == nullptr || joystick < 0 || joystick >= inputDevices->joystickCount) return RtString();
    return RtString(inputDevices->joystickNames[joystick].c_str());
}

double JoyCount() {
    if (inputDevices == nullptr) return 0;
    inputDevices->OpenJoysticks();
    return inputDevices->joystickCount;
}

void JoyForce(int32_t joystick, double milliseconds, double forceX, double forceY) {
    if (inputDevices == nullptr || joystick < 0 || joystick >= kMaxJoysticks) return;
    inputDevices->OpenJoysticks();
    platform::Joystick& device = inputDevices->joystickDevices[joystick];
    if (!device.IsOpen() || !device.HasForceFeedback()) return;
    forceX = std::clamp(forceX, -1.0, 1.0);
    forceY = std::clamp(forceY, -1.0, 1.0);
    // Strength grows with the square of the push: (fx² + fy²) * 5000 on a 0..10000 scale, then
    // mapped to 0..32767. For example, fx = 1, fy = 0 gives 5000 and level 16383, and both at 1
    // give 32767.
    double magnitude = std::round((forceX * forceX + forceY * forceY) * 10000 * 0.5);
    int level = static_cast<int>(magnitude * 32767 / 10000);
    device.PlayConstantForce(static_cast<int>(forceX * 32767), static_cast<int>(forceY * 32767), level,
                             milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0);
}
