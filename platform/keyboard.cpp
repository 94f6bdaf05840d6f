/*
 * Translates between the engine's scan codes and SDL scancodes through two lookup tables built
 * once from kKeys, and latches key presses so short taps are not missed. An event watch marks each
 * first key-down in keyPressed. AgeKeyPresses moves those marks to keyPressedBefore once a frame
 * and drops the older ones, so a press survives at most two agings. KeyHeld and ReadKeyboardState
 * combine SDL's live key state with both latches; KeyHeld and ForgetKeyPress clear a key's
 * latches, while ReadKeyboardState leaves them.
 */
#include "platform/keyboard.h"

#include <SDL.h>

namespace platform {

namespace {

// One physical key: its engine scan code and its SDL scancode.
struct KeyPair {
    int scanCode;
    SDL_Scancode systemKey;
};

// Every key the engine numbers, with the SDL scancode of the same physical key.
const KeyPair kKeys[] = {
    {1, SDL_SCANCODE_ESCAPE},
    {2, SDL_SCANCODE_1},
    {3, SDL_SCANCODE_2},
    {4, SDL_SCANCODE_3},
    {5, SDL_SCANCODE_4},
    {6, SDL_SCANCODE_5},
    {7, SDL_SCANCODE_6},
    {8, SDL_SCANCODE_7},
    {9, SDL_SCANCODE_8},
    {10, SDL_SCANCODE_9},
    {11, SDL_SCANCODE_0},
    {12, SDL_SCANCODE_MINUS},
    {13, SDL_SCANCODE_EQUALS},
    {14, SDL_SCANCODE_BACKSPACE},
    {15, SDL_SCANCODE_TAB},
    {16, SDL_SCANCODE_Q},
    {17, SDL_SCANCODE_W},
    {18, SDL_SCANCODE_E},
    {19, SDL_SCANCODE_R},
    {20, SDL_SCANCODE_T},
    {21, SDL_SCANCODE_Y},
    {22, SDL_SCANCODE_U},
    {23, SDL_SCANCODE_I},
    {24, SDL_SCANCODE_O},
    {25, SDL_SCANCODE_P},
    {26, SDL_SCANCODE_LEFTBRACKET},
    {27, SDL_SCANCODE_RIGHTBRACKET},
    {28, SDL_SCANCODE_RETURN},
    {29, SDL_SCANCODE_LCTRL},
    {30, SDL_SCANCODE_A},
    {31, SDL_SCANCODE_S},
    {32, SDL_SCANCODE_D},
    {33, SDL_SCANCODE_F},
    {34, SDL_SCANCODE_G},
    {35, SDL_SCANCODE_H},
    {36, SDL_SCANCODE_J},
    {37, SDL_SCANCODE_K},
    {38, SDL_SCANCODE_L},
    {39, SDL_SCANCODE_SEMICOLON},
    {40, SDL_SCANCODE_APOSTROPHE},
    {41, SDL_SCANCODE_GRAVE},
    {42, SDL_SCANCODE_LSHIFT},
    {43, SDL_SCANCODE_BACKSLASH},
    {44, SDL_SCANCODE_Z},
    {45, SDL_SCANCODE_X},
    {46, SDL_SCANCODE_C},
    {47, SDL_SCANCODE_V},
    {48, SDL_SCANCODE_B},
    {49, SDL_SCANCODE_N},
    {50, SDL_SCANCODE_M},
    {51, SDL_SCANCODE_COMMA},
    {52, SDL_SCANCODE_PERIOD},
    {53, SDL_SCANCODE_SLASH},
    {54, SDL_SCANCODE_RSHIFT},
    {55, SDL_SCANCODE_KP_MULTIPLY},
    {56, SDL_SCANCODE_LALT},
    {57, SDL_SCANCODE_SPACE},
    {58, SDL_SCANCODE_CAPSLOCK},
    {59, SDL_SCANCODE_F1},
    {60, SDL_SCANCODE_F2},
    {61, SDL_SCANCODE_F3},
    {62, SDL_SCANCODE_F4},
    {63, SDL_SCANCODE_F5},
    {64, SDL_SCANCODE_F6},
    {65, SDL_SCANCODE_F7},
    {66, SDL_SCANCODE_F8},
    {67, SDL_SCANCODE_F9},
    {68, SDL_SCANCODE_F10},
    {69, SDL_SCANCODE_NUMLOCKCLEAR},
    {70, SDL_SCANCODE_SCROLLLOCK},
    {71, SDL_SCANCODE_KP_7},
    {72, SDL_SCANCODE_KP_8},
    {73, SDL_SCANCODE_KP_9},
    {74, SDL_SCANCODE_KP_MINUS},
    {75, SDL_SCANCODE_KP_4},
    {76, SDL_SCANCODE_KP_5},
    {77, SDL_SCANCODE_KP_6},
    {78, SDL_SCANCODE_KP_PLUS},
    {79, SDL_SCANCODE_KP_1},
    {80, SDL_SCANCODE_KP_2},
    {81, SDL_SCANCODE_KP_3},
    {82, SDL_SCANCODE_KP_0},
    {83, SDL_SCANCODE_KP_PERIOD},
    {86, SDL_SCANCODE_NONUSBACKSLASH},
    {87, SDL_SCANCODE_F11},
    {88, SDL_SCANCODE_F12},
    {156, SDL_SCANCODE_KP_ENTER},
    {157, SDL_SCANCODE_RCTRL},
    {181, SDL_SCANCODE_KP_DIVIDE},
    {183, SDL_SCANCODE_PRINTSCREEN},
    {184, SDL_SCANCODE_RALT},
    {197, SDL_SCANCODE_PAUSE},
    {199, SDL_SCANCODE_HOME},
    {200, SDL_SCANCODE_UP},
    {201, SDL_SCANCODE_PAGEUP},
    {203, SDL_SCANCODE_LEFT},
    {205, SDL_SCANCODE_RIGHT},
    {207, SDL_SCANCODE_END},
    {208, SDL_SCANCODE_DOWN},
    {209, SDL_SCANCODE_PAGEDOWN},
    {210, SDL_SCANCODE_INSERT},
    {211, SDL_SCANCODE_DELETE},
    {219, SDL_SCANCODE_LGUI},
    {220, SDL_SCANCODE_RGUI},
    {221, SDL_SCANCODE_APPLICATION},
};

// Both directions are direct arrays. Codes not in kKeys stay 0, which both lookups return to mean
// no key. The reverse table spans every SDL scancode, so any in-range index is valid.
struct KeyTables {
    int systemOfScan[kKeyCount] = {};
    int scanOfSystem[SDL_NUM_SCANCODES] = {};
    KeyTables() {
        for (const KeyPair& k : kKeys) {
            systemOfScan[k.scanCode] = k.systemKey;
            scanOfSystem[k.systemKey] = k.scanCode;
        }
    }
};

const KeyTables& Tables() {
    // Built on first use after kKeys is initialised; C++ guarantees that a function-local static
    // is built once.
    static const KeyTables tables;
    return tables;
}

}  // namespace

int ScanCodeOfSystemKey(int systemKey) {
    // Keeps the index inside scanOfSystem; 0 and negative values mean no key.
    if (systemKey <= 0 || systemKey >= SDL_NUM_SCANCODES) return 0;
    return Tables().scanOfSystem[systemKey];
}

int SystemKeyOfScanCode(int scanCode) {
    // Keeps the index inside systemOfScan, which holds kKeyCount entries.
    if (scanCode <= 0 || scanCode >= kKeyCount) return 0;
    return Tables().systemOfScan[scanCode];
}

namespace {

// Keys pressed and not yet seen down: since the last ageing, and before it. Written by
// the event watch, which runs inside the event pump on the main thread, like every reader.
bool keyPressed[kKeyCount];
bool keyPressedBefore[kKeyCount];

int SDLCALL NoteKeyPress(void*, SDL_Event* event) {
    // Auto-repeat events are skipped: only the first key-down of a press latches, and a key held
    // longer reads as down from the live state. Keys with no engine scan code are ignored.
    if (event->type == SDL_KEYDOWN && event->key.repeat == 0) {
        int code = ScanCodeOfSystemKey(event->key.keysym.scancode);
        if (code > 0) keyPressed[code] = true;
    }
    return 1;
}

// A press counts while it sits in either generation of latches.
bool Latched(int code) { return keyPressed[code] || keyPressedBefore[code]; }

bool SystemKeyHeld(int systemKey) {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // System key 0 means the key has no SDL scancode, and anything beyond SDL's array reads as up.
    return systemKey != 0 && systemKey < count && keys[systemKey] != 0;
}

}  // namespace

void WatchKeyPresses() {
    // Removing before adding keeps a repeated call from installing the watch twice.
    SDL_DelEventWatch(NoteKeyPress, nullptr);
    SDL_AddEventWatch(NoteKeyPress, nullptr);
}

bool KeyHeld(int scanCode) {
    if (scanCode <= 0 || scanCode >= kKeyCount) return false;
    // The state is read before ForgetKeyPress clears the latches, so a fresh press still counts at
    // this one call.
    bool down = SystemKeyHeld(SystemKeyOfScanCode(scanCode)) || Latched(scanCode);
    ForgetKeyPress(scanCode);
    return down;
}

void ReadKeyboardState(uint8_t state[kKeyCount]) {
    for (int code = 0; code < kKeyCount; ++code)
        state[code] = (SystemKeyHeld(Tables().systemOfScan[code]) || Latched(code)) ? 128 : 0;
}

void ForgetKeyPress(int scanCode) {
    if (scanCode <= 0 || scanCode >= kKeyCount) return;
    keyPressed[scanCode] = false;
    keyPressedBefore[scanCode] = false;
}

void AgeKeyPresses() {
    // A press noted before aging N moves to keyPressedBefore at aging N and is dropped at aging
    // N+1, unless KeyHeld or ForgetKeyPress cleared it first.
    for (int code = 0; code < kKeyCount; ++code) {
        keyPressedBefore[code] = keyPressed[code];
        keyPressed[code] = false;
    }
}

}  // namespace platform
