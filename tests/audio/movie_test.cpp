// Movies in a real window: the picture scaled into the client area (read back from the
// X server while it plays), skipping by key and mouse with real X input, the sound
// track read back from the disk audio driver, music looping meanwhile, files that cannot
// be played, and a close request while a movie plays.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>

#include "program/lifecycle.h"
#include "audio/music.h"
#include "common/program_process.h"
#include "music_test_support.h"
#include "platform/input.h"

namespace musictest {
namespace {

// The movie used throughout. The probes expect a 640 x 480 picture in red, green, blue and white
// quarters, and the sound test expects two seconds of a 440 Hz tone.
const std::string kMovie = Fixture("quarters.ogv");

// Fails the current test when xdotool exits nonzero. ASSERT returns only from this helper, so the
// caller goes on.
void Xdotool(const std::string& arguments) {
    std::string command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct Colour {
    int red, green, blue;
};
constexpr Colour kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// Allows 40 per channel either way, so (230, 20, 10) still counts as red.
bool Near(const Colour& a, const Colour& b) {
    return std::abs(a.red - b.red) <= 40 && std::abs(a.green - b.green) <= 40 && std::abs(a.blue - b.blue) <= 40;
}

std::string Describe(const Colour& c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

// The window's content as the X server holds it.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<Colour> pixels;

    // Row-major with no bounds check: x and y must lie within width and height.
    Colour At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    // Returns an empty shot, width 0, when the attributes or the image cannot be had. Channels are
    // masked and shifted by 16, 8 and 0, which reads 8-bit channels with red in the high byte.
    static Screenshot Take(Display* connection, unsigned long window) {
        Screenshot shot;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(connection, window, &attributes) == 0) return shot;
        XImage* image = XGetImage(connection, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image == nullptr) return shot;
        shot.width = attributes.width;
        shot.height = attributes.height;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                unsigned long pixel = XGetPixel(image, x, y);
                shot.pixels.push_back({static_cast<int>((pixel & image->red_mask) >> 16),
                                       static_cast<int>((pixel & image->green_mask) >> 8),
                                       static_cast<int>(pixel & image->blue_mask)});
            }
        }
        XDestroyImage(image);
        return shot;
    }
};

struct FitCase {
    const char* what;
    int windowWidth, windowHeight;
    int left, top;  // where the 640 x 480 picture lands
};

// Names each parameter by its window size in gtest's output.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.windowWidth << " x " << c.windowHeight; }

class MovieFit : public EngineTest, public testing::WithParamInterface<FitCase> {};

TEST_P(MovieFit, ThePictureIsScaledIntoTheClientAreaAndCentred) {
    const FitCase& c = GetParam();
    OpenEngine(c.windowWidth, c.windowHeight);
    unsigned long window = display->window.SystemId();
    Screenshot shot;
    // PlayMovie blocks until the movie ends, so the screenshots come from a second X connection on
    // this thread while it plays.
    std::thread grabber([&] {
        XSession x;
        if (!x.Open()) return;
        // The movie's first pictures, once the top-left quarter shows red.
        Eventually(
            [&] {
                shot = Screenshot::Take(x.display(), window);
                // (left + 160, top + 120) is the middle of the top-left quarter, such as (240,
                // 120) in the 800-wide window.
                return shot.width == c.windowWidth && Near(shot.At(c.left + 160, c.top + 120), kRed);
            },
            5);
    });
    int32_t result = PlayMovie(kMovie.c_str(), 0);
    grabber.join();
    EXPECT_EQ(result, 0);
    ASSERT_EQ(shot.width, c.windowWidth);
    ASSERT_EQ(shot.height, c.windowHeight);

    struct Probe {
        int x, y;
        Colour colour;
    };
    // r and b are the picture's last column and row: starting at left 80, r is 719.
    const int l = c.left, t = c.top, r = c.left + 639, b = c.top + 479;
    // Each quarter is probed at its outer corner and at its corner by the centre, where (l+319,
    // t+239) is the last red pixel and (l+320, t+240) the first white one.
    std::vector<Probe> probes = {
        {l, t, kRed},        {l + 319, t + 239, kRed},   {r, t, kGreen},  {l + 320, t + 239, kGreen},
        {l, b, kBlue},       {l + 319, t + 240, kBlue},  {r, b, kWhite},  {l + 320, t + 240, kWhite},
    };
    // With side bars, the window's first and last columns and the columns just outside the picture
    // must be black in the top, middle and bottom rows.
    if (c.left > 0) {
        for (int y : {0, c.windowHeight / 2, c.windowHeight - 1}) {
            probes.push_back({0, y, kBlack});
            probes.push_back({l - 1, y, kBlack});
            probes.push_back({r + 1, y, kBlack});
            probes.push_back({c.windowWidth - 1, y, kBlack});
        }
    }
    if (c.top > 0) {
        for (int x : {0, c.windowWidth / 2, c.windowWidth - 1}) {
            probes.push_back({x, 0, kBlack});
            probes.push_back({x, t - 1, kBlack});
            probes.push_back({x, b + 1, kBlack});
            probes.push_back({x, c.windowHeight - 1, kBlack});
        }
    }
    for (const Probe& p : probes) {
        // Colours change over two pixels where the quarters meet (the picture's colour is
        // stored at half resolution), so probes beside those edges look two pixels away.
        int x = p.x == l + 319 ? p.x - 2 : p.x == l + 320 ? p.x + 2 : p.x;
        int y = p.y == t + 239 ? p.y - 2 : p.y == t + 240 ? p.y + 2 : p.y;
        Colour seen = shot.At(x, y);
        EXPECT_TRUE(Near(seen, p.colour)) << "at (" << p.x << ", " << p.y << "): " << Describe(seen) << " instead of "
                                          << Describe(p.colour);
    }
}

