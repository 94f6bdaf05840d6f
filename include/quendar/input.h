// Keyboard, mouse and joysticks. Keys are numbered by keyboard scan codes, named below
// (KEY_ESCAPE 1, KEY_ENTER 28, KEY_LEFT_SHIFT 42, KEY_SPACE 57, the arrows KEY_UP 200,
// KEY_LEFT 203, KEY_RIGHT 205, KEY_DOWN 208).
// A key or button pressed and released between two polls still reads as down once: at
// its first test, or until the end of the frame after the press when nothing tests it.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

// Key numbers.
inline constexpr int32_t KEY_ESCAPE = 1;
inline constexpr int32_t KEY_1 = 2;
inline constexpr int32_t KEY_2 = 3;
inline constexpr int32_t KEY_3 = 4;
inline constexpr int32_t KEY_4 = 5;
inline constexpr int32_t KEY_5 = 6;
inline constexpr int32_t KEY_6 = 7;
inline constexpr int32_t KEY_7 = 8;
inline constexpr int32_t KEY_8 = 9;
inline constexpr int32_t KEY_9 = 10;
inline constexpr int32_t KEY_0 = 11;
inline constexpr int32_t KEY_MINUS = 12;
inline constexpr int32_t KEY_EQUALS = 13;
inline constexpr int32_t KEY_BACKSPACE = 14;
inline constexpr int32_t KEY_TAB = 15;
inline constexpr int32_t KEY_Q = 16;
inline constexpr int32_t KEY_W = 17;
inline constexpr int32_t KEY_E = 18;
inline constexpr int32_t KEY_R = 19;
inline constexpr int32_t KEY_T = 20;
inline constexpr int32_t KEY_Y = 21;
inline constexpr int32_t KEY_U = 22;
inline constexpr int32_t KEY_I = 23;
inline constexpr int32_t KEY_O = 24;
inline constexpr int32_t KEY_P = 25;
inline constexpr int32_t KEY_LEFT_BRACKET = 26;
inline constexpr int32_t KEY_RIGHT_BRACKET = 27;
inline constexpr int32_t KEY_ENTER = 28;
inline constexpr int32_t KEY_LEFT_CONTROL = 29;
inline constexpr int32_t KEY_A = 30;
inline constexpr int32_t KEY_S = 31;
inline constexpr int32_t KEY_D = 32;
inline constexpr int32_t KEY_F = 33;
inline constexpr int32_t KEY_G = 34;
inline constexpr int32_t KEY_H = 35;
inline constexpr int32_t KEY_J = 36;
inline constexpr int32_t KEY_K = 37;
inline constexpr int32_t KEY_L = 38;
inline constexpr int32_t KEY_SEMICOLON = 39;
inline constexpr int32_t KEY_APOSTROPHE = 40;
inline constexpr int32_t KEY_GRAVE_ACCENT = 41;
inline constexpr int32_t KEY_LEFT_SHIFT = 42;
inline constexpr int32_t KEY_BACKSLASH = 43;
inline constexpr int32_t KEY_Z = 44;
inline constexpr int32_t KEY_X = 45;
inline constexpr int32_t KEY_C = 46;
inline constexpr int32_t KEY_V = 47;
inline constexpr int32_t KEY_B = 48;
inline constexpr int32_t KEY_N = 49;
inline constexpr int32_t KEY_M = 50;
inline constexpr int32_t KEY_COMMA = 51;
inline constexpr int32_t KEY_PERIOD = 52;
inline constexpr int32_t KEY_SLASH = 53;
inline constexpr int32_t KEY_RIGHT_SHIFT = 54;
inline constexpr int32_t KEY_NUMPAD_MULTIPLY = 55;
inline constexpr int32_t KEY_LEFT_ALT = 56;
inline constexpr int32_t KEY_SPACE = 57;
inline constexpr int32_t KEY_CAPS_LOCK = 58;
inline constexpr int32_t KEY_F1 = 59;
inline constexpr int32_t KEY_F2 = 60;
inline constexpr int32_t KEY_F3 = 61;
inline constexpr int32_t KEY_F4 = 62;
inline constexpr int32_t KEY_F5 = 63;
inline constexpr int32_t KEY_F6 = 64;
inline constexpr int32_t KEY_F7 = 65;
inline constexpr int32_t KEY_F8 = 66;
inline constexpr int32_t KEY_F9 = 67;
inline constexpr int32_t KEY_F10 = 68;
inline constexpr int32_t KEY_NUM_LOCK = 69;
inline constexpr int32_t KEY_SCROLL_LOCK = 70;
inline constexpr int32_t KEY_NUMPAD_7 = 71;
inline constexpr int32_t KEY_NUMPAD_8 = 72;
inline constexpr int32_t KEY_NUMPAD_9 = 73;
inline constexpr int32_t KEY_NUMPAD_MINUS = 74;
inline constexpr int32_t KEY_NUMPAD_4 = 75;
inline constexpr int32_t KEY_NUMPAD_5 = 76;
inline constexpr int32_t KEY_NUMPAD_6 = 77;
inline constexpr int32_t KEY_NUMPAD_PLUS = 78;
inline constexpr int32_t KEY_NUMPAD_1 = 79;
inline constexpr int32_t KEY_NUMPAD_2 = 80;
inline constexpr int32_t KEY_NUMPAD_3 = 81;
inline constexpr int32_t KEY_NUMPAD_0 = 82;
inline constexpr int32_t KEY_NUMPAD_DECIMAL = 83;
inline constexpr int32_t KEY_NON_US_BACKSLASH = 86;
inline constexpr int32_t KEY_F11 = 87;
inline constexpr int32_t KEY_F12 = 88;
inline constexpr int32_t KEY_NUMPAD_ENTER = 156;
inline constexpr int32_t KEY_RIGHT_CONTROL = 157;
inline constexpr int32_t KEY_NUMPAD_DIVIDE = 181;
inline constexpr int32_t KEY_PRINT_SCREEN = 183;
inline constexpr int32_t KEY_RIGHT_ALT = 184;
inline constexpr int32_t KEY_PAUSE = 197;
inline constexpr int32_t KEY_HOME = 199;
inline constexpr int32_t KEY_UP = 200;
inline constexpr int32_t KEY_PAGE_UP = 201;
inline constexpr int32_t KEY_LEFT = 203;
inline constexpr int32_t KEY_RIGHT = 205;
inline constexpr int32_t KEY_END = 207;
inline constexpr int32_t KEY_DOWN = 208;
inline constexpr int32_t KEY_PAGE_DOWN = 209;
inline constexpr int32_t KEY_INSERT = 210;
inline constexpr int32_t KEY_DELETE = 211;
inline constexpr int32_t KEY_LEFT_WINDOWS = 219;
inline constexpr int32_t KEY_RIGHT_WINDOWS = 220;
inline constexpr int32_t KEY_MENU = 221;

