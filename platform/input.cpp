/*
 * Reads input through SDL. Virtual-key codes are mapped to SDL keycodes and then to scancodes in
 * the current layout, and engine scan codes are turned into typed characters. The mouse is read
 * from the X server when the window runs on X11, and from SDL otherwise. Joysticks wrap SDL's
 * joystick and haptic handles. Mouse clicks and wheel steps are gathered in file-level variables
 * by event hooks, and the functions that read them clear them, so each reading covers only what
 * happened since the previous one.
 */
#include "platform/input.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cctype>
#include <cstring>

#include "platform/keyboard.h"

namespace platform {

namespace {

// Sum of wheel steps noted by NoteWheelMotion; TakeWheelMotion hands it out and resets it to zero.
int wheelSteps = 0;

// The key typing the virtual key's character or function in the current layout.
SDL_Keycode KeycodeOfVirtualKey(int vk) {
    // SDL keycodes for 'a'..'z' and '0'..'9' run in order, so an offset maps them. Upper-case
    // virtual keys give lower-case keycodes; for example, 'C' gives SDLK_a + 2.
    if (vk >= 'A' && vk <= 'Z') return SDLK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return SDLK_0 + (vk - '0');
    // 96..105 are the keypad digits. SDL numbers keypad 0 after keypad 9, not before keypad 1, so
    // 96 is handled alone and 97..105 are offsets from SDLK_KP_1; for example, 99 gives SDLK_KP_3.
    if (vk >= 96 && vk <= 105) return vk == 96 ? SDLK_KP_0 : SDLK_KP_1 + (vk - 97);
    // 112..123 map to F1..F12, which SDL numbers consecutively; for example, 115 gives SDLK_F4.
    if (vk >= 112 && vk <= 123) return SDLK_F1 + (vk - 112);
    switch (vk) {
        case 8: return SDLK_BACKSPACE;
        case 9: return SDLK_TAB;
        case 13: return SDLK_RETURN;
        case 27: return SDLK_ESCAPE;
        case 32: return SDLK_SPACE;
        case 33: return SDLK_PAGEUP;
        case 34: return SDLK_PAGEDOWN;
        case 35: return SDLK_END;
        case 36: return SDLK_HOME;
        case 37: return SDLK_LEFT;
        case 38: return SDLK_UP;
        case 39: return SDLK_RIGHT;
        case 40: return SDLK_DOWN;
        case 45: return SDLK_INSERT;
        case 46: return SDLK_DELETE;
        case 91: return SDLK_LGUI;
        case 92: return SDLK_RGUI;
        case 93: return SDLK_APPLICATION;
        case 106: return SDLK_KP_MULTIPLY;
        case 107: return SDLK_KP_PLUS;
        case 109: return SDLK_KP_MINUS;
        case 110: return SDLK_KP_PERIOD;
        case 111: return SDLK_KP_DIVIDE;
        case 144: return SDLK_NUMLOCKCLEAR;
        case 145: return SDLK_SCROLLLOCK;
        case 186: return SDLK_SEMICOLON;
        case 187: return SDLK_EQUALS;
        case 188: return SDLK_COMMA;
        case 189: return SDLK_MINUS;
        case 190: return SDLK_PERIOD;
        case 191: return SDLK_SLASH;
        case 192: return SDLK_BACKQUOTE;
        case 219: return SDLK_LEFTBRACKET;
        case 220: return SDLK_BACKSLASH;
        case 221: return SDLK_RIGHTBRACKET;
        case 222: return SDLK_QUOTE;
        default: return SDLK_UNKNOWN;
    }
}

bool ScancodeHeld(SDL_Scancode code) {
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // SDL_GetKeyboardState reports its array length in count. A scancode outside 1..count-1 reads
    // as not held instead of indexing past the array.
    return code > SDL_SCANCODE_UNKNOWN && code < count && keys[code] != 0;
}

// Characters of the shifted digit and punctuation keys.
char Shifted(char c) {
    // Each character in kPlain sits at the same index as its shifted form in kShift; for example,
    // '9' at index 8 gives '('.
    static const char kPlain[] = "1234567890-=[]\\;',./`";
    static const char kShift[] = "!@#$%^&*()_+{}|:\"<>?~";
    const char* at = std::strchr(kPlain, c);
    // strchr also finds the terminating zero when c is 0, hence the extra test. Characters not in
    // the table come back unchanged.
    return at != nullptr && c != 0 ? kShift[at - kPlain] : c;
}

}  // namespace

bool StartJoysticks() {
    // The joystick service must start. Force feedback is optional: a failure to start it still
    // returns true, and Joystick::Open checks SDL_WasInit(SDL_INIT_HAPTIC) before using it.
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0) SDL_InitSubSystem(SDL_INIT_HAPTIC);
    return true;
}

