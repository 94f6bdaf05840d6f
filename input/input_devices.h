// InputDevices: the keyboard, the mouse and up to ten joysticks as programs see them.
//
// Keys are numbered by keyboard scan codes whatever delivers them. With a keyboard
// device the key state is read by scan code; without one (the fallback) every scan code
// is translated to a virtual-key code through a fixed table and that key is asked for.
// The mouse either follows the visible system cursor (absolute positions) or, when the
// program wants it exclusive, reports relative motion the engine adds up. Motion is
// measured once per frame: the first mouse poll after ShowScreen measures, later polls
// in the same frame repeat that motion.
#pragma once

#include "quendar/rt_string.h"

#include <cstdint>
#include <string>

#include "platform/input.h"
#include "platform/keyboard.h"

struct MouseSample {
    int16_t left, right, middle;  // non-zero while down
    int16_t dx, dy;               // motion in pixels
    int16_t wheel;                // -1, 0 or +1
};

// The joystick state record: six axes, two sliders, four hats (hundredths of degrees),
// 32 button bytes (bit 7 set while down).
struct JoystickSample {
    int32_t x, y, z, rx, ry, rz;
    int32_t sliders[2];
    uint32_t hats[4];
    uint8_t buttons[32];
};

constexpr int kMaxJoysticks = 10;

class InputDevices {
public:
    InputDevices();
    ~InputDevices();
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    // Sets up keyboard, mouse and joysticks for the program's window. Without a
    // keyboard device (useKeyboardDevice false, or none to be had) keys go through the
    // virtual-key table. Returns 1.
    int32_t Initialise(bool exclusiveMouse, bool useKeyboardDevice = true);
    void PollKeyboard();
    bool PollMouse(MouseSample& sample);
    bool PollJoystick(int32_t n, JoystickSample& sample);
    // Looks for the joysticks once, on the first joystick command: the joystick
    // subsystem's device scan would otherwise delay every program's first frame.
    void OpenJoysticks();
    int32_t KeyToChar(int32_t scanCode);
    // The key test of KeyState, InKey and the frame end, on the last polled state.
    bool KeyDown(int32_t code) const;
    void ShowMouse(bool on);
    void Release();

    int32_t mouseX = 100;
    int32_t mouseY = 100;
    int32_t activeMouse = 0;
    bool keyboardDevice = false;
    bool mouseDevice = false;  // relative mouse mode, only for an exclusive mouse
    platform::Joystick joystickDevices[kMaxJoysticks];
    std::string joystickNames[kMaxJoysticks];
    uint8_t keyStates[platform::kKeyCount] = {};
    uint8_t systemCursor = 0;
    int32_t mouseCooperation = 0;
    int32_t joystickCount = 0;  // valid once OpenJoysticks has run
    bool windowInput = false;    // the window's input could be set up
    bool joysticksLookedFor = false;
    uint8_t resampleMouse = 1;
    int16_t lastDx = 0, lastDy = 0, lastWheel = 0;
    uint16_t keyToVirtualKey[platform::kKeyCount] = {};

private:
    void CursorInClient(int& x, int& y) const;
};

// The input object; null before start-up and after shutdown.
extern InputDevices* inputDevices;

// Start-up: creates the input object and sets it up (the window must exist).
void CreateInputDevices(bool exclusiveMouse);
// Shutdown: releases every device and the input object.
void DestroyInputDevices();
// The frame end's refresh: polls the keyboard and lets the next mouse poll measure.
void RefreshInputState();
// The key test the frame end uses for Escape and Alt+F4.
bool InputKeyDown(int32_t code);

// The mouse goes into its hidden mode (while a music player is made, which may move
// the system's cursor); the answer is handed back to RestoreMouseMode. The engine's mouse
// position stays as it is and the cursor is not moved.
bool HideMouseForPlayer();
void RestoreMouseMode(bool systemCursor);

// What the input commands need of the rest of the engine, installed by the program at
// start-up: the screen's size (mouse positions are kept inside it), the screen for
// InputLine (kept as it was when input began, drawn with the text each frame), the
// frame end, and one idle step for the waits. A hook left null does nothing, and the
// screen then reads as 1 x 1.
struct InputHost {
    void (*screenSize)(int32_t& width, int32_t& height) = nullptr;
    void (*keepScreen)() = nullptr;
    void (*drawKeptScreenWithText)(const RtString& text, double x, double y) = nullptr;
    void (*releaseKeptScreen)() = nullptr;
    void (*endFrame)() = nullptr;
    void (*idleStep)() = nullptr;
};
void SetInputHost(const InputHost& host);
