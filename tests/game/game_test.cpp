// The game's map and player rules, run against both builds of the game: the C++ of
// game/, and the C++ that qndc generates from game/hoptrail.qnd (namespace program).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "input/input_devices.h"
#include "quendar/input.h"
#include "player.h"
#include "runtime/program_end.h"
#include "tile_map.h"

// The game in the language, as qndc wrote it from game/hoptrail.qnd: the same records
// and functions in namespace program.
#include HOPTRAIL_QND_CPP

namespace {

// Keys for UpdatePlayer: the input object's key state, with no window to refresh it.
class Keys {
public:
    // Puts a fresh device object in the global inputDevices with the keyboard marked present. The
    // destructor deletes it and nulls the global, so one Keys must outlive every UpdatePlayer call
    // in a test.
    Keys() {
        inputDevices = new InputDevices();
        inputDevices->keyboardDevice = true;
    }
    ~Keys() {
        delete inputDevices;
        inputDevices = nullptr;
    }
    // Every key is cleared first, so a key not listed reads as released; listed keys get 0x80 as
    // their held state.
    void Set(std::initializer_list<int> held) {
        std::fill(std::begin(inputDevices->keyStates), std::end(inputDevices->keyStates), 0);
        for (int code : held) inputDevices->keyStates[code] = 0x80;
    }
};

constexpr int kRight = KEY_RIGHT, kLeft = KEY_LEFT, kShift = KEY_LEFT_SHIFT;

// The two builds, each its records; their functions are found by the records' namespace.
struct CppBuild {
    using TileMap = ::TileMap;
    using Player = ::Player;
};

struct QndBuild {
    using TileMap = program::TileMap;
    using Player = program::Player;
};

// Names the typed-test instances "Cpp" and "Qnd" instead of by type index; the int argument is
// that index and goes unused.
class BuildNames {
public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, CppBuild> ? "Cpp" : "Qnd";
    }
};
using Builds = testing::Types<CppBuild, QndBuild>;

// A map from rows of 32 characters ('#' solid); rows not given are empty.
template <class Build>
typename Build::TileMap MakeMap(const std::vector<std::pair<int, std::string>>& rows) {
    // The map is made from a three-entry tile array. Cells are addressed as At(column, row), and
    // characters past column 31 are ignored.
    typename Build::TileMap map;
    RtArray<int32_t> tiles;
    tiles.Dimension(3);
    InitTileMap(map, tiles);
    for (const auto& [row, text] : rows)
        for (int column = 0; column < 32 && column < static_cast<int>(text.size()); ++column)
            if (text[column] == '#') map.cells.At(column, row).solid = 1;
    return map;
}

std::string SolidColumn(int column) {
    std::string row(32, '.');
    row[column] = '#';
    return row;
}

template <class Build>
typename Build::Player MakePlayer(typename Build::TileMap& map, int x, int y) {
    // The position is set after InitPlayer, so it replaces whatever start position InitPlayer
    // chose.
    RtArray<int32_t> sprites;
    sprites.Dimension(2);
    typename Build::Player player;
    InitPlayer(player, sprites, map);
    player.x = x;
    player.y = y;
    return player;
}

template <class Build>
class Player : public testing::Test {};
TYPED_TEST_SUITE(Player, Builds, BuildNames);

TYPED_TEST(Player, StartsFacingRightAtTheStartPosition) {
    auto map = MakeMap<TypeParam>({});
    auto player = MakePlayer<TypeParam>(map, 100, 100);
    RtArray<int32_t> sprites;
    sprites.Dimension(2);
    // A second InitPlayer on a player already placed at (100, 100) leaves x and y at 100.
    InitPlayer(player, sprites, map);
    EXPECT_EQ(player.x, 100);
    EXPECT_EQ(player.y, 100);
    EXPECT_EQ(player.width, 11);
    EXPECT_EQ(player.height, 37);
    EXPECT_EQ(player.facing, 1);
    // The player's cell grid matches the map: 32 columns by 24 rows.
    EXPECT_EQ(player.cells.size1, 32);
    EXPECT_EQ(player.cells.size2, 24);
}

TYPED_TEST(Player, RunsAndStopsAgainstSolidColumns) {
    Keys keys;
    std::vector<std::pair<int, std::string>> rows;
    // Cells are 20 pixels, so column 10 covers x 200 to 219, and row 10 is a floor at y 200. At y
    // 162 the 37-pixel player's bottom edge is 199, just above that floor.
    for (int row = 0; row < 24; ++row) rows.push_back({row, SolidColumn(10)});
    rows.push_back({10, std::string(32, '#')});
    auto wallRight = MakeMap<TypeParam>(rows);
    auto player = MakePlayer<TypeParam>(wallRight, 150, 162);
    keys.Set({kRight, kLeft});  // both held: right wins
    for (int frame = 0; frame < 30; ++frame) {
        UpdatePlayer(player);
        ASSERT_LE(player.x + player.width, 199) << "never overlaps column 10";
    }
    // The run stops with the right edge at 188 + 11 = 199, the last pixel before column 10.
    EXPECT_EQ(player.x, 188);
    EXPECT_EQ(player.facing, 1);

    rows.clear();
    for (int row = 0; row < 24; ++row) rows.push_back({row, SolidColumn(5)});
    rows.push_back({10, std::string(32, '#')});
    auto wallLeft = MakeMap<TypeParam>(rows);
    player = MakePlayer<TypeParam>(wallLeft, 150, 162);
    keys.Set({kLeft});
    for (int frame = 0; frame < 30; ++frame) UpdatePlayer(player);
    // Column 5 covers x 100 to 119, and the run left stops at 121.
    EXPECT_EQ(player.x, 121);
    EXPECT_EQ(player.facing, 0);
}