// Exactly fits. 800 x 480 keeps the height and leaves (800 - 640) / 2 = 80 black columns on each
// side, and 640 x 600 leaves 60 black rows above and below.
INSTANTIATE_TEST_SUITE_P(Windows, MovieFit,
                         testing::Values(FitCase{"Exactly", 640, 480, 0, 0}, FitCase{"Wide", 800, 480, 80, 0},
                                         FitCase{"Tall", 640, 600, 0, 60}),
                         [](const testing::TestParamInfo<FitCase>& info) { return info.param.what; });

class Movie : public EngineTest {
protected:
    // Each Movie test starts with a 640 x 480 engine window.
    void SetUp() override { OpenEngine(640, 480); }
};

TEST_F(Movie, TheSoundTrackReachesTheAudioDevice) {
    EXPECT_EQ(PlayMovie(kMovie.c_str(), 0), 0);
    std::vector<Frame> frames = CloseAndReadDevice();
    // Two seconds of a 440 Hz tone: most of it heard, at its own pitch.
    EXPECT_GT(CountSounding(frames), 1.5 * 22050);
    // A 440 Hz tone crosses zero twice a cycle, hence 880 crossings a second, within 5 percent at
    // the 22050 rate passed in.
    EXPECT_NEAR(CrossingsPerSecond(frames, 22050), 880, 880 * 0.05);
}

TEST_F(Movie, MusicKeepsLoopingWhileAMoviePlays) {
    PlayMusic(Fixture("tone.wav").c_str(), 1);
    // The expectation below wants each half-second restart of the looping music to push loopEnd on
    // by 500.
    double firstEnd = musicState.loopEnd;
    EXPECT_EQ(PlayMovie(kMovie.c_str(), 0), 0);
    // Half-second pieces through a two-second movie: three restarts at least.
    EXPECT_GE(musicState.loopEnd, firstEnd + 3 * 500);
    EXPECT_EQ(MusicPlaying(), 1);
}

TEST_F(Movie, FilesThatCannotBePlayedAnswerThree) {
    // A file that opens like Ogg but holds nothing usable and an empty file must both answer 3, as
    // a missing file does.
    std::ofstream(folder() / "broken.ogv") << "OggS and then nothing a decoder could use";
    std::ofstream(folder() / "empty.avi");
    for (const char* name : {"no-such-movie.ogv", "broken.ogv", "empty.avi"}) {
        EXPECT_EQ(PlayMovie(name, 0), 3) << name;
    }
}

TEST(MovieWithoutWindow, AnswersThree) {
    ASSERT_EQ(display, nullptr);
    // With no display opened, PlayMovie answers 3.
    EXPECT_EQ(PlayMovie(kMovie.c_str(), 0), 3);
}

struct SkipCase {
    const char* what;
    const char* hold;     // held when the movie starts
    const char* release;
    const char* press;    // a new press
};

void PrintTo(const SkipCase& c, std::ostream* out) { *out << c.hold; }

