// The real game as a player sees it: started as a process in the virtual display,
// driven with real key presses, judged from the window's pixels.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/program_process.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGameFolder = QUENDAR_BINARY_DIR "/game";
const fs::path kMediaSource = QUENDAR_SOURCE_DIR "/game/Media";
const char kShutdownLines[] = "Shut down QND\r\nqnd is shut down\r\n";

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The window's pixels.
class Shot {
public:
    Shot(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}
    Rgb At(int x, int y) const {
        uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
        return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255)};
    }
    void Set(int x, int y, uint32_t value) { pixels_[static_cast<size_t>(y) * width_ + x] = value; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    std::vector<uint32_t> pixels_;
};

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

std::optional<Shot> Capture(XSession& x, Window window) {
    XSetErrorHandler(IgnoreXErrors);
    XImage* image = XGetImage(x.display(), window, 0, 0, 640, 480, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    Shot shot(640, 480);
    // A 24-bit display gives 32-bit pixels, 0x00RRGGBB in the server's byte order.
    for (int y = 0; y < 480; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
        for (int px = 0; px < 640; ++px) shot.Set(px, y, row[px] & 0xFFFFFF);
    }
    XDestroyImage(image);
    return shot;
}

// Where the runner's picture is drawn, found by its cap: in the right-facing picture
// the cap covers columns 5..14 and rows 2..4, its top row starting one column in.
struct Runner {
    int drawX, drawY;
    bool facingRight;
};

std::optional<Runner> FindRunner(const Shot& shot) {
    const Rgb cap{222, 38, 38};
    int minX = 9999, minY = 9999, maxX = -1, topRowMinX = 9999;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.At(x, y) == cap) {
                if (y < minY) {
                    minY = y;
                    topRowMinX = x;
                } else if (y == minY && x < topRowMinX) {
                    topRowMinX = x;
                }
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    if (maxX < 0) return std::nullopt;
    bool right = topRowMinX - minX == 1;
    // Facing left the picture is mirrored in its 33 columns: the cap covers 18..27.
    return Runner{right ? minX - 5 : minX - 18, minY - 2, right};
}

// A 24-bit BMP of the game's media, for comparing drawn pixels with the pictures.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture LoadPicture(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t o) { return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | static_cast<uint32_t>(b[o + 3]) << 24; };
    Picture picture;
    picture.width = static_cast<int>(u32(18));
    picture.height = static_cast<int>(u32(22));
    size_t offset = u32(10), rowSize = (static_cast<size_t>(picture.width) * 3 + 3) / 4 * 4;
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            size_t at = offset + (picture.height - 1 - y) * rowSize + x * 3;
            picture.pixels[static_cast<size_t>(y) * picture.width + x] = {b[at + 2], b[at + 1], b[at]};
        }
    return picture;
}

bool IsFallFrameOffset(int dy) {
    for (int k = 1; k < 12; ++k)
        if (dy == k * (k - 1) / 2) return true;
    return false;
}

class GameTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.Open()) << "run inside scripts/with-display";
        ASSERT_TRUE(fs::exists(kGameFolder / "HopTrail_1"));
    }

    // Starts a game executable and waits for its window.
    std::unique_ptr<ProgramProcess> Start(const fs::path& program) {
        auto game = std::make_unique<ProgramProcess>(program.string(), std::map<std::string, std::string>{});
        window = x.FindWindowOfProcess(game->pid(), 20);
        if (window != 0) {
            EXPECT_EQ(x.Title(window), "HopTrail_1");
        }
        return game;
    }

    // Captures until the runner shows; the first picture it appears in.
    std::optional<Shot> FirstShotWithRunner() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            std::optional<Shot> shot = Capture(x, window);
            if (shot && FindRunner(*shot)) return shot;
        }
        return std::nullopt;
    }

    Runner RunnerNow() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        std::optional<Shot> shot;
        while (std::chrono::steady_clock::now() < until) {
            shot = Capture(x, window);
            if (shot) {
                std::optional<Runner> runner = FindRunner(*shot);
                if (runner) return *runner;
            }
        }
        if (shot) {
            FILE* f = std::fopen("/tmp/quendar-e2e-last.ppm", "wb");
            std::fprintf(f, "P6 640 480 255\n");
            for (int y = 0; y < 480; ++y)
                for (int px = 0; px < 640; ++px) {
                    Rgb c = shot->At(px, y);
                    std::fputc(c.r, f), std::fputc(c.g, f), std::fputc(c.b, f);
                }
            std::fclose(f);
        }
        ADD_FAILURE() << "runner not visible" << (shot ? " (last picture in /tmp/quendar-e2e-last.ppm)" : "");
        return {};
    }

    // The first frame: the runner at the start position, falling.
    void ExpectFirstFrame() {
        std::optional<Shot> shot = FirstShotWithRunner();
        ASSERT_TRUE(shot);
        Runner runner = *FindRunner(*shot);
        EXPECT_TRUE(runner.facingRight);
        EXPECT_EQ(runner.drawX, 96);
        EXPECT_TRUE(IsFallFrameOffset(runner.drawY - 98))
            << "drawn at y " << runner.drawY << ": not the start position after a few frames of falling";
        // The background under the sky, and a floor tile over the background.
        Picture background = LoadPicture(kMediaSource / "bg.bmp");
        Picture grass = LoadPicture(kMediaSource / "t3.bmp");
        EXPECT_EQ(shot->At(300, 20), background.At(300, 20));
        EXPECT_EQ(shot->At(305, 425), grass.At(5, 5));
    }

    XSession x;
    Window window = 0;
};