bool GameWindowActive() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    // The window whose GL context is current counts as the game window; with no current context
    // nothing is active.
    return window != nullptr && SDL_GetKeyboardFocus() == window;
}

void PumpKeyboard() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_PumpEvents();
    // After pumping updates SDL's key state, the queued key-down, key-up and text events are
    // dropped. The watches installed by WatchKeyPresses and WatchMouseButtonPresses see each event
    // as it is queued, so flushing here does not undo latched presses.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

bool VirtualKeyHeld(int vk) {
    switch (vk) {
        // The virtual codes 16, 17 and 18 stand for either side of Shift, Ctrl and Alt, so both
        // scancodes are tested. 226 has no keycode in KeycodeOfVirtualKey and goes straight to the
        // non-US backslash scancode.
        case 16: return ScancodeHeld(SDL_SCANCODE_LSHIFT) || ScancodeHeld(SDL_SCANCODE_RSHIFT);
        case 17: return ScancodeHeld(SDL_SCANCODE_LCTRL) || ScancodeHeld(SDL_SCANCODE_RCTRL);
        case 18: return ScancodeHeld(SDL_SCANCODE_LALT) || ScancodeHeld(SDL_SCANCODE_RALT);
        case 226: return ScancodeHeld(SDL_SCANCODE_NONUSBACKSLASH);
        default: break;
    }
    SDL_Keycode key = KeycodeOfVirtualKey(vk);
    // Going through the keycode and back to a scancode finds the physical key that the current
    // layout puts this character on. A key the layout lacks reads as not held.
    return key != SDLK_UNKNOWN && ScancodeHeld(SDL_GetScancodeFromKey(key));
}

int CharacterOfKey(int scanCode) {
    int systemKey = SystemKeyOfScanCode(scanCode);
    if (systemKey == 0) return 0;
    // The engine scan code becomes an SDL scancode through the keyboard tables, and then the
    // keycode of the current layout, so the character follows the layout rather than the key's
    // position.
    SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(systemKey));
    SDL_Keymod mods = SDL_GetModState();
    bool shift = (mods & KMOD_SHIFT) != 0;
    bool capsLock = (mods & KMOD_CAPS) != 0;
    bool numLock = (mods & KMOD_NUM) != 0;
    switch (key) {
        case SDLK_RETURN: return 13;
        case SDLK_KP_ENTER: return 13;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_ESCAPE: return 27;
        case SDLK_KP_DIVIDE: return '/';
        case SDLK_KP_MULTIPLY: return '*';
        case SDLK_KP_MINUS: return '-';
        case SDLK_KP_PLUS: return '+';
        // Keypad period and digits type only while Num Lock is on; otherwise they give 0.
        case SDLK_KP_PERIOD: return numLock ? '.' : 0;
        case SDLK_KP_0: return numLock ? '0' : 0;
        default: break;
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return numLock ? '1' + (key - SDLK_KP_1) : 0;
    // Printable SDL keycodes equal their ASCII character, so anything outside 32..126 types
    // nothing. This also drops other keypad keycodes, whose values lie far above 126.
    if (key < 32 || key > 126) return 0;
    char c = static_cast<char>(key);
    // Shift and Caps Lock cancel each other for letters: either one alone gives upper case, and
    // both together give lower case.
    if (c >= 'a' && c <= 'z') return (shift != capsLock) ? std::toupper(c) : c;
    // Other characters ignore Caps Lock and take their shifted form from Shifted; for example, '1'
    // with Shift gives '!'.
    return shift ? Shifted(c) : c;
}

// The pointer as the X server has it now. SDL's own global mouse state is refreshed
// only by raw device motion, so a pointer moved by warping would read stale.
static bool QueryPointer(int& x, int& y, unsigned int& buttons) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Works only on X11 with a current window. It returns false otherwise, and every caller then
    // falls back to SDL's global mouse state.
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    // x and y receive root-window, that is screen, coordinates. The window-relative position is
    // discarded, and buttons receives X's button and modifier mask.
    return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &x, &y, &wx, &wy, &buttons) != 0;
}

