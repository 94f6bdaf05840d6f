/*
 * Connects the shared runner rules to the engine. InitPlayer places the box at the start point and
 * copies the sprite list, the map's grid and the tile list into the player. UpdatePlayer reads
 * three keys each frame and hands them, with a solid-cell test over the player's grid copy, to
 * runner::Step. DrawPlayer picks the picture by facing, and the probe functions run the same
 * column and row tests for one given position.
 */
#include "player.h"

#include "runner_rules.h"

namespace {
constexpr int32_t kKeyRight = KEY_RIGHT;
constexpr int32_t kKeyLeft = KEY_LEFT;
constexpr int32_t kKeyJump = KEY_LEFT_SHIFT;

// The player's copy of the grid, through the element check: a cell outside it ends the
// program with error 9.
auto SolidCell(Player& player) {
    // The lambda captures the player by reference, so every test reads the player's current grid
    // copy; any non-zero solid value counts as solid.
    return [&player](int32_t column, int32_t row) { return player.cells.At(column, row).solid != 0; };
}
}  // namespace

int32_t InitPlayer(Player& player, RtArray<int32_t>& playerSprites, TileMap& map) {
    CopyArray(player.sprites, playerSprites);
    player.x = runner::kStartX;
    player.y = runner::kStartY;
    player.height = runner::kHeight;
    player.width = runner::kWidth;
    player.dx = 0;
    player.dy = 0;
    player.inAir = 0;
    player.facing = 1;
    CopyArray(player.cells, map.cells);
    CopyArray(player.tiles, map.tiles);
    return 0;
}

// The frame's rules live in runner_rules.h, shared with the map compiler's check.
int32_t UpdatePlayer(Player& player) {
    runner::Keys keys;
    keys.right = KeyState(kKeyRight) != 0;
    keys.left = KeyState(kKeyLeft) != 0;
    keys.jump = KeyState(kKeyJump) != 0;
    runner::Step(player, keys, SolidCell(player));
    return 0;
}

int32_t DrawPlayer(Player& player) {
    if (player.facing == 0) {
        // The two pictures sit at different horizontal offsets from the box's x: 17 pixels left
        // when facing left, 4 when facing right, both 2 pixels up.
        DrawSprite(player.sprites.At(0), player.x - 17, player.y - 2);
    } else {
        DrawSprite(player.sprites.At(1), player.x - 4, player.y - 2);
    }
    return 0;
}

int32_t ProbeColumn(Player& player, int32_t px, int32_t py, int32_t& column) {
    // The column comes from truncating division by the cell size, so px 45 gives column 2; the
    // result is 1 when any cell of that column covered by a box with its top at py is solid.
    column = px / runner::kCellSize;
    return runner::ColumnHits(SolidCell(player), column, py, player.height) ? 1 : 0;
}

int32_t ProbeRow(Player& player, int32_t px, int32_t py, int32_t& row) {
    // The row is py / 20, so py 59 gives row 2; the result is 1 when any cell of that row covered
    // by a box with its left edge at px is solid.
    row = py / runner::kCellSize;
    return runner::RowHits(SolidCell(player), row, px, player.width) ? 1 : 0;
}
