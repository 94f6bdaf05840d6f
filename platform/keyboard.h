// The keyboard as the engine sees it: keys numbered by their keyboard scan codes
// (1 Escape, 28 Enter, 42 left Shift, 200 up arrow, ...), read from the window
// system's key state.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kKeyCount = 256;

// True while the key with this scan code is held.
bool KeyHeld(int scanCode);
// Fills state[0..255]: 128 for every held key, 0 otherwise.
void ReadKeyboardState(uint8_t state[kKeyCount]);
// The scan code of a window-system key number (an SDL scancode), 0 when it has none.
int ScanCodeOfSystemKey(int systemKey);
// The window-system key number (an SDL scancode) of a scan code, 0 when it has none.
int SystemKeyOfScanCode(int scanCode);

}  // namespace platform
