// The keyboard as the engine sees it: keys numbered by their keyboard scan codes
// (1 Escape, 28 Enter, 42 left Shift, 200 up arrow, ...), read from the window
// system's key state.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kKeyCount = 256;

// Key presses are latched: a key that went down since it was last seen down reads as down
// once more even when it is up again, so a press and release between two polls is not
// lost, until the end of the frame after the press. Held keys read as they are.

// True while the key with this scan code is held, or when it was pressed since it was
// last seen down; either way its press counts as seen.
bool KeyHeld(int scanCode);
// Fills state[0..255]: 128 for every held key and every key pressed since it was last
// seen down, 0 otherwise. Nothing counts as seen yet: see ForgetKeyPress.
void ReadKeyboardState(uint8_t state[kKeyCount]);
// The key's press has been seen: it reads as held only while it is.
void ForgetKeyPress(int scanCode);
// Called once a frame: a press that no test has seen by the second call after it is
// dropped, so a key pressed long ago never reads as down.
void AgeKeyPresses();
// Starts latching key presses as the window system's events arrive (once the events are
// started).
void WatchKeyPresses();
// The scan code of a window-system key number (an SDL scancode), 0 when it has none.
int ScanCodeOfSystemKey(int systemKey);
// The window-system key number (an SDL scancode) of a scan code, 0 when it has none.
int SystemKeyOfScanCode(int scanCode);

}  // namespace platform
