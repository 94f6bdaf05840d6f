// The map compiler's check, run as the build runs it, and its routes played through the
// game's own UpdatePlayer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/mapc_route.h"
#include "input/input_devices.h"
#include "quendar/input.h"
#include "player.h"
#include "tile_map.h"

namespace fs = std::filesystem;

namespace {

// Both paths are joined at compile time from directory macros the build passes in, so the tests
// read the shipped level and a fixture where the sources lie.
const std::string kGameLevel = QUENDAR_SOURCE_DIR "/game/maps/map01.txt";
const std::string kTrappedLevel = QUENDAR_FIXTURES "/game/trapped_level.txt";

// Each instance makes a fresh directory under /tmp with mkdtemp and deletes it, with all it holds,
// when destroyed; the levels and compiled maps of one test stay apart from any other run.
class Folder {
public:
    Folder() {
        // mkdtemp replaces the six X's in place, so the template has to be a writable array rather
        // than a string literal.
        char name[] = "/tmp/quendar-mapc-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~Folder() { fs::remove_all(path_); }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is returned and mapc reads the file; binary mode keeps the newlines as written, and
    // writing a name again replaces the file.
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return (path_ / name).string();
    }
    // Only builds the name and creates nothing, which suits outputs that mapc should write, or
    // must not write.
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// A small level: walls at both sides, a floor on row 21, and the cells given as
// (column, row, symbol) changes.
struct Change {
    int column, row;
    char symbol;
};

// Row strings are 32 characters: '|' in columns 0 and 31, empty columns 1-30, row 21 all 'G' and
// rows 22-23 all '#'; changes are applied after that, so they may also replace walls or floor
// cells.
std::string LevelText(const std::vector<Change>& changes, const std::string& directives = "") {
    std::vector<std::string> rows(24, "|" + std::string(30, '.') + "|");
    rows[21] = std::string(32, 'G');
    rows[22] = rows[23] = std::string(32, '#');
    // No bounds check here: every change must have a row in 0-23 and a column in 0-31.
    for (const Change& c : changes) rows[c.row][c.column] = c.symbol;
    std::string text = "; a level made by the test\n" + directives;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

// Both ranges are inclusive: Block(25, 25, 0, 20, 'B') gives 21 cells, a solid column from the top
// down to the floor that shuts off columns 26-30.
std::vector<Change> Block(int column0, int column1, int row0, int row1, char symbol) {
    std::vector<Change> cells;
    for (int row = row0; row <= row1; ++row)
        for (int column = column0; column <= column1; ++column) cells.push_back({column, row, symbol});
    return cells;
}

// Parts are appended in order, and LevelText applies changes in order, so where two parts name one
// cell the later part wins.
std::vector<Change> Join(std::vector<std::vector<Change>> parts) {
    std::vector<Change> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The level text has 2 lines before its rows (a comment and the directives' line when
// there is one), so row r is on line r + 2 (+1 with a directive).
TEST(MapcCheck, ReportsWhatTheRunnerCannotReachWithLineAndColumn) {
    struct Case {
        const char* what;
        std::string text;
        int status;
        // Matched as a substring, since each report line starts with the level's path.
        std::string expected;  // a line of the report, or "" for none
    };
    // Reports give a one-based line and column: the high platform at cells (20, 15) and (21, 15)
    // is reported at 17:21, its first cell, and the floor hole Block(12, 12, 21, 23) at 25:13, row
    // 23 plus 2 and column 12 plus 1.
    const Case cases[] = {
        {"an open level", LevelText({}), 0, ""},
        {"a solid start cell", LevelText({{5, 6, 'B'}}), 1,
         ":8:6: the runner starts in cell (5, 6), which is solid: keep it empty"},
        {"a platform too high", LevelText({{20, 15, 'G'}, {21, 15, 'G'}}), 1,
         ":17:21: the platform top at columns 20-21 of row 15 is out of the runner's reach"},
        {"a platform marked out of reach", LevelText({{20, 15, 'G'}, {21, 15, 'G'}}, "@unreachable platform 21 15\n"),
         0, ""},
        {"a column behind walls", LevelText(Block(25, 25, 0, 20, 'B')), 1,
         ":2:27: screen columns 26-30 are out of the runner's reach"},
        {"a column marked out of reach", LevelText(Block(29, 29, 0, 20, 'B'), "@unreachable column 30\n"), 0, ""},
        {"a hole in the floor", LevelText(Block(12, 12, 21, 23, '.')), 1,
         ":25:13: the runner can leave the grid below column 12, which ends the game with error 9"},
        {"no wall at the right", LevelText(Block(31, 31, 0, 20, '.')), 1,
         ":16:32: the runner can leave the grid right of rows 14-19, which ends the game with error 9"},
        {"no wall at the left", LevelText(Block(0, 0, 0, 20, '.')), 1,
         ":7:1: the runner can run off the screen left of rows 5-23, out of sight"},
        {"a tower too high to climb", LevelText(Block(15, 15, 15, 20, 'B')), 1,
         ":7:6: the runner can never reach the right edge (column 30) from its start"},
        {"a pit too deep to climb out of", LevelText(Join({Block(1, 9, 16, 20, 'G'), Block(14, 30, 16, 20, 'G')})), 1,
         ":23:11: trap: standing on row 21 at x 200-268, the runner can no longer reach either edge"},
    };
    Folder folder;
    for (const Case& c : cases) {
        // Every case rewrites the same level.txt, so only one case's level exists at a time.
        std::string path = folder.Write("level.txt", c.text);
        // Without an output path mapc only checks; nothing is compiled.
        MapcOutcome outcome = Mapc("--check " + path);
        EXPECT_EQ(outcome.status, c.status) << c.what << "\n" << outcome.output;
        if (c.expected.empty()) {
            // A passing check must print nothing at all, so the whole output is compared rather
            // than searched.
            EXPECT_EQ(outcome.output, "") << c.what;
        } else {
            EXPECT_NE(outcome.output.find(c.expected), std::string::npos) << c.what << "\n" << outcome.output;
        }
    }
}

TEST(MapcCheck, TheGameLevelPassesAndTheOldOneTrapsItsRunner) {
    Folder folder;
    // Given an output path, a passing check also writes the compiled map, whose size is then
    // checked exactly.
    MapcOutcome game = Mapc("--check " + kGameLevel + " " + folder.Path("map01.map"));
    EXPECT_EQ(game.status, 0) << game.output;
    EXPECT_EQ(fs::file_size(folder.Path("map01.map")), 3840u);

    MapcOutcome trapped = Mapc("--check " + kTrappedLevel + " " + folder.Path("trapped.map"));
    EXPECT_EQ(trapped.status, 1);
    EXPECT_NE(trapped.output.find(
                  kTrappedLevel +
                  ":25:2: trap: standing on row 21 at x 20-188, the runner can no longer reach the right edge"),
              std::string::npos)
        << trapped.output;
    // Status 1 alone does not show that no file was written; this does.
    EXPECT_FALSE(fs::exists(folder.Path("trapped.map"))) << "a level that fails the check is not compiled";
}

TEST(MapcCheck, BadArgumentsAndSourcesGetAClearError) {
    Folder folder;
    std::string level = folder.Write("level.txt", LevelText({}));
    struct Case {
        std::string arguments;
        int status;
        std::string expected;
    };
    // Usage errors end with status 2, while sources that cannot be read or checked, and cells no
    // route reaches, end with 1; 2 << 20 is 2,097,152 dots on one line, and Path("") names the
    // folder itself, which cannot be read as a level.
    const Case cases[] = {
        {"", 2, "usage: mapc"},
        {"--check", 2, "usage: mapc"},
        {"--check " + folder.Path("missing.txt"), 1, "mapc: cannot read"},
        {"--check " + level + " --route 32 0", 2, "--route needs a cell"},
        {"--check " + level + " --route 3", 2, "--route needs a cell"},
        {"--check " + level + " --route 3 4 --slack 9", 2, "--slack needs a number of frames from 0 to 5"},
        {"--check " + level + " --from 100 100", 2, "--from and --slack go with --route"},
        {"--check " + level + " --from 1e3 5 --route 1 1", 2, "--from needs a pixel position"},
        {"--check " + folder.Write("bad1.txt", "@unreachable platform 40 2\n" + LevelText({})), 1,
         "bad1.txt:1: @unreachable platform needs a cell"},
        {"--check " + folder.Write("bad2.txt", "@hidden 1 2\n" + LevelText({})), 1, "unknown directive '@hidden'"},
        {"--check " + folder.Write("bad3.txt", LevelText({{3, 4, 'x'}})), 1, "bad3.txt:6:4: unknown cell 'x'"},
        {"--check " + folder.Write("bad4.txt", "; only a comment\n"), 1, "0 rows, 24 expected"},
        {"--check " + folder.Write("bad5.txt", std::string(2 << 20, '.')), 1, "more than a level's source can be"},
        {"--check " + folder.Path(""), 1, "mapc: cannot read"},
        {"--check " + level + " --route 15 1", 1, "mapc: no route reaches cell (15, 1)"},
    };
    for (const Case& c : cases) {
        // Mapc sends standard error into the output, so error text is searched there.
        MapcOutcome outcome = Mapc(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.expected), std::string::npos) << c.arguments << "\n" << outcome.output;
    }
}

// Routes.

// The game's keys, held in the input object without a window.
class HeldKeys {
public:
    // Sets the global inputDevices with the keyboard turned on, so the game's key reads come from
    // keyStates and need no window.
    HeldKeys() {
        inputDevices = new InputDevices();
        inputDevices->keyboardDevice = true;
    }
    // The global is set back to null, so nothing after the test can reach the freed object.
    ~HeldKeys() {
        delete inputDevices;
        inputDevices = nullptr;
    }
    // Every key is released first, so a run holds exactly the keys its line names and nothing
    // carries over from the run before; jump is held as left shift.
    void Hold(const RouteRun& run) {
        std::fill(std::begin(inputDevices->keyStates), std::end(inputDevices->keyStates), 0);
        if (run.right) inputDevices->keyStates[KEY_RIGHT] = 0x80;
        if (run.left) inputDevices->keyStates[KEY_LEFT] = 0x80;
        if (run.jump) inputDevices->keyStates[KEY_LEFT_SHIFT] = 0x80;
    }
};

// Plays the route with the game's UpdatePlayer on the compiled level; every run must end
// where mapc said, and the box must then overlap the cell.
void PlayRoute(const PrintedRoute& route, const std::string& mapFile, int startX, int startY, int column, int row) {
    // The map is loaded the way the game loads it, from the file mapc wrote; LoadMap must return
    // 1.
    TileMap map;
    RtArray<int32_t> tiles, sprites;
    tiles.Dimension(3);
    sprites.Dimension(2);
    InitTileMap(map, tiles);
    ASSERT_EQ(LoadMap(map, mapFile.c_str()), 1);
    // All channels 0-7 are closed, whichever of them loading left open.
    for (int32_t channel = 0; channel < 8; ++channel) CloseFile(channel);
    Player player;
    InitPlayer(player, sprites, map);
    // A negative startX keeps the start InitPlayer sets; otherwise the player is put at the pixel
    // position passed to --from, with dy 1.
    if (startX >= 0) {
        player.x = startX;
        player.y = startY;
        player.dy = 1;
    }
    HeldKeys keys;
    int frames = 0;
    // Runs are played one after another across moves; a "move" line only groups runs and changes
    // no timing.
    for (const auto& move : route.moves)
        for (const RouteRun& run : move) {
            keys.Hold(run);
            for (int frame = 0; frame < run.frames; ++frame) UpdatePlayer(player);
            frames += run.frames;
            // The first run whose end position differs stops the test and reports the frame count
            // where the game and mapc part.
            ASSERT_EQ(player.x, run.x) << "after frame " << frames;
            ASSERT_EQ(player.y, run.y) << "after frame " << frames;
        }
    EXPECT_EQ(frames, route.frames);
    // Cells are 20 pixels: for column 30 the cell spans x 600-619, so x must be at most 619 and x
    // + width at least 600, and the same for y and the row.
    EXPECT_LE(player.x, 20 * column + 19);
    EXPECT_GE(player.x + player.width, 20 * column);
    EXPECT_LE(player.y, 20 * row + 19);
    EXPECT_GE(player.y + player.height, 20 * row);
}

TEST(MapcRoute, RoutesToTheRightEdgeArriveInTheGame) {
    Folder folder;
    // map01 is compiled once here, and every route below is played on that file.
    ASSERT_EQ(Mapc("--check " + kGameLevel + " " + folder.Path("map01.map")).status, 0);
    struct Case {
        std::string arguments;
        int startX, startY;
    };
    const Case cases[] = {
        {"", -1, -1},
        {"--slack 2", -1, -1},
        {"--from 24 302 --slack 1", 24, 302},  // at rest at the left end of the meadow
        {"--from 541 382", 541, 382},          // on the floor right of the castle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Every case asks for cell (30, 20); the cases differ only in start position and slack.
        MapcOutcome outcome = Mapc("--check " + kGameLevel + " --route 30 20 " + c.arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        PrintedRoute route = ParseRoute(outcome.output);
        // ParseRoute leaves frames at 0 when the first line is not "route to cell ...: N", so this
        // also checks that the header was read.
        ASSERT_GT(route.frames, 0) << outcome.output;
        PlayRoute(route, folder.Path("map01.map"), c.startX, c.startY, 30, 20);
    }
    // Back to the left edge from the floor right of the castle: over it the other way.
    MapcOutcome back = Mapc("--check " + kGameLevel + " --route 1 16 --from 541 382 --slack 1");
    ASSERT_EQ(back.status, 0) << back.output;
    PlayRoute(ParseRoute(back.output), folder.Path("map01.map"), 541, 382, 1, 16);
}

}  // namespace
