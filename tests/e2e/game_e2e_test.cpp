// The real game as a player sees it: started as a process in the virtual display,
// driven with real key presses, judged from the window's pixels. Every test runs against
// both builds of the game: HopTrail_1 from the C++ in game/, and HopTrail_1_qnd, which
// qndc compiles from game/hoptrail.qnd; they must behave alike.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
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
#include "game/mapc_route.h"
#include "game/runner_rules.h"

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

// The level's solid cells, from the map file the game reads, answering the cell tests
// of the game's rules.
struct LevelCells {
    // The fields the rules work on.
    struct Body {
        int32_t x, y;
        int32_t width = runner::kWidth, height = runner::kHeight;
        int32_t dx = 0, dy = 1, facing = 1, inAir = 0;
    };

    explicit LevelCells(const fs::path& mapFile) {
        std::ifstream in(mapFile, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        loaded = bytes.size() == 3840;
        for (size_t k = 0; loaded && k < 768; ++k) solid[k / 32][k % 32] = bytes[5 * k] != 0;
    }
    bool operator()(int32_t column, int32_t row) const {
        if (column < 0) column += 32;
        return column >= 0 && column < 32 && row >= 0 && row < 24 && solid[row][column];
    }
    bool StandsOnGround(int x, int y) const {
        return (y + 38) % 20 == 0 && ((*this)(x / 20, (y + 38) / 20) || (*this)((x + 11) / 20, (y + 38) / 20));
    }

    bool loaded = false;
    bool solid[24][32] = {};
};

// The parameter is the game executable's name in the build's game folder.
class GameTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.Open()) << "run inside scripts/with-display";
        ASSERT_TRUE(fs::exists(Game())) << "build the target " << GetParam();
    }

    fs::path Game() const { return kGameFolder / GetParam(); }
    fs::path PackedGame() const { return kGameFolder / "packed" / GetParam(); }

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

    // Where the runner's box is, read from its picture: its left edge lies 4 pixels right
    // of the picture facing right, 17 facing left; its top 2 pixels below.
    std::optional<std::pair<int, int>> BoxNow() {
        std::optional<Shot> shot = Capture(x, window);
        if (!shot) return std::nullopt;
        std::optional<Runner> runner = FindRunner(*shot);
        if (!runner) return std::nullopt;
        return std::make_pair(runner->drawX + (runner->facingRight ? 4 : 17), runner->drawY + 2);
    }

    // The runner's box once it stands on solid ground and stays there for ten frames.
    std::pair<int, int> BoxAtRest(const LevelCells& cells) {
        const std::pair<int, int> unseen{-1000, -1000};
        std::pair<int, int> last = unseen;
        auto since = std::chrono::steady_clock::now();
        auto until = since + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            std::pair<int, int> now = BoxNow().value_or(unseen);
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (now != unseen && cells.StandsOnGround(now.first, now.second) &&
                       std::chrono::steady_clock::now() - since > std::chrono::milliseconds(170)) {
                return now;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the runner did not come to rest";
        return last;
    }

    // Plays one move of a route with real key presses. The move's frames are worked out
    // with the game's rules from where the runner rests; the window is watched to tell
    // which of them the game has reached, and each change of keys is sent three frames
    // before it is due: the game has already read the keys for the frame after the one
    // shown, and xdotool takes a while. So the keys change within a frame or so of their
    // time however fast the game runs, which the move's slack of two frames absorbs.
    void PlayMove(const LevelCells& cells, std::pair<int, int> from, const std::vector<RouteRun>& runs) {
        struct Change {
            int frame;  // the first frame with these keys
            bool right, left, shift;
        };
        std::vector<Change> changes;
        std::vector<std::pair<int, int>> places{from};  // the box after each frame
        bool shift = false;
        LevelCells::Body body{from.first, from.second};
        for (const RouteRun& run : runs) {
            shift = shift || run.jump;  // held to the move's end, where it changes nothing
            if (changes.empty() || changes.back().right != run.right || changes.back().left != run.left ||
                changes.back().shift != shift)
                changes.push_back({static_cast<int>(places.size()), run.right, run.left, shift});
            for (int frame = 0; frame < run.frames; ++frame) {
                runner::Keys keys{run.right, run.left, run.jump && frame == 0};
                runner::Step(body, keys, cells);
                places.push_back({body.x, body.y});
            }
            ASSERT_EQ(places.back(), std::make_pair(run.x, run.y)) << "mapc and the game's rules agree";
        }
        changes.push_back({static_cast<int>(places.size()), false, false, false});

        bool right = false, left = false, shiftDown = false;
        int seen = 0;  // the frame of the move last seen in the window
        int previous = 0;  // the first frame of the keys held now
        for (const Change& change : changes) {
            // Due three frames ahead, but not before the keys held now have shown their
            // effect: a press shorter than a frame would be lost. A runner that shows no
            // progress for half a second (pressing against a wall) lets the keys go on.
            int due = std::max(change.frame - 3, previous);
            auto progress = std::chrono::steady_clock::now();
            while (seen < due && std::chrono::steady_clock::now() - progress < std::chrono::milliseconds(500)) {
                std::optional<std::pair<int, int>> now = BoxNow();
                if (!now) continue;
                // The nearest place the move passes from here on: a key that came a frame
                // late leaves the runner a few pixels off the planned places.
                int nearest = seen, distance = 1 << 30;
                for (int frame = seen; frame < static_cast<int>(places.size()); ++frame) {
                    int d = std::abs(places[frame].first - now->first) + std::abs(places[frame].second - now->second);
                    if (d < distance) {
                        nearest = frame;
                        distance = d;
                    }
                }
                if (distance <= 12 && nearest > seen) {
                    seen = nearest;
                    progress = std::chrono::steady_clock::now();
                }
            }
            previous = change.frame;
            // Keys that change together are sent together (xdotool otherwise waits 12 ms
            // between them, which can put them in different frames).
            std::string up, down;
            auto set = [&](bool& held, bool want, const char* key) {
                if (held != want) (want ? down : up) += std::string(" ") + key;
                held = want;
            };
            set(right, change.right, "Right");
            set(left, change.left, "Left");
            set(shiftDown, change.shift, "shift");
            std::string command = "xdotool";
            if (!up.empty()) command += " keyup --delay 0" + up;
            if (!down.empty()) command += " keydown --delay 0" + down;
            if (command != "xdotool") {
                ASSERT_EQ(std::system(command.c_str()), 0);
            }
        }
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

TEST_P(GameTest, FirstFrameShowsTheRunnerAtTheStart) {
    auto game = Start(Game());
    ASSERT_NE(window, 0u);
    ExpectFirstFrame();
}

TEST_P(GameTest, RunsRightIntoThePitJumpsAndEndsOnEscape) {
    auto game = Start(Game());
    ASSERT_NE(window, 0u);
    x.Focus(window);
    // Let the runner land on the meadow (row 17 starts at y 340: drawn at 300).
    Runner runner{};
    auto landed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((runner = RunnerNow()).drawY != 300 && std::chrono::steady_clock::now() < landed) {
    }
    ASSERT_EQ(runner.drawY, 300);
    ASSERT_EQ(runner.drawX, 96);

    ASSERT_EQ(std::system("xdotool keydown shift"), 0);
    int highest = 300;  // nothing above the start column stops the jump
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    while (std::chrono::steady_clock::now() < until) highest = std::min(highest, RunnerNow().drawY);
    ASSERT_EQ(std::system("xdotool keyup shift"), 0);
    EXPECT_LE(highest, 300 - 80) << "a jump rises 91 pixels";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(RunnerNow().drawY, 300) << "and lands again";

    // Off the meadow's edge into the pit, against its far wall (column 9 starts at 180).
    ASSERT_EQ(std::system("xdotool keydown Right"), 0);
    int lastX = 96;
    until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        runner = RunnerNow();
        EXPECT_EQ((runner.drawX - 96) % 4, 0) << "runs 4 pixels a frame";
        EXPECT_GE(runner.drawX, lastX);
        lastX = runner.drawX;
        if (runner.drawX == 164 && runner.drawY == 380) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    runner = RunnerNow();
    EXPECT_EQ(runner.drawX, 164) << "stops with its box one pixel left of the pit's wall";
    EXPECT_EQ(runner.drawY, 380) << "on the pit's floor";
    EXPECT_TRUE(runner.facingRight);
    ASSERT_EQ(std::system("xdotool keyup Right"), 0);

    ASSERT_TRUE(PressKeys("Escape"));
    EXPECT_EQ(game->WaitForExit(20), 0);
    EXPECT_NE(game->ErrorLog().find(kShutdownLines), std::string::npos);
}

// Plays the level to its right edge with real key presses, move by move, as mapc plans
// them: each move goes from rest to rest and still arrives with its keys two frames early
// or late; after each move the runner's place is read from the window and the rest of
// the route is planned again from there, so a move that went astray is made good.
TEST_P(GameTest, PlaysTheLevelToTheRightEdgeAlongMapcsRoute) {
    auto game = Start(Game());
    ASSERT_NE(window, 0u);
    x.Focus(window);
    const std::string level = QUENDAR_SOURCE_DIR "/game/maps/map01.txt";
    LevelCells cells(kGameFolder / "Media/maps/map01.map");
    ASSERT_TRUE(cells.loaded);
    int moves = 0;
    std::pair<int, int> box = BoxAtRest(cells);
    for (; moves < 20 && box.first + 11 < 600; ++moves) {
        MapcOutcome planned = Mapc("--check " + level + " --route 30 20 --slack 2 --from " +
                                   std::to_string(box.first) + " " + std::to_string(box.second));
        ASSERT_EQ(planned.status, 0) << "from x " << box.first << ", y " << box.second << ": " << planned.output;
        PrintedRoute route = ParseRoute(planned.output);
        ASSERT_FALSE(route.moves.empty() || route.moves[0].empty()) << planned.output;
        if (moves == 0) std::printf("mapc's steady route from where the runner landed: %d frames\n", route.frames);
        PlayMove(cells, box, route.moves[0]);
        std::pair<int, int> rest = BoxAtRest(cells);
        if (rest != std::make_pair(route.moves[0].back().x, route.moves[0].back().y))
            std::printf("a move from (%d, %d) meant to end at (%d, %d) ended at (%d, %d): planning again\n",
                        box.first, box.second, route.moves[0].back().x, route.moves[0].back().y, rest.first,
                        rest.second);
        box = rest;
    }
    std::printf("reached the right edge in %d moves\n", moves);
    EXPECT_GE(box.first + 11, 600) << "the box overlaps column 30, the last open one";
    EXPECT_EQ(box.second, 382) << "standing on the floor inside the little house";

    // The house's back post is scenery: the runner is drawn over it, and beside the
    // runner the post's bricks show.
    std::optional<Shot> shot = Capture(x, window);
    ASSERT_TRUE(shot);
    Picture brick = LoadPicture(kMediaSource / "t2.bmp");
    int trousers = 0;
    for (int py = 360; py < 420; ++py)
        for (int px = 600; px < 620; ++px) trousers += shot->At(px, py) == (Rgb{56, 60, 84});
    EXPECT_GT(trousers, 0) << "the runner's trousers over the post in column 30";
    EXPECT_EQ(shot->At(565, 365), brick.At(5, 5)) << "the front post in column 28";

    ASSERT_TRUE(PressKeys("Escape"));
    EXPECT_EQ(game->WaitForExit(20), 0);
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

TEST_P(GameTest, WithoutItsMapTheGameSaysWhyAndEndsAsAFailure) {
    GameCopy copy;
    fs::copy(Game(), copy.folder() / GetParam());
    fs::copy(kGameFolder / "Media", copy.folder() / "Media", fs::copy_options::recursive);
    fs::remove(copy.folder() / "Media/maps/map01.map");
    ProgramProcess game((copy.folder() / GetParam()).string(), {});
    EXPECT_EQ(game.WaitForExit(30), 1);
    const std::string why = "runtime error 3 (no such file): the map Media/maps/map01.map is missing or cannot be opened";
    EXPECT_NE(game.ErrorLog().find(why + "\r\n" + kShutdownLines), std::string::npos) << game.ErrorLog();
    EXPECT_NE(game.ErrorOutput().find(why + "\n"), std::string::npos) << game.ErrorOutput();
}

TEST_P(GameTest, PackedGameRunsFromAnEmptyFolder) {
    GameCopy copy;
    fs::copy(PackedGame(), copy.folder() / GetParam());
    ASSERT_FALSE(fs::exists(copy.folder() / "Media"));
    auto game = Start(copy.folder() / GetParam());
    ASSERT_NE(window, 0u);
    ExpectFirstFrame();
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, GameTest, testing::Values("HopTrail_1", "HopTrail_1_qnd"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
