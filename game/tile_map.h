// The level: 32 x 24 cells of 20 x 20 pixels, read from a file of 5-byte records.
#pragma once

#include "quendar.h"

struct TileCell {
    int32_t solid = 0;    // 0 passable, any other value solid
    int32_t sprite = -1;  // sprite number of the tile picture; -1 none
};

struct TileMap {
    RtArray<TileCell> cells;  // cells(column, row)
    RtArray<int32_t> tiles;   // the tile sprite list
};

int32_t InitTileMap(TileMap& map, RtArray<int32_t>& tileSprites);
int32_t LoadMap(TileMap& map, const RtString& fileName);
int32_t DrawMap(TileMap& map);
int32_t TileAt(TileMap& map, int32_t column, int32_t row);
