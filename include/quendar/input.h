// Keyboard, mouse and joysticks. Keys are numbered by keyboard scan codes
// (1 Escape, 28 Return, 42 left Shift, 57 Space, 200 Up, 203 Left, 205 Right, 208 Down).
// A key or button pressed and released between two polls still reads as down once: at
// its first test, or until the end of the frame after the press when nothing tests it.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

int32_t KeyState(int32_t code);          // 1 while the key is down (code taken modulo 256)
RtString InKey();                        // the character of a newly pressed key, or ""
// Lets the user edit text at (x, y) over the current screen until Return; Backspace
// deletes. Frames are presented meanwhile.
void InputLine(RtString& text, double x, double y);
int32_t MouseAxis(int32_t n);            // 0 dx, 1 dy, 2 wheel, 3..5 left/right/middle button
void MouseState(int32_t& x, int32_t& y, int32_t& button1, int32_t& button2);
void MouseState(double& x, double& y, double& button1, double& button2);
int32_t AnyMouseButton();                // 1 while any button is down
void MouseWait();                        // waits for a click
int32_t MouseCount();                    // the number of mice: 1
void ShowMouse(int32_t on);              // the system cursor on, or off (engine-tracked mouse)
void SetMouse(int32_t x, int32_t y);     // sets the engine's mouse position
void SetActiveMouse(int32_t n);          // selects a mouse; only 0 exists
double JoyX(int32_t joystick);           // axes in -1..+1
double JoyY(int32_t joystick);
double JoyZ(int32_t joystick);
double JoyRX(int32_t joystick);
double JoyRY(int32_t joystick);
double JoyRZ(int32_t joystick);
int32_t JoyHatX(int32_t joystick);       // -1, 0 or +1 from the first hat
int32_t JoyHatY(int32_t joystick);
void JoyState(double& x, double& y, double& button1, double& button2);  // joystick 0
RtString JoyName(int32_t joystick);      // "" for a joystick that does not exist
double JoyCount();
void JoyForce(int32_t joystick, double milliseconds, double forceX, double forceY);
