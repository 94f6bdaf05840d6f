// HopTrail_1: a one-screen jump-and-run. Arrow keys run, left Shift jumps,
// Escape ends the game.
#include "player.h"
#include "quendar.h"
#include "tile_map.h"

// These fill the engine's project settings: a 640 x 480 window, not full screen, at 60 frames a
// second.
void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.frameRate = 60;
    projectSettings.fullScreen = 0;
    projectSettings.debugMode = 0;
    projectSettings.mouseExclusive = 0;
    projectSettings.displayOption = 0;
    projectSettings.programName = "HopTrail_1";
}

// Loads every picture, builds the map and the player, then runs the frame loop; the loop has no
// exit of its own.
void GameMain() {
    RtArray<int32_t> tileSprites;
    RtArray<int32_t> playerSprites;
    int32_t backgroundSprite = 0;
    TileMap map;
    Player player;
    int32_t loadResult = 0;

    tileSprites.Dimension(3);
    playerSprites.Dimension(2);
    // The transparent colour is set before any of the sprites below is loaded.
    SetTransparency(0xFF00FF);
    const char* tileFiles[] = {"Media/t1.bmp", "Media/t2.bmp", "Media/t3.bmp"};
    // Sprite i holds tile picture i + 1, because LoadMap turns tile number n into tiles.At(n - 1).
    for (int32_t i = 0; i <= 2; ++i) {
        tileSprites.At(i) = GenSprite();
        LoadSprite(tileFiles[i], tileSprites.At(i));
    }
    playerSprites.At(0) = GenSprite();
    LoadSprite("Media/left.bmp", playerSprites.At(0));
    playerSprites.At(1) = GenSprite();
    LoadSprite("Media/right.bmp", playerSprites.At(1));
    backgroundSprite = GenSprite();
    LoadSprite("Media/bg.bmp", backgroundSprite);

    // InitTileMap copies the tile sprite list, so it must follow the tile loads and precede
    // LoadMap, which looks pictures up in that copy.
    InitTileMap(map, tileSprites);
    loadResult = LoadMap(map, "Media/maps/map01.map");
    // Without its map there is no game: say so, and end as a failure.
    if (loadResult == 0) RaiseRuntimeError(kErrorNoSuchFile, "the map Media/maps/map01.map is missing or cannot be opened");
    // InitPlayer copies the loaded grid, so it must come after LoadMap.
    InitPlayer(player, playerSprites, map);
    for (;;) {
        // Each frame moves the player first, then draws back to front (background, map, player)
        // and presents the screen.
        UpdatePlayer(player);
        DrawSprite(backgroundSprite, 0, 0);
        DrawMap(map);
        DrawPlayer(player);
        ShowScreen();
    }
}
