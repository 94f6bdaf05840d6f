#include "player.h"

namespace {
constexpr int32_t kRunSpeed = 4;
constexpr int32_t kJumpSpeed = -13;
constexpr int32_t kMaxFallSpeed = 20;
constexpr int32_t kCellSize = 20;
constexpr int32_t kKeyRight = 205;
constexpr int32_t kKeyLeft = 203;
constexpr int32_t kKeyJump = 42;
}  // namespace

int32_t InitPlayer(Player& player, RtArray<int32_t>& playerSprites, TileMap& map) {
    CopyArray(player.sprites, playerSprites);
    player.x = 100;
    player.y = 100;
    player.height = 37;
    player.width = 11;
    player.dx = 0;
    player.dy = 0;
    player.inAir = 0;
    player.facing = 1;
    CopyArray(player.cells, map.cells);
    CopyArray(player.tiles, map.tiles);
    return 0;
}

int32_t UpdatePlayer(Player& player) {
    player.dx = 0;
    if (KeyState(kKeyRight) != 0) {
        player.dx = kRunSpeed;
        player.facing = 1;
    } else if (KeyState(kKeyLeft) != 0) {
        player.dx = -kRunSpeed;
        player.facing = 0;
    }
    if (KeyState(kKeyJump) != 0 && player.inAir == 0) {
        player.dy = kJumpSpeed;
        player.inAir = 1;
    }

    if (player.dx != 0) {
        int32_t column = player.dx > 0 ? (player.x + player.dx + player.width) / kCellSize
                                       : (player.x + player.dx) / kCellSize;
        int32_t hit = 0;
        int32_t start = player.y - IntRemainder(player.y, kCellSize);
        for (int32_t t = start; t <= player.y + player.height; t += kCellSize) {
            if (player.cells.At(column, t / kCellSize).solid != 0) {
                hit = 1;
                break;
            }
        }
        if (hit == 0) {
            player.x = player.x + player.dx;
        } else if (player.dx > 0) {
            player.x = kCellSize * column - player.width - 1;
        } else {
            player.x = kCellSize * column + 21;
        }
    }

    int32_t row = player.dy >= 0 ? (player.y + player.dy + player.height) / kCellSize
                                 : (player.y + player.dy) / kCellSize;
    int32_t hit = 0;
    int32_t start = player.x - IntRemainder(player.x, kCellSize);
    for (int32_t s = start; s <= player.x + player.width; s += kCellSize) {
        if (player.cells.At(s / kCellSize, row).solid != 0) {
            hit = 1;
            break;
        }
    }
    if (player.dy >= 0) {
        if (hit != 0) {
            player.dy = 1;
            player.y = kCellSize * row - player.height - 1;
            if (KeyState(kKeyJump) == 0) player.inAir = 0;
        } else {
            player.y = player.y + player.dy;
            player.dy = player.dy + 1;
            if (player.dy > kMaxFallSpeed) player.dy = kMaxFallSpeed;
            player.inAir = 1;
        }
    } else {
        if (hit != 0) {
            player.dy = 0;
            player.y = kCellSize * row + 21;
        } else {
            player.y = player.y + player.dy;
            player.dy = player.dy + 1;
        }
    }
    return 0;
}

int32_t DrawPlayer(Player& player) {
    if (player.facing == 0) {
        DrawSprite(player.sprites.At(0), player.x - 17, player.y - 2);
    } else {
        DrawSprite(player.sprites.At(1), player.x - 4, player.y - 2);
    }
    return 0;
}

int32_t ProbeColumn(Player& player, int32_t px, int32_t py, int32_t& column) {
    column = px / kCellSize;
    int32_t start = py - IntRemainder(py, kCellSize);
    for (int32_t t = start; t <= py + player.height; t += kCellSize) {
        if (player.cells.At(column, t / kCellSize).solid != 0) return 1;
    }
    return 0;
}

int32_t ProbeRow(Player& player, int32_t px, int32_t py, int32_t& row) {
    row = py / kCellSize;
    int32_t start = px - IntRemainder(px, kCellSize);
    for (int32_t s = start; s <= px + player.width; s += kCellSize) {
        if (player.cells.At(s / kCellSize, row).solid != 0) return 1;
    }
    return 0;
}