class MovieSkip : public EngineTest, public testing::WithParamInterface<SkipCase> {};

// The key or button is held before the movie starts. The movie must keep playing through that hold
// and through its release, and only a fresh press may end it.
TEST_P(MovieSkip, WhatWasHeldAtTheStartDoesNotSkipButANewPressDoes) {
    const SkipCase& c = GetParam();
    OpenEngine(640, 480);
    XSession x;
    ASSERT_TRUE(x.Open());
    unsigned long window = display->window.SystemId();
    ASSERT_TRUE(Eventually(
        [&] {
            // Focus is retried until the engine reports its window active, so the xdotool input
            // reaches it.
            x.Focus(window);
            platform::PumpWindowSystem();
            return platform::GameWindowActive();
        },
        3));
    // Puts the pointer inside the window, so the mouse cases press inside it.
    Xdotool("mousemove --window " + std::to_string(window) + " 320 240");
    Xdotool(c.hold);
    ASSERT_TRUE(Eventually(
        [] {
            platform::PumpWindowSystem();
            // Waits until the engine sees the hold, through KeyState(30) or AnyMouseButton.
            return KeyState(30) == 1 || AnyMouseButton() == 1;
        },
        3));

    // returned is set once PlayMovie is back; the user thread reads it to tell whether the movie
    // was still playing at each step.
    std::atomic<bool> returned{false}, pressed{false};
    bool playedThroughHold = false, playedThroughRelease = false;
    std::thread user([&] {
        Pause(1200);
        playedThroughHold = !returned;
        Xdotool(c.release);
        Pause(600);
        playedThroughRelease = !returned;
        pressed = true;
        Xdotool(c.press);
        // If the new press does not end the movie, PlayMovie never returns and join would hang, so
        // the process exits with code 1 instead.
        if (!Eventually([&] { return returned.load(); }, 10)) {
            std::fprintf(stderr, "%s: the movie was not skipped by a new press\n", c.what);
            std::_Exit(1);
        }
    });
    int32_t result = PlayMovie(kMovie.c_str(), 1);
    // Read before returned is set, to prove that the movie ended only after the new press.
    bool pressedBeforeReturn = pressed;
    returned = true;
    user.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(playedThroughHold) << "skipped by what was held at the start";
    EXPECT_TRUE(playedThroughRelease) << "skipped by letting go";
    EXPECT_TRUE(pressedBeforeReturn);
}

INSTANTIATE_TEST_SUITE_P(KeyAndMouse, MovieSkip,
                         testing::Values(SkipCase{"Key", "keydown a", "keyup a", "keydown b sleep 0.15 keyup b"},
                                         SkipCase{"MouseButton", "mousedown 1", "mouseup 1", "mousedown 1 sleep 0.15 mouseup 1"}),
                         [](const testing::TestParamInfo<SkipCase>& info) { return info.param.what; });

void QuitHook() { std::fprintf(stderr, "quit hook ran\n"); }

// Plays a looping movie while another thread asks the window to close.
void PlayMovieUntilClosed() {
    // The table's empty entry ends it, and the death test looks for the line QuitHook prints.
    static const FunctionEntry table[] = {{&QuitHook, "QND_ON_QUIT"}, {nullptr, nullptr}};
    SetFunctionTable(table);
    InstallEngineHooks();  // the engine is put together by hand here
    display = new OpenGLRuduviro();
    // Exit codes 7 and 5 mark a screen that could not be created and a movie that returned. Both
    // fail the death test, which wants exit code 0 together with the hook's line.
    if (display->CreateScreen(320, 240, 0, 60, 0) != 1) std::_Exit(7);
    display->SetWindowedMode();
    CreateInputDevices(false);
    unsigned long window = display->window.SystemId();
    // Detached, because the death test expects the close request to end the process while
    // PlayMovie still runs.
    std::thread([window] {
        Pause(800);
        XSession x;
        x.RequestClose(window);
    }).detach();
    PlayMovie(kMovie.c_str(), 1);
    std::fprintf(stderr, "the movie returned\n");
    std::_Exit(5);
}

TEST(MovieDeathTest, ACloseRequestWhileAMoviePlaysEndsTheProgram) {
    // The threadsafe style runs the test binary again for the child process, so the window and
    // threads start fresh there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PlayMovieUntilClosed(), testing::ExitedWithCode(0), "quit hook ran");
}

}  // namespace
}  // namespace musictest