TEST_F(GameTest, FirstFrameShowsTheRunnerAtTheStart) {
    auto game = Start(kGameFolder / "HopTrail_1");
    ASSERT_NE(window, 0u);
    ExpectFirstFrame();
}

TEST_F(GameTest, RunsRightUntilTheWallJumpsAndEndsOnEscape) {
    auto game = Start(kGameFolder / "HopTrail_1");
    ASSERT_NE(window, 0u);
    x.Focus(window);
    // Let the runner land on the floor (row 21 starts at y 420: drawn at 380).
    Runner runner{};
    auto landed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((runner = RunnerNow()).drawY != 380 && std::chrono::steady_clock::now() < landed) {
    }
    ASSERT_EQ(runner.drawY, 380);
    ASSERT_EQ(runner.drawX, 96);

    ASSERT_EQ(std::system("xdotool keydown shift"), 0);
    int highest = 380;  // nothing above the start column stops the jump
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    while (std::chrono::steady_clock::now() < until) highest = std::min(highest, RunnerNow().drawY);
    ASSERT_EQ(std::system("xdotool keyup shift"), 0);
    EXPECT_LE(highest, 380 - 80) << "a jump rises 91 pixels";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(RunnerNow().drawY, 380) << "and lands again";


    std::string down = "xdotool keydown Right";
    ASSERT_EQ(std::system(down.c_str()), 0);
    int lastX = 96;
    until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        runner = RunnerNow();
        EXPECT_EQ((runner.drawX - 96) % 4, 0) << "runs 4 pixels a frame";
        EXPECT_GE(runner.drawX, lastX);
        lastX = runner.drawX;
        if (runner.drawX == 184) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    runner = RunnerNow();
    EXPECT_EQ(runner.drawX, 184) << "stops with its box one pixel left of the brick wall";
    EXPECT_TRUE(runner.facingRight);
    ASSERT_EQ(std::system("xdotool keyup Right"), 0);

    // Drawn over the scenery bricks it stands in front of; the bricks over the sky.
    std::optional<Shot> shot = Capture(x, window);
    ASSERT_TRUE(shot);
    Picture brick = LoadPicture(kMediaSource / "t2.bmp");
    EXPECT_EQ(shot->At(187, 405), (Rgb{56, 60, 84})) << "the runner's trousers";
    EXPECT_EQ(shot->At(181, 405), brick.At(1, 5)) << "the scenery brick beside them";

    ASSERT_TRUE(PressKeys("Escape"));
    EXPECT_EQ(game->WaitForExit(20), 0);
    EXPECT_NE(game->ErrorLog().find(kShutdownLines), std::string::npos);
}

// A copy of the game somewhere else, with what it carries.
class GameCopy {
public:
    GameCopy() {
        char folder[] = "/tmp/quendar-game-XXXXXX";
        folder_ = mkdtemp(folder);
    }
    ~GameCopy() { fs::remove_all(folder_); }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

TEST_F(GameTest, WithoutItsMapTheGameSaysWhyAndEndsAsAFailure) {
    GameCopy copy;
    fs::copy(kGameFolder / "HopTrail_1", copy.folder() / "HopTrail_1");
    fs::copy(kGameFolder / "Media", copy.folder() / "Media", fs::copy_options::recursive);
    fs::remove(copy.folder() / "Media/maps/map01.map");
    ProgramProcess game((copy.folder() / "HopTrail_1").string(), {});
    EXPECT_EQ(game.WaitForExit(30), 1);
    const std::string why = "runtime error 3 (no such file): the map Media/maps/map01.map is missing or cannot be opened";
    EXPECT_NE(game.ErrorLog().find(why + "\r\n" + kShutdownLines), std::string::npos) << game.ErrorLog();
    EXPECT_NE(game.ErrorOutput().find(why + "\n"), std::string::npos) << game.ErrorOutput();
}

TEST_F(GameTest, PackedGameRunsFromAnEmptyFolder) {
    GameCopy copy;
    fs::copy(kGameFolder / "packed/HopTrail_1", copy.folder() / "HopTrail_1");
    ASSERT_FALSE(fs::exists(copy.folder() / "Media"));
    auto game = Start(copy.folder() / "HopTrail_1");
    ASSERT_NE(window, 0u);
    ExpectFirstFrame();
}

}  // namespace
