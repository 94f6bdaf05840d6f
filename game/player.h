// The runner: a 12 x 38 box that runs, jumps, falls and stops against solid cells.
#pragma once

#include "quendar.h"
#include "tile_map.h"

struct Player {
    int32_t x = 0;
    int32_t y = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t facing = 0;  // 1 right, 0 left
    int32_t inAir = 0;
    RtArray<int32_t> sprites;   // 0 facing left, 1 facing right
    RtArray<TileCell> cells;    // the player's own copy of the grid
    RtArray<int32_t> tiles;
};

int32_t InitPlayer(Player& player, RtArray<int32_t>& playerSprites, TileMap& map);
int32_t UpdatePlayer(Player& player);
int32_t DrawPlayer(Player& player);
int32_t ProbeColumn(Player& player, int32_t px, int32_t py, int32_t& column);
int32_t ProbeRow(Player& player, int32_t px, int32_t py, int32_t& row);
