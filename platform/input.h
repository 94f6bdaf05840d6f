// Mouse, joysticks and force feedback, and the keyboard's second face: keys by
// virtual-key code and the characters keys type in the current layout. The keyboard
// by scan code is in platform/keyboard.h.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Starts the joystick and force-feedback services once; false when unavailable.
bool StartJoysticks();

// True while the game window (the one whose OpenGL context is current) has the
// keyboard focus.
bool GameWindowActive();
// Brings the key state up to date and drops the queued key messages.
void PumpKeyboard();

// True while the key with this virtual-key code (letters 'A'..'Z', digits '0'..'9',
// 38 up arrow, 16 Shift, ...) is held, found through the current layout.
bool VirtualKeyHeld(int virtualKey);
// The character the key with this scan code types in the current layout with the
// modifier keys as they are now (Shift, Caps Lock, Num Lock); 0 when it types none.
int CharacterOfKey(int scanCode);

// The mouse.
// The cursor's position on the screen.
void CursorOnScreen(int& x, int& y);
// The top-left corner of the window's client area on the screen.
void WindowClientOrigin(int& x, int& y);
void MoveCursorOnScreen(int x, int y);
void ShowCursor(bool shown);
// Relative mode: the cursor is hidden and held by the window, motion is reported as
// it happens. Returns false when the platform cannot do it.
bool SetRelativeMouse(bool on);
// Motion reported in relative mode since the last call.
void TakeRelativeMotion(int& dx, int& dy);
// Left, right and middle buttons: down while held, and at the first call after a press
// even when the button is up again (a click between two polls is not lost).
void MouseButtons(bool& left, bool& right, bool& middle);
// Starts latching button presses as the window system's events arrive.
void WatchMouseButtonPresses();
// Wheel steps turned since the last call (positive away from the user).
int TakeWheelMotion();
// Called by the event pump for every wheel event.
void NoteWheelMotion(int steps);

// Joysticks.
struct JoystickState {
    int32_t axes[6];      // X, Y, Z, Rx, Ry, Rz in -32768..32767
    int32_t sliders[2];
    uint32_t hats[4];     // hundredths of degrees clockwise from up; 0xFFFFFFFF centred
    uint8_t buttons[32];  // 128 while down
};

int JoystickCount();

class Joystick {
public:
    Joystick() = default;
    ~Joystick();
    Joystick(const Joystick&) = delete;
    Joystick& operator=(const Joystick&) = delete;

    bool Open(int index);
    void Close();
    bool IsOpen() const { return joystick_ != nullptr; }
    std::string Name() const;
    bool Read(JoystickState& state) const;
    bool HasForceFeedback() const { return haptic_ != nullptr; }
    // A constant force once along (x, y) in -32767..32767, level 0..32767.
    void PlayConstantForce(int x, int y, int level, uint32_t milliseconds);

private:
    void* joystick_ = nullptr;
    void* haptic_ = nullptr;
    int effect_ = -1;
};

}  // namespace platform