void CursorOnScreen(int& x, int& y) {
    unsigned int buttons = 0;
    if (!QueryPointer(x, y, buttons)) SDL_GetGlobalMouseState(&x, &y);
}

void WindowClientOrigin(int& x, int& y) {
    x = y = 0;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    // Stays (0, 0) when no window is current.
    if (window != nullptr) SDL_GetWindowPosition(window, &x, &y);
}

void MoveCursorOnScreen(int x, int y) { SDL_WarpMouseGlobal(x, y); }

void ShowCursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

// SDL returns 0 on success and a negative value when relative mode cannot be set.
bool SetRelativeMouse(bool on) { return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0; }

void TakeRelativeMotion(int& dx, int& dy) { SDL_GetRelativeMouseState(&dx, &dy); }

namespace {

// Buttons pressed since the last reading (left, right, middle), from the event watch that
// runs inside the event pump on the main thread.
bool buttonPressed[3];

// Latches left, right and middle presses only; other buttons are ignored. The flags stay set until
// MouseButtons reads them.
int SDLCALL NoteButtonPress(void*, SDL_Event* event) {
    if (event->type == SDL_MOUSEBUTTONDOWN) {
        switch (event->button.button) {
            case SDL_BUTTON_LEFT: buttonPressed[0] = true; break;
            case SDL_BUTTON_RIGHT: buttonPressed[1] = true; break;
            case SDL_BUTTON_MIDDLE: buttonPressed[2] = true; break;
            default: break;
        }
    }
    return 1;
}

void HeldMouseButtons(bool& left, bool& right, bool& middle) {
    int x = 0, y = 0;
    unsigned int mask = 0;
    // X numbers the middle button 2 and the right button 3, hence the crossed masks.
    if (QueryPointer(x, y, mask)) {
        left = (mask & Button1Mask) != 0;
        right = (mask & Button3Mask) != 0;
        middle = (mask & Button2Mask) != 0;
        return;
    }
    Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
    left = (buttons & SDL_BUTTON_LMASK) != 0;
    right = (buttons & SDL_BUTTON_RMASK) != 0;
    middle = (buttons & SDL_BUTTON_MMASK) != 0;
}

}  // namespace

void WatchMouseButtonPresses() {
    // Removing before adding keeps a repeated call from installing the watch twice, so each press
    // is noted once.
    SDL_DelEventWatch(NoteButtonPress, nullptr);
    SDL_AddEventWatch(NoteButtonPress, nullptr);
}

void MouseButtons(bool& left, bool& right, bool& middle) {
    // A button reads as down when held now or pressed since the last call. The latches are cleared
    // right after, so a press counts at one call only.
    HeldMouseButtons(left, right, middle);
    left = left || buttonPressed[0];
    right = right || buttonPressed[1];
    middle = middle || buttonPressed[2];
    buttonPressed[0] = buttonPressed[1] = buttonPressed[2] = false;
}

int TakeWheelMotion() {
    // Read and reset, so steps are reported once.
    int steps = wheelSteps;
    wheelSteps = 0;
    return steps;
}

void NoteWheelMotion(int steps) { wheelSteps += steps; }

// Joysticks.

int JoystickCount() {
    // 0 before StartJoysticks has started the service; a negative SDL_NumJoysticks is also clamped
    // to 0.
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return 0;
    int count = SDL_NumJoysticks();
    return count > 0 ? count : 0;
}

Joystick::~Joystick() { Close(); }

bool Joystick::Open(int index) {
    // Opening again releases the previous device first, so one object holds at most one joystick.
    Close();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr) return false;
    joystick_ = joystick;
    // Force feedback is kept only for a device that can play a constant force, the only effect
    // PlayConstantForce makes. Otherwise the haptic handle is closed and HasForceFeedback is
    // false, while Open still succeeds.
    if (SDL_WasInit(SDL_INIT_HAPTIC) != 0 && SDL_JoystickIsHaptic(joystick) == SDL_TRUE) {
        SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(joystick);
        if (haptic != nullptr && (SDL_HapticQuery(haptic) & SDL_HAPTIC_CONSTANT) != 0) {
            haptic_ = haptic;
        } else if (haptic != nullptr) {
            SDL_HapticClose(haptic);
        }
    }
    return true;
}

