/*
 * Holds the level grid. InitTileMap sizes it to 32 x 24 cells and copies the tile sprite list,
 * LoadMap fills each cell's solid value and picture from a file, and DrawMap draws each cell that
 * has a picture. InitTileMap must run before LoadMap.
 */
#include "tile_map.h"

int32_t InitTileMap(TileMap& map, RtArray<int32_t>& tileSprites) {
    map.cells.Dimension(32, 24);
    CopyArray(map.tiles, tileSprites);
    return 1;
}

// Records are read row by row, each a signed solid byte and a 32-bit tile number
// (0 none, n the n-th tile picture).
int32_t LoadMap(TileMap& map, const RtString& fileName) {
    // A missing file, no free channel or a failed open returns 0 before any cell is read.
    if (FileExists(fileName) == 0) return 0;
    int32_t channel = GenFile();
    if (channel < 0) return 0;
    if (OpenFile(channel, fileName, 1) == 0) return 0;
    for (int32_t row = 0; row <= 23; ++row) {
        for (int32_t column = 0; column <= 31; ++column) {
            int32_t tileNumber = 0;
            ReadByte(channel, map.cells.At(column, row).solid);
            ReadLong(channel, tileNumber);
            // Tile 0 leaves the sprite at -1, which DrawMap skips; tile 2 takes tiles.At(1).
            if (tileNumber != 0) map.cells.At(column, row).sprite = map.tiles.At(tileNumber - 1);
        }
    }
    return 1;
}

int32_t DrawMap(TileMap& map) {
    for (int32_t column = 0; column <= 31; ++column) {
        for (int32_t row = 0; row <= 23; ++row) {
            int32_t sprite = map.cells.At(column, row).sprite;
            // Cells are 20 pixels square, so cell (3, 5) draws at (60, 100).
            if (sprite != -1) DrawSprite(sprite, 20 * column, 20 * row);
        }
    }
    return 0;
}

int32_t TileAt(TileMap& map, int32_t column, int32_t row) { return map.cells.At(column, row).solid; }