TYPED_TEST(Player, JumpRises91PixelsIn13FramesAndLands) {
    Keys keys;
    auto map = MakeMap<TypeParam>({{10, std::string(32, '#')}});
    auto player = MakePlayer<TypeParam>(map, 100, 162);
    keys.Set({});
    UpdatePlayer(player);  // at rest the fall speed is 1 and every frame lands again
    UpdatePlayer(player);
    ASSERT_EQ(player.y, 162);
    ASSERT_EQ(player.dy, 1);
    ASSERT_EQ(player.inAir, 0);

    keys.Set({kShift});
    // Shift is held for a single frame. The rise is 13 pixels on that frame and one less on each
    // of the next 12, so 13 + 12 + … + 1 = 91, with dy reaching 0.
    UpdatePlayer(player);
    keys.Set({});
    for (int frame = 1; frame < 13; ++frame) UpdatePlayer(player);
    EXPECT_EQ(player.y, 162 - 91);
    EXPECT_EQ(player.dy, 0);
    int frames = 0;
    while (player.inAir != 0 && frames < 100) {
        UpdatePlayer(player);
        ++frames;
    }
    EXPECT_EQ(player.y, 162);
    EXPECT_EQ(player.dy, 1);
    EXPECT_EQ(player.inAir, 0);
}

TYPED_TEST(Player, CeilingStopsTheJump) {
    Keys keys;
    // Row 8 covers y 160 to 179. The player's bottom edge is 202 + 37 = 239, just above row 12 at
    // 240.
    auto map = MakeMap<TypeParam>({{8, std::string(32, '#')}, {12, std::string(32, '#')}});
    auto player = MakePlayer<TypeParam>(map, 100, 202);  // standing on row 12, head 22 pixels below row 8
    keys.Set({kShift});
    UpdatePlayer(player);
    EXPECT_EQ(player.y, 189);
    UpdatePlayer(player);
    // The second rise of 12 would reach 177, inside row 8, so y is held at 181 and dy drops to 0.
    EXPECT_EQ(player.y, 20 * 8 + 21);
    EXPECT_EQ(player.dy, 0);
    keys.Set({});
    UpdatePlayer(player);
    // On the next frame y is still 181, and dy has become 1 as the fall begins.
    EXPECT_EQ(player.y, 181) << "then it falls";
    EXPECT_EQ(player.dy, 1);
}

TYPED_TEST(Player, ShiftOnlyJumpsFromTheGroundAndOncePerPress) {
    Keys keys;
    // The floor is row 20, at y 400. The player starts at y 100 in the air, so after five frames
    // it is still falling.
    auto map = MakeMap<TypeParam>({{20, std::string(32, '#')}});
    auto player = MakePlayer<TypeParam>(map, 100, 100);
    keys.Set({});
    for (int frame = 0; frame < 5; ++frame) UpdatePlayer(player);
    ASSERT_EQ(player.inAir, 1);
    int dy = player.dy;
    keys.Set({kShift});
    UpdatePlayer(player);
    EXPECT_EQ(player.dy, dy + 1) << "Shift while falling does nothing";

    // Shift held through the landing: no second jump until it is released.
    for (int frame = 0; frame < 100; ++frame) UpdatePlayer(player);
    // The player has landed at 400 − 38 but stays marked in the air while Shift is still held from
    // before the landing.
    EXPECT_EQ(player.y, 400 - 38);
    EXPECT_EQ(player.dy, 1);
    EXPECT_EQ(player.inAir, 1);
    keys.Set({});
    UpdatePlayer(player);
    EXPECT_EQ(player.inAir, 0);
    keys.Set({kShift});
    UpdatePlayer(player);
    // After Shift is released and pressed again, a fresh jump rises its first 13 pixels.
    EXPECT_EQ(player.y, 400 - 38 - 13);
}

TYPED_TEST(Player, FallingOutOfTheMapEndsWithError9) {
    Keys keys;
    auto map = MakeMap<TypeParam>({});
    auto player = MakePlayer<TypeParam>(map, 100, 100);
    keys.Set({});
    // The map has no floor. The 1000-frame bound only stops the loop if no error ever comes;
    // ErrorRaisedBy gives the error number the program ended with.
    EXPECT_EQ(ErrorRaisedBy([&] {
                  for (int frame = 0; frame < 1000; ++frame) UpdatePlayer(player);
              }),
              9);
    EXPECT_GE(player.y + player.dy + player.height, 24 * 20);
}