void Joystick::Close() {
    // The haptic handle is closed before the joystick it was opened from. effect_ is reset because
    // the effect belonged to the closed device.
    if (haptic_ != nullptr) {
        SDL_HapticClose(static_cast<SDL_Haptic*>(haptic_));
        haptic_ = nullptr;
        effect_ = -1;
    }
    if (joystick_ != nullptr) {
        SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
        joystick_ = nullptr;
    }
}

std::string Joystick::Name() const {
    const char* name = joystick_ != nullptr ? SDL_JoystickName(static_cast<SDL_Joystick*>(joystick_)) : nullptr;
    // A joystick with no name, or none open, gives an empty string.
    return name != nullptr ? name : "";
}

bool Joystick::Read(JoystickState& state) const {
    // Zeroed first, so a false result leaves every field 0, hats included.
    std::memset(&state, 0, sizeof state);
    auto* joystick = static_cast<SDL_Joystick*>(joystick_);
    if (joystick == nullptr || SDL_JoystickGetAttached(joystick) != SDL_TRUE) return false;
    // Refreshes the state of the open joysticks even when no event pump has run since the last
    // read.
    SDL_JoystickUpdate();
    int axes = SDL_JoystickNumAxes(joystick);
    for (int i = 0; i < 6 && i < axes; ++i) state.axes[i] = SDL_JoystickGetAxis(joystick, i);
    // Axes 0..5 go to axes, and axes 6 and 7 go to sliders; any further axes are ignored.
    for (int i = 0; i < 2 && i + 6 < axes; ++i) state.sliders[i] = SDL_JoystickGetAxis(joystick, i + 6);
    int hats = SDL_JoystickNumHats(joystick);
    for (int i = 0; i < 4; ++i) {
        // Every hat starts centred, including hats the device lacks and positions not listed
        // below. Each direction maps to hundredths of degrees clockwise from up; for example,
        // SDL_HAT_RIGHTDOWN gives 13500.
        state.hats[i] = 0xFFFFFFFFu;
        if (i >= hats) continue;
        switch (SDL_JoystickGetHat(joystick, i)) {
            case SDL_HAT_UP: state.hats[i] = 0; break;
            case SDL_HAT_RIGHTUP: state.hats[i] = 4500; break;
            case SDL_HAT_RIGHT: state.hats[i] = 9000; break;
            case SDL_HAT_RIGHTDOWN: state.hats[i] = 13500; break;
            case SDL_HAT_DOWN: state.hats[i] = 18000; break;
            case SDL_HAT_LEFTDOWN: state.hats[i] = 22500; break;
            case SDL_HAT_LEFT: state.hats[i] = 27000; break;
            case SDL_HAT_LEFTUP: state.hats[i] = 31500; break;
            default: break;
        }
    }
    int buttons = SDL_JoystickNumButtons(joystick);
    for (int i = 0; i < 32 && i < buttons; ++i)
        state.buttons[i] = SDL_JoystickGetButton(joystick, i) != 0 ? 128 : 0;
    return true;
}

void Joystick::PlayConstantForce(int x, int y, int level, uint32_t milliseconds) {
    auto* haptic = static_cast<SDL_Haptic*>(haptic_);
    if (haptic == nullptr) return;
    SDL_HapticEffect effect;
    // Zeroed so that every field not set below, such as delay, envelope and trigger button, is 0.
    std::memset(&effect, 0, sizeof effect);
    effect.type = SDL_HAPTIC_CONSTANT;
    effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
    effect.constant.direction.dir[0] = x;
    effect.constant.direction.dir[1] = y;
    effect.constant.length = milliseconds;
    effect.constant.level = static_cast<Sint16>(level);
    // Whatever plays is stopped and the previous effect destroyed, so at most one effect is
    // uploaded. If SDL_HapticNewEffect fails, effect_ stays negative and nothing plays.
    SDL_HapticStopAll(haptic);
    if (effect_ >= 0) SDL_HapticDestroyEffect(haptic, effect_);
    effect_ = SDL_HapticNewEffect(haptic, &effect);
    if (effect_ >= 0) {
        // Full gain and a single run of the effect.
        SDL_HapticSetGain(haptic, 100);
        SDL_HapticRunEffect(haptic, effect_, 1);
    }
}

}  // namespace platform
