/*
 * Tests the runtime's display code and the life of a running program at two levels. Pure helpers
 * and an in-process OpenGLRuduviro window are checked directly. The lifecycle program is started
 * as a separate process through ProgramProcess, and its exit code, output, error log, last printed
 * frame and temporary files are compared with the expected text. The window tests drive an X
 * session to close, focus or deactivate the program's window. They find the window by a title made
 * unique per test process. The display tests need a DISPLAY, as the message in SetUp says.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <chrono>
#include <string>
#include <thread>

#include "gfx2d/gl_extensions.h"
#include "gfx2d/opengl_ruduviro.h"
#include "common/program_process.h"

namespace {

// Built by string-literal concatenation with the QUENDAR_PROGRAMS macro; every Lifecycle test
// starts this one program and chooses its behaviour through QUENDAR_TEST_MODE.
const std::string kProgram = QUENDAR_PROGRAMS "/prog_lifecycle";
// Each expected ErrorLog starts with these CRLF-terminated lines; a test either compares the whole
// log or, for kShutdownLines, searches for the text with find.
const std::string kStartUpLines = "Init GFX\r\n*** OpenGL Software Emulation - update driver!\r\nInit Finalized\r\n";
// The two lines of a finished shutdown, expected at the end of the log whether the program
// returned, hit a runtime error or was closed.
const char kShutdownLines[] = "Shut down QND\r\nqnd is shut down\r\n";

// Appending the process id, for example "Close-4242", keeps FindWindow from matching a window left
// by another test run on the same display.
std::string UniqueTitle(const char* what) { return std::string(what) + "-" + std::to_string(getpid()); }

// A plain wall-clock sleep; the tests that use it rely on these margins being long enough for the
// program to react.
void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// With the last frame at 1000 ms and an interval of 16.67 ms, the next frame is due at 1016.67. A
// frame at or before that time keeps it. A frame at 1020 is still within the following interval,
// so the schedule moves one interval on to 1033.33. A frame at 1040 is past that as well, so the
// schedule restarts from the frame's own time.
TEST(FrameSchedule, LateFramesMoveTheScheduleOrRestartIt) {
    const double interval = 1000.0 / 60.0;
    struct Case {
        const char* what;
        double t, next;
    } cases[] = {
        {"on time", 999.5, 1000.0 + interval},
        {"one interval late at most", 1000.0 + interval, 1000.0 + interval},
        {"20 ms late", 1020.0, 1000.0 + 2 * interval},
        {"40 ms late", 1040.0, 1040.0 + interval},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so an expected sum such as 1000.0 + 2
    // * interval need not be computed exactly the way NextFrameTime computes it.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(NextFrameTime(1000.0, interval, c.t), c.next) << c.what;
}

TEST(DisplayChecks, ExtensionNamesMatchAsWholeWords) {
    struct Case {
        const char* list;
        bool found;
    } cases[] = {
        {"GL_ARB_multisample", true},
        {"GL_ARB_multisample GL_EXT_other", true},
        {"GL_EXT_other GL_ARB_multisample", true},
        {"GL_EXT_other GL_ARB_multisample_suffix", false},
        {"GL_ARB_multisample_suffix GL_ARB_multisample", true},
        {"XGL_ARB_multisample", false},
        {"", false},
    };
    // The name must be a whole space-separated token. A longer name that begins with it, or one
    // with an extra leading "X", does not count. An exact token later in the same list still does,
    // and the empty list finds nothing.
    for (const Case& c : cases) EXPECT_EQ(glext::ExtensionListed(c.list, "GL_ARB_multisample"), c.found) << c.list;
}

// The GDI driver name is accepted only as the whole string, so "... Driver 2" is rejected, while
// "llvmpipe" is accepted with trailing details. A null renderer string gives false.
TEST(DisplayChecks, SoftwareRenderers) {
    EXPECT_TRUE(IsSoftwareRenderer("Mesa Windows GDI Driver"));
    EXPECT_TRUE(IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(IsSoftwareRenderer("softpipe"));
    EXPECT_FALSE(IsSoftwareRenderer("Mesa Windows GDI Driver 2"));
    EXPECT_FALSE(IsSoftwareRenderer("AMD Radeon"));
    EXPECT_FALSE(IsSoftwareRenderer(nullptr));
}

// One window for the in-process display tests.
class DisplayTest : public testing::Test {
protected:
    void SetUp() override {
        // ASSERT in SetUp skips the test body, so a missing display shows up as this one message
        // instead of as a failed CreateScreen.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/with-display";
        // Asks for a 640x480 screen at 60 frames per second with no multisampling; CreateScreen
        // reports success as 1.
        ASSERT_EQ(screen.CreateScreen(640, 480, 0, 60, 0), 1);
        screen.SetWindowedMode();
    }
    // gtest builds a new fixture for each TEST_F, so every test gets its own freshly created
    // screen.
    OpenGLRuduviro screen;
};

TEST_F(DisplayTest, CreateScreenSetsTheFrameIntervalAndContext) {
    EXPECT_DOUBLE_EQ(screen.frameInterval, 1000.0 / 60.0);
    EXPECT_EQ(screen.screenWidth, 640);
    EXPECT_EQ(screen.screenHeight, 480);
    EXPECT_GT(screen.colourBits, 0);
    EXPECT_EQ(screen.initialised, 1);
    // CreateScreen is expected to give the window 24 depth bits and 8 stencil bits, and to load
    // the extension entry points checked next.
    EXPECT_EQ(screen.window.DepthBits(), 24);
    EXPECT_EQ(screen.window.StencilBits(), 8);
    EXPECT_NE(glext::glActiveTextureARB, nullptr);
    EXPECT_NE(glext::glGenFramebuffersEXT, nullptr);
    // A limit of 0 gives a 2 ms interval, a cap of 500 frames per second. 30.9 is taken as 30, so
    // the interval becomes 33.33 ms.
    screen.LimitFps(0);
    EXPECT_DOUBLE_EQ(screen.frameInterval, 2.0);
    screen.LimitFps(30.9);
    EXPECT_DOUBLE_EQ(screen.frameInterval, 1000.0 / 30);
}

TEST_F(DisplayTest, ViewportCountsFromTheTopAndMapsOriginToItsCorner) {
    // Y counts from the top of the 480-pixel window, while OpenGL counts from the bottom: 480 - 20
    // - 50 = 410.
    screen.SetViewport(10, 20, 100, 50);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 10);
    EXPECT_EQ(viewport[1], 410);
    EXPECT_EQ(viewport[2], 100);
    EXPECT_EQ(viewport[3], 50);

    screen.ClearWithColour(0);
    glColor3f(1, 0, 0);
    // The projection maps one unit to one pixel with its origin at the viewport's top-left corner,
    // so this unit quad covers exactly one pixel.
    glBegin(GL_QUADS);  // the pixel at (0, 0) of the viewport
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    glFinish();
    unsigned char inside[4] = {}, left[4] = {}, above[4] = {};
    glReadBuffer(GL_BACK);
    // The viewport's top row is OpenGL row 480 - 20 - 1 = 459 at x = 10. The pixel at x = 9 lies
    // left of the viewport, and row 460 lies above it; both must stay cleared.
    glReadPixels(10, 480 - 20 - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
    glReadPixels(9, 480 - 20 - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(10, 480 - 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, above);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 0);
    EXPECT_EQ(left[0], 0);
    EXPECT_EQ(above[0], 0);

    // A zero-sized viewport means the whole 640x480 window.
    screen.SetViewport(0, 0, 0, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
}

TEST_F(DisplayTest, ClearWithColourTakesRedGreenBlueFromTheLowBytes) {
    screen.ClearWithColour(0x336699);  // blue 0x33, green 0x66, red 0x99
    unsigned char pixel[4] = {};
    glReadBuffer(GL_BACK);
    // The clear is read back from the back buffer; no swap happens between the clear and the read.
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0x99);
    EXPECT_EQ(pixel[1], 0x66);
    EXPECT_EQ(pixel[2], 0x33);
}

TEST_F(DisplayTest, FullScreenWithoutSuchAModeFallsBackToWindowed) {
    // The virtual display offers only its own size.
    EXPECT_EQ(screen.SetScreen(333, 222, 0, 1), 0);
    EXPECT_EQ(screen.fullScreen, 0);
    EXPECT_EQ(screen.screenWidth, 333);
}

TEST(DisplayMultisample, HalvesTheSampleCountUntilAWindowCanBeMade) {
    // This driver grants 4 samples and refuses 8 and 16: a request of 16 tries 16, 8, 4.
    OpenGLRuduviro screen;
    ASSERT_EQ(screen.CreateScreen(320, 240, 0, 60, 16), 1);
    // After a successful CreateScreen the pending request reads 0, while the window reports the 4
    // samples it actually got.
    EXPECT_EQ(screen.multisampleRequest, 0);
    EXPECT_EQ(screen.window.Samples(), 4);
    EXPECT_EQ(screen.window.DepthBits(), 24);
    EXPECT_EQ(screen.window.StencilBits(), 8);
    EXPECT_EQ(screen.screenWidth, 320);
    // ChooseMultisampleFormat returns the count it settles on: 6 is refused and halved to 3, while
    // 1 is kept as it is.
    EXPECT_EQ(screen.ChooseMultisampleFormat(6), 3) << "6 fails, 3 is the next count tried";
    EXPECT_EQ(screen.ChooseMultisampleFormat(1), 1);
}

TEST(Lifecycle, MainFunctionReturningEndsLikeEnd) {
    // In "frames" mode the program prints frames 0, 1 and 2 and returns from its main function.
    // Returning must leave exit code 0, a last frame of 2 and a log with nothing between the
    // start-up and shutdown lines.
    ProgramProcess program(kProgram, {{"QUENDAR_TEST_MODE", "frames"}});
    ASSERT_EQ(program.WaitForExit(30), 0);
    EXPECT_EQ(program.LastFrame(), 2);
    EXPECT_EQ(program.ErrorLog(), std::string(kStartUpLines) + kShutdownLines);
}

TEST(Lifecycle, RuntimeErrorSaysWhatWentWrongAndEndsAsAFailure) {
    const std::string error = "runtime error 9 (out of bounds): index 4 of dimension 1, size 4, line 42";
    struct Case {
        const char* mode;
        std::string log;
    } cases[] = {
        {"plainerror", kStartUpLines + error + "\r\n" + kShutdownLines},
        // Debug mode adds its own lines after it.
        {"error", kStartUpLines + error + "\r\n-End On Line\r\n9\r\n41\r\n42\r\n3\r\n" + kShutdownLines},
    };
    for (const Case& c : cases) {
        ProgramProcess program(kProgram, {{"QUENDAR_TEST_MODE", c.mode}});
        ASSERT_EQ(program.WaitForExit(30), 1) << c.mode;
        EXPECT_EQ(program.ErrorLog(), c.log) << c.mode;
        // Standard error carries the same message, ended by "\n" where the log uses "\r\n".
        EXPECT_NE(program.ErrorOutput().find(error + "\n"), std::string::npos) << program.ErrorOutput();
    }
}

TEST(Lifecycle, WithoutADisplayTheProgramRefusesToStart) {
    const std::string refusal = "no display: set DISPLAY or run inside a virtual display";
    // Clearing all three variables leaves no video target. LastFrame -1 means no frame was ever
    // printed, and the refusal must reach both standard error and the log.
    ProgramProcess program(kProgram, {{"QUENDAR_TEST_MODE", "loop"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                      {"SDL_VIDEODRIVER", ""}});
    ASSERT_EQ(program.WaitForExit(30), 1) << "a program nobody can see must not run on";
    EXPECT_EQ(program.LastFrame(), -1);
    EXPECT_NE(program.ErrorOutput().find(refusal), std::string::npos) << program.ErrorOutput();
    EXPECT_NE(program.ErrorLog().find(refusal), std::string::npos) << program.ErrorLog();
}

TEST(Lifecycle, AWindowlessVideoDriverRunsWhenTheUserAsksForIt) {
    // Under the leak checker, leaks of Mesa's offscreen driver, which SDL loads and unloads
    // again, show as leaks of an unknown module that no suppression can name: not ours.
    ProgramProcess program(kProgram, {{"QUENDAR_TEST_MODE", "frames"},
                                      {"DISPLAY", ""},
                                      {"SDL_VIDEODRIVER", "offscreen"},
                                      {"LSAN_OPTIONS", "detect_leaks=0"}});
    // Here DISPLAY is empty but SDL_VIDEODRIVER names a driver, so the program runs normally; its
    // standard error is printed on failure to show why it did not.
    ASSERT_EQ(program.WaitForExit(30), 0) << program.ErrorOutput();
    EXPECT_EQ(program.LastFrame(), 2);
}

// The quit hook runs inside the shutdown; when it ends the program itself, the shutdown
// under way is finished: files written back, devices released, both log lines written.
TEST(Lifecycle, EndingInsideTheQuitHookFinishesTheShutdown) {
    // A runtime error in the hook still ends the process as a runtime error does.
    struct Case {
        const char* mode;
        int exitCode;
        std::string errorLine;
    } cases[] = {
        {"quitend", 0, ""},
        {"quiterror", 1, "runtime error 9 (out of bounds): index 5 of dimension 1, size 2\r\n"},
    };
    // SCOPED_TRACE tags every failure inside the loop with the mode, since both cases run the same
    // assertions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ProgramProcess program(kProgram, {{"QUENDAR_TEST_MODE", c.mode}});
        ASSERT_EQ(program.WaitForExit(30), c.exitCode);
        // "quit hook" printed exactly once shows that the END inside the hook does not start the
        // hook again.
        EXPECT_EQ(program.Output(), "quit hook\n") << "the hook runs once";
        EXPECT_EQ(program.ErrorLog(), std::string(kStartUpLines) + c.errorLine + kShutdownLines);
        EXPECT_NE(program.TempFile("settings.ini").find("score=42"), std::string::npos) << program.TempFile("settings.ini");
        EXPECT_EQ(program.TempFile("lines.txt").substr(0, 3), "new");
    }
}

TEST(Lifecycle, CloseRequestEndsTheProgram) {
    XSession x;
    ASSERT_TRUE(x.Open());
    std::string title = UniqueTitle("Close");
    ProgramProcess program(kProgram, {{"QUENDAR_TEST_MODE", "loop"}, {"QUENDAR_TEST_TITLE", title}});
    Window window = x.FindWindow(title, 20);
    ASSERT_NE(window, 0u);
    // A close request through the X session must end a looping program with exit code 0 and a
    // complete shutdown in its log.
    x.RequestClose(window);
    ASSERT_EQ(program.WaitForExit(20), 0);
    EXPECT_NE(program.ErrorLog().find(kShutdownLines), std::string::npos);
}

TEST(Lifecycle, EscapeEndsTheProgramOnlyWhileAllowed) {
    XSession x;
    ASSERT_TRUE(x.Open());
    std::string title = UniqueTitle("NoEscape");
    ProgramProcess stays(kProgram, {{"QUENDAR_TEST_MODE", "noescape"}, {"QUENDAR_TEST_TITLE", title}});
    Window window = x.FindWindow(title, 20);
    ASSERT_NE(window, 0u);
    x.Focus(window);
    ASSERT_TRUE(PressKeys("Escape"));
    // Half a second is the time given to the program to react to Escape before it is checked to be
    // still running.
    Pause(500);
    EXPECT_TRUE(stays.Running()) << "Escape must do nothing while switched off";
    ASSERT_TRUE(PressKeys("alt+F4"));
    EXPECT_EQ(stays.WaitForExit(20), 0) << "Alt+F4 always ends the program";

    title = UniqueTitle("Escape");
    // The same key in plain "loop" mode, where Escape is left on, must end the program normally.
    ProgramProcess ends(kProgram, {{"QUENDAR_TEST_MODE", "loop"}, {"QUENDAR_TEST_TITLE", title}});
    window = x.FindWindow(title, 20);
    ASSERT_NE(window, 0u);
    x.Focus(window);
    ASSERT_TRUE(PressKeys("Escape"));
    ASSERT_EQ(ends.WaitForExit(20), 0);
    EXPECT_NE(ends.ErrorLog().find(kShutdownLines), std::string::npos);
}

// A tap of Escape so quick that it starts and ends between two frames still ends the game.
TEST(Lifecycle, AQuickTapOfEscapeEndsTheProgram) {
    XSession x;
    ASSERT_TRUE(x.Open());
    std::string title = UniqueTitle("Tap");
    ProgramProcess program(kProgram, {{"QUENDAR_TEST_MODE", "loop"}, {"QUENDAR_TEST_TITLE", title}});
    Window window = x.FindWindow(title, 20);
    ASSERT_NE(window, 0u);
    x.Focus(window);
    // The press and release are sent with zero delay, so both events can arrive between two
    // frames; the program must still see the press.
    ASSERT_EQ(std::system("xdotool keydown --delay 0 Escape keyup --delay 0 Escape"), 0);
    ASSERT_EQ(program.WaitForExit(20), 0);
    EXPECT_NE(program.ErrorLog().find(kShutdownLines), std::string::npos);
}

TEST(Lifecycle, DeactivationPausesAndMarksTheTitle) {
    XSession x;
    ASSERT_TRUE(x.Open());
    std::string title = UniqueTitle("Pause");
    ProgramProcess program(kProgram, {{"QUENDAR_TEST_MODE", "loop"}, {"QUENDAR_TEST_TITLE", title}});
    Window window = x.FindWindow(title, 20);
    ASSERT_NE(window, 0u);
    x.Focus(window);
    Window other = x.MakeOtherWindow();
    x.Focus(other);
    // Focusing another window must add " <pause>" to the title. LastFrame is then sampled 300 ms
    // later and compared again after a further 700 ms.
    ASSERT_TRUE(x.WaitForTitle(window, title + " <pause>", 10));
    Pause(300);
    int pausedAt = program.LastFrame();
    Pause(700);
    EXPECT_EQ(program.LastFrame(), pausedAt) << "no frame runs while paused";

    x.Focus(window);
    // Focusing the window again removes the suffix, and within half a second at least one new
    // frame must have been printed.
    ASSERT_TRUE(x.WaitForTitle(window, title, 10));
    Pause(500);
    EXPECT_GT(program.LastFrame(), pausedAt);

    // A close request still ends a paused program.
    x.Focus(other);
    ASSERT_TRUE(x.WaitForTitle(window, title + " <pause>", 10));
    x.RequestClose(window);
    EXPECT_EQ(program.WaitForExit(20), 0);
}

}  // namespace
