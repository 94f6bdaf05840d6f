/*
 * Drives the engine's keyboard, mouse and joystick input end to end. Each test opens a real
 * windowed display, gives it the focus, sends X events through the xdotool command, and then polls
 * the engine's query functions until the expected state shows. InputTest owns the display and
 * builds the input object on demand through StartInput, which discards any earlier one, so each
 * test picks its keyboard path before it sends keys. Eventually pumps the window system between
 * checks, so events that arrive while it waits are processed before the condition is tested. The
 * joystick test instead attaches an SDL virtual controller and sets its axes, hat and buttons
 * directly.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "gfx2d/bitmap_font.h"
#include "gfx2d/opengl_ruduviro.h"
#include "input/input_devices.h"
#include "program/lifecycle.h"
#include "common/program_process.h"
#include "platform/input.h"
#include "quendar.h"

namespace {

// Runs xdotool with the given arguments through the shell, and a nonzero exit fails the test with
// the command in the message. Because ASSERT_EQ is used in a void helper, a failure returns only
// from this helper, so the calling test carries on.
void Xdotool(const std::string& arguments) {
    std::string command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Polls until the condition holds (input from the X server takes a moment to arrive).
bool Eventually(const std::function<bool()>& condition, double seconds = 3) {
    // The deadline is fixed once, before the loop starts. With the default 3 seconds and a
    // condition that never holds, about 300 rounds of pump, check and 10 ms sleep run before false
    // is returned.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        // Pumping before each check lets events that arrived during the sleep be handled before
        // the condition reads the state.
        platform::PumpWindowSystem();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A real window with the focus, and the engine's input object for it.
class InputTest : public testing::Test {
protected:
    void SetUp() override {
        // Without an X display no window can open, so setup stops at once with a hint.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/with-display";
        InstallEngineHooks();  // the engine is put together by hand here
        display = new OpenGLRuduviro();
        // A 640 by 480 screen, which the clamping expectations of the mouse test (0 and 479)
        // depend on.
        ASSERT_EQ(display->CreateScreen(640, 480, 0, 60, 0), 1);
        display->SetWindowedMode();
        ASSERT_TRUE(x.Open());
        window = display->window.SystemId();
        ASSERT_NE(window, 0u);
        // Focus is requested again on every poll, because it may not be granted at once. Setup
        // fails if the engine does not report its window as active within the default three
        // seconds.
        ASSERT_TRUE(Eventually([&] {
            x.Focus(window);
            return platform::GameWindowActive();
        }));
    }
    // Destroys the input object first and the display second, the reverse of the order in which
    // SetUp and StartInput create them.
    void TearDown() override {
        DestroyInputDevices();
        delete display;
        display = nullptr;
    }
    // Replaces any input object from earlier in the same test. keyboardDevice picks which of the
    // two keyboard paths is checked, and the first argument is false in every call here.
    void StartInput(bool keyboardDevice) {
        DestroyInputDevices();
        inputDevices = new InputDevices();
        inputDevices->Initialise(false, keyboardDevice);
    }

    XSession x;
    // Taken from the display and used both to focus the window and to aim xdotool mouse moves at
    // it. A value of zero means setup did not get a window.
    unsigned long window = 0;
};

// Runs each of its tests twice: once with the keyboard device (true) and once with the virtual-key
// fallback (false).
class KeyboardPaths : public InputTest, public testing::WithParamInterface<bool> {};

TEST_P(KeyboardPaths, KeyStateFollowsHeldKeysByScanCode) {
    StartInput(GetParam());
    // The two paths fill the translation table differently at the same index: the device path maps
    // 200 to itself, and the fallback maps it to 38.
    EXPECT_EQ(inputDevices->keyToVirtualKey[200], GetParam() ? 200 : 38);
    Xdotool("keydown Up");
    EXPECT_TRUE(Eventually([] { return KeyState(KEY_UP) == 1; }));
    EXPECT_EQ(KeyState(KEY_LEFT), 0);
    Xdotool("keyup Up");
    EXPECT_TRUE(Eventually([] { return KeyState(KEY_UP) == 0; }));

    Xdotool("keydown space");
    // The same held key must read as down both through the raw number 256 + 57 and through
    // KEY_SPACE.
    EXPECT_TRUE(Eventually([] { return KeyState(256 + 57) == 1; }));
    EXPECT_EQ(KeyState(KEY_SPACE), 1);
    Xdotool("keyup space");
    EXPECT_TRUE(Eventually([] { return KeyState(KEY_SPACE) == 0; }));

    Xdotool("keydown shift");
    EXPECT_TRUE(Eventually([] { return KeyState(KEY_LEFT_SHIFT) == 1; }));
    // The key is released so it is not left down for later tests, and its state is not checked.
    Xdotool("keyup shift");
}

// Gives the two instances readable names in place of the parameter index.
INSTANTIATE_TEST_SUITE_P(DeviceAndFallback, KeyboardPaths, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "KeyboardDevice" : "VirtualKeys";
                         });

TEST_F(InputTest, InKeyGivesEachPressOnceWithShiftForCapitals) {
    StartInput(true);
    // Copies the engine string's length-bounded bytes into a std::string. An empty result means no
    // key text was waiting.
    auto keyText = [] {
        RtString key = InKey();
        return std::string(key.data, key.length);
    };
    Xdotool("keydown a");
    std::string first;
    // The assignment inside the condition keeps the first non-empty text, so polling stops at the
    // first character and first holds it for the checks below.
    ASSERT_TRUE(Eventually([&] { return !(first = keyText()).empty(); }));
    EXPECT_EQ(first, "a");
    // A second call while the key is still held must give nothing, because a held key counts as
    // one press and not as a repeating stream.
    EXPECT_EQ(keyText(), "") << "a held key gives its character once";
    Xdotool("keyup a");
    EXPECT_TRUE(Eventually([] { return KeyState(KEY_A) == 0; }));
    EXPECT_EQ(keyText(), "");

    Xdotool("keydown shift keydown a");
    ASSERT_TRUE(Eventually([&] { return !(first = keyText()).empty(); }));
    EXPECT_EQ(first, "A");
    Xdotool("keyup a keyup shift");
    EXPECT_TRUE(Eventually([] { return KeyState(KEY_A) == 0 && KeyState(KEY_LEFT_SHIFT) == 0; }));

    // Modifier keys alone type nothing.
    for (const char* key : {"shift", "ctrl", "Caps_Lock"}) {
        Xdotool(std::string("keydown ") + key);
        // A condition that never holds turns Eventually into a 0.2 s wait that still pumps events,
        // which gives any wrongly typed character time to arrive before the check.
        Eventually([] { return false; }, 0.2);
        EXPECT_EQ(keyText(), "") << key;
        Xdotool(std::string("keyup ") + key);
    }
    // The loop above tapped Caps_Lock once and so turned it on. One more tap turns it off, so
    // later keys are not capitalised.
    Xdotool("key Caps_Lock");  // back off

    Xdotool("keydown Return");
    ASSERT_TRUE(Eventually([&] { return !(first = keyText()).empty(); }));
    EXPECT_EQ(first, "\n");
    Xdotool("keyup Return");
}

TEST_F(InputTest, InputLineEditsTheTextUntilReturn) {
    StartInput(true);
    LoadDefaultFont();
    // The keys arrive while InputLine runs its frames.
    ASSERT_EQ(std::system("(sleep 0.5; xdotool key --delay 150 c BackSpace d x BackSpace Return) &"), 0);
    RtString text("ab");
    InputLine(text, 10, 20);
    EXPECT_EQ(std::string(text.data, text.length), "abd");
}

// A press and release that both arrive between two polls still read as one press: down at
// the first test after them (the key test of KeyState and of the frame's input refresh,
// a mouse poll for a button), up from then on.
TEST_F(InputTest, APressAndReleaseBetweenTwoPollsReadsAsDownOnce) {
    StartInput(true);
    // SDL's own key array shows when SDL has seen the release, whatever the engine still reports
    // for the tap.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // Builds a condition that holds once SDL's array shows the key as up. SDL keeps that array at
    // the same address, so capturing the pointer once is enough.
    auto released = [keys](SDL_Scancode key) { return [keys, key] { return keys[key] == 0; }; };

    // Both events are sent before the program looks again.
    Xdotool("keydown --delay 0 Escape keyup --delay 0 Escape");
    EXPECT_TRUE(Eventually([] { return KeyState(1) == 1; })) << "the tap was lost";
    ASSERT_TRUE(Eventually(released(SDL_SCANCODE_ESCAPE)));
    // This is checked only after SDL shows the key released, so a 0 here proves the tap read as
    // down exactly once and was not merely still held.
    EXPECT_EQ(KeyState(1), 0) << "a tap reads as down once";

    // Testing one key leaves the tap of another to its own test: here the frame end's
    // Escape test after its refresh.
    RefreshInputState();
    // Two taps arrive in one burst. The Right tap is consumed by its own KeyState check below,
    // while the Escape tap, which is never tested here, must wait for the frame refresh.
    Xdotool("keydown --delay 0 Escape keyup --delay 0 Escape keydown --delay 0 Right keyup --delay 0 Right");
    EXPECT_TRUE(Eventually([] { return KeyState(205) == 1; }));
    ASSERT_TRUE(Eventually(released(SDL_SCANCODE_ESCAPE)));
    // The first refresh after the burst shows the Escape tap as down to InputKeyDown, and the next
    // refresh clears it. The Right tap, already seen once, stays at 0.
    RefreshInputState();
    EXPECT_TRUE(InputKeyDown(1));
    RefreshInputState();
    EXPECT_FALSE(InputKeyDown(1));
    EXPECT_EQ(KeyState(205), 0);

    // A tap no test has seen lasts through the frame after it, and no longer.
    auto tapArrived = [] {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Xdotool("keydown --delay 0 Left keyup --delay 0 Left");
        EXPECT_TRUE(Eventually([] { return SDL_HasEvent(SDL_KEYUP) == SDL_TRUE; }));
    };
    tapArrived();
    RefreshInputState();
    EXPECT_EQ(KeyState(203), 1);
    tapArrived();
    // Two refreshes with no test in between make the tap expire: an unseen tap lasts through one
    // frame and no longer.
    RefreshInputState();
    RefreshInputState();
    EXPECT_EQ(KeyState(203), 0) << "a press from two frames ago";

    // A click of the left button.
    int32_t mx = 0, my = 0, b1 = 0, b2 = 0;
    // The pointer is moved into the window before the click, so the button press lands on the
    // engine's window.
    Xdotool("mousemove --window " + std::to_string(window) + " 50 50 click 1");
    EXPECT_TRUE(Eventually([&] {
        MouseState(mx, my, b1, b2);
        return b1 == 1;
    })) << "the click was lost";
    // The click was already seen once by the poll above, so this poll reads both buttons as up.
    MouseState(mx, my, b1, b2);
    EXPECT_EQ(b1, 0);
    EXPECT_EQ(b2, 0);
}

TEST_F(InputTest, MouseMotionIsMeasuredOncePerFrameAndPositionsClamp) {
    StartInput(true);
    Xdotool("mousemove --window " + std::to_string(window) + " 100 100");
    Eventually([] { return false; }, 0.2);
    // Settles the pointer at (100, 100) and takes one frame's motion, so the next measurement
    // starts from this position.
    RefreshInputState();
    MouseAxis(0);
    Xdotool("mousemove --window " + std::to_string(window) + " 130 90");
    Eventually([] { return false; }, 0.2);
    RefreshInputState();
    // The move from (100, 100) to (130, 90) gives 30 on axis 0 and -10 on axis 1 for this frame.
    int32_t dx = MouseAxis(0);
    EXPECT_EQ(dx, 30);
    EXPECT_EQ(MouseAxis(1), -10);
    EXPECT_EQ(MouseAxis(0), dx) << "the same frame repeats its motion";
    int32_t mx = 0, my = 0, b1 = 0, b2 = 0;
    MouseState(mx, my, b1, b2);
    EXPECT_EQ(mx, 130);
    EXPECT_EQ(my, 90);

    // Positions are clamped to the 640 by 480 screen: -50 becomes 0, and 9999 becomes 479, one
    // less than the height.
    SetMouse(-50, 9999);
    MouseState(mx, my, b1, b2);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 479);
    // One mouse is counted, and an axis index beyond its axes reads 0.
    EXPECT_EQ(MouseCount(), 1);
    EXPECT_EQ(MouseAxis(9), 0);
}

TEST_F(InputTest, JoysticksThroughAVirtualDevice) {
    // Joysticks are started and the device attached before StartInput, so the input object made
    // afterwards finds the one device that JoyCount expects.
    ASSERT_TRUE(platform::StartJoysticks());
    // Attaches a virtual game controller with 6 axes, 4 buttons and 1 hat. SDL returns its device
    // index, or a negative value on failure.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 4, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The handle stays open for the whole test, because the virtual setters for axes, hat and
    // buttons act through it.
    SDL_Joystick* handle = SDL_JoystickOpen(index);
    ASSERT_NE(handle, nullptr);
    StartInput(true);
    ASSERT_EQ(JoyCount(), 1);
    RtString name = JoyName(0);
    EXPECT_GT(name.length, 0u);
    EXPECT_EQ(JoyName(-1).length, 0u);
    EXPECT_EQ(JoyName(1).length, 0u);

    // Each case sets two raw axes and the hat, then gives the values that JoyX, JoyY, the hat
    // functions and JoyState must read back.
    struct Case {
        const char* what;
        Sint16 x, y;
        Uint8 hat;
        double joyX, joyY;
        int hatX, hatY;
        double stateX, stateY;
    } cases[] = {
        {"centred", 0, 0, SDL_HAT_CENTERED, 0, 0, 0, 0, 0, 0},
        {"full right, hat right", 32767, 0, SDL_HAT_RIGHT, 1, 0, 1, 0, 1, 0},
        {"full left and up, hat up-left", -32768, -32768, SDL_HAT_LEFTUP, -1, -1, -1, -1, -1, -1},
        {"half way rounds to even", 15000, -15000, SDL_HAT_DOWN, 15000 / 32767.0, -15000 / 32767.0, 0, 1, 0, -0.0},
    };
    // Axes are divided by 32767, so 32767 reads as 1, and -32768 is expected as exactly -1. The
    // hat reads -1 for up and left and +1 for down and right. For 15000, JoyX gives about 0.458
    // while JoyState gives 0. EXPECT_EQ on doubles treats -0.0 and 0 as equal, so the sign is not
    // checked.
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(handle, 0, c.x);
        SDL_JoystickSetVirtualAxis(handle, 1, c.y);
        SDL_JoystickSetVirtualHat(handle, 0, c.hat);
        EXPECT_NEAR(JoyX(0), c.joyX, 1e-9) << c.what;
        EXPECT_NEAR(JoyY(0), c.joyY, 1e-9) << c.what;
        EXPECT_EQ(JoyHatX(0), c.hatX) << c.what;
        EXPECT_EQ(JoyHatY(0), c.hatY) << c.what;
        // Starting at 9 shows that JoyState really writes both axes.
        double sx = 9, sy = 9, b1 = 9, b2 = 9;
        JoyState(sx, sy, b1, b2);
        EXPECT_EQ(sx, c.stateX) << c.what;
        EXPECT_EQ(sy, c.stateY) << c.what;
    }
    // Only button index 1 is pressed, and JoyState reports it as 128 in its second button value
    // while leaving the first at 0.
    SDL_JoystickSetVirtualButton(handle, 1, SDL_PRESSED);
    double sx, sy, b1, b2;
    JoyState(sx, sy, b1, b2);
    EXPECT_EQ(b1, 0);
    EXPECT_EQ(b2, 128);

    // Joysticks that do not exist read as centred and empty.
    for (int missing : {1, 9, 10, -1, 1000}) {
        EXPECT_EQ(JoyX(missing), 0) << missing;
        EXPECT_EQ(JoyHatX(missing), 0) << missing;
        EXPECT_EQ(JoyHatY(missing), 0) << missing;
        EXPECT_EQ(JoyName(missing).length, 0u) << missing;
    }
    JoyForce(0, 100, 1, 0);  // a device without force feedback: nothing happens
    JoyForce(50, 100, 1, 0);
    // Engine input is destroyed first, then the SDL handle is closed, then the virtual device is
    // detached, in the reverse order of creation.
    DestroyInputDevices();
    SDL_JoystickClose(handle);
    SDL_JoystickDetachVirtual(index);
}

}  // namespace