int32_t KeyState(int32_t code);          // 1 while the key is down (code taken modulo 256)
RtString InKey();                        // the character of a newly pressed key, or ""
// Lets the user edit text at (x, y) over the current screen until Return; Backspace
// deletes. Frames are presented meanwhile.
void InputLine(RtString& text, double x, double y);
int32_t MouseAxis(int32_t n);            // 0 dx, 1 dy, 2 wheel, 3..5 left/right/middle button
void MouseState(int32_t& x, int32_t& y, int32_t& button1, int32_t& button2);  // position and left/right button
void MouseState(double& x, double& y, double& button1, double& button2);
int32_t AnyMouseButton();                // 1 while any button is down
void MouseWait();                        // waits for a click
int32_t MouseCount();                    // the number of mice: 1
void ShowMouse(int32_t on);              // the system cursor on, or off (engine-tracked mouse)
void SetMouse(int32_t x, int32_t y);     // sets the engine's mouse position
void SetActiveMouse(int32_t n);          // selects a mouse; only 0 exists
double JoyX(int32_t joystick);           // axes in -1..+1
double JoyY(int32_t joystick);           // 0 for a joystick that does not exist
double JoyZ(int32_t joystick);           // third axis
double JoyRX(int32_t joystick);          // rotation axes (a gamepad's second stick)
double JoyRY(int32_t joystick);          // 0 without such an axis
double JoyRZ(int32_t joystick);          // 0 without such an axis
int32_t JoyHatX(int32_t joystick);       // -1, 0 or +1 from the first hat
int32_t JoyHatY(int32_t joystick);       // 0 without a hat
void JoyState(double& x, double& y, double& button1, double& button2);  // joystick 0
RtString JoyName(int32_t joystick);      // "" for a joystick that does not exist
double JoyCount();                       // joysticks found at start-up
void JoyForce(int32_t joystick, double milliseconds, double forceX, double forceY);  // a constant force, -1..1 each way; nothing without force feedback