TYPED_TEST(Player, ProbesReportTheCellTheyTested) {
    auto map = MakeMap<TypeParam>({{6, SolidColumn(7)}});
    auto player = MakePlayer<TypeParam>(map, 100, 100);
    int32_t column = 0, row = 0;
    // With 20-pixel cells, x 140 falls in column 7 and x 160 in column 8.
    EXPECT_EQ(ProbeColumn(player, 140, 100, column), 1);
    EXPECT_EQ(column, 7);
    EXPECT_EQ(ProbeColumn(player, 160, 100, column), 0);
    // y 120 is the top of row 6.
    EXPECT_EQ(ProbeRow(player, 135, 120, row), 1);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(ProbeRow(player, 100, 120, row), 0);
}

// Map files.

template <class Build>
class MapFile : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's to make a new folder. The three tile pictures are 10, 11 and
        // 12.
        char folder[] = "/tmp/quendar-map-XXXXXX";
        folder_ = mkdtemp(folder);
        path_ = folder_ + "/map.map";
        tiles_.Dimension(3);
        for (int i = 0; i < 3; ++i) tiles_.At(i) = 10 + i;
        InitTileMap(map_, tiles_);
    }
    void TearDown() override {
        CloseAllChannels();
        std::remove(path_.c_str());
        rmdir(folder_.c_str());
    }
    void Write(const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // 3840 bytes are 32 × 24 = 768 records of 5 bytes each: a solid byte, then the tile as a
    // little-endian 32-bit value. The given pairs fill the first records, which are row 0 from
    // column 0 on, and all other records are zero.
    static std::vector<uint8_t> Records(const std::vector<std::pair<int8_t, int32_t>>& first) {
        std::vector<uint8_t> bytes(3840, 0);
        for (size_t k = 0; k < first.size(); ++k) {
            bytes[5 * k] = static_cast<uint8_t>(first[k].first);
            for (int i = 0; i < 4; ++i) bytes[5 * k + 1 + i] = static_cast<uint8_t>(first[k].second >> (8 * i));
        }
        return bytes;
    }
    // Closes channels 0 to 7 so a load that ended with an error leaves no file open for the next
    // load or for the removal.
    static void CloseAllChannels() {
        for (int32_t channel = 0; channel < 8; ++channel) CloseFile(channel);
    }
    std::string folder_, path_;
    RtArray<int32_t> tiles_;
    typename Build::TileMap map_;
};
TYPED_TEST_SUITE(MapFile, Builds, BuildNames);

TYPED_TEST(MapFile, RecordsGiveSolidFlagsAndTilePictures) {
    this->Write(TestFixture::Records({{0, 0}, {-1, 0}, {0, 2}, {1, -1}, {0, 3}}));
    ASSERT_EQ(LoadMap(this->map_, this->path_.c_str()), 1);
    EXPECT_EQ(TileAt(this->map_, 0, 0), 0);
    EXPECT_EQ(TileAt(this->map_, 1, 0), -1) << "solid byte 255 reads as -1: solid";
    EXPECT_EQ(this->map_.cells.At(2, 0).sprite, 11) << "tile 2 picks the second picture";
    EXPECT_EQ(this->map_.cells.At(3, 0).sprite, 11) << "tile -1 counts from the end";
    EXPECT_EQ(TileAt(this->map_, 3, 0), 1);
    EXPECT_EQ(this->map_.cells.At(4, 0).sprite, 12);
    // Tile 0 gives no picture, read back as -1.
    EXPECT_EQ(this->map_.cells.At(0, 0).sprite, -1);
    EXPECT_EQ(TileAt(this->map_, -1, 0), 0) << "a negative column counts from the right";
}

TYPED_TEST(MapFile, ZeroBytesGiveAnEmptyMap) {
    this->Write(std::vector<uint8_t>(3840, 0));
    ASSERT_EQ(LoadMap(this->map_, this->path_.c_str()), 1);
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 32; ++column) {
            ASSERT_EQ(this->map_.cells.At(column, row).solid, 0);
            ASSERT_EQ(this->map_.cells.At(column, row).sprite, -1);
        }
}

TYPED_TEST(MapFile, BadFilesEndTheProgramOrFailTheLoad) {
    // A missing file fails the load with 0. A file one byte short of 3840 ends the program with
    // error 3. Tile 4 is more than the three pictures and ends it with error 9.
    EXPECT_EQ(LoadMap(this->map_, (this->folder_ + "/missing.map").c_str()), 0);
    this->Write(std::vector<uint8_t>(3839, 0));
    EXPECT_EQ(ErrorRaisedBy([&] { LoadMap(this->map_, this->path_.c_str()); }), 3);
    // The load that ended with error 3 stopped mid-read, so its channel is closed before the file
    // is written again.
    TestFixture::CloseAllChannels();
    this->Write(TestFixture::Records({{0, 4}}));
    EXPECT_EQ(ErrorRaisedBy([&] { LoadMap(this->map_, this->path_.c_str()); }), 9);
}

}  // namespace
