// The A* path planner on a grid you edit: the left button builds walls, the right
// button clears them, and the cheapest path from the top-left cell to the goal is found
// again every frame. G puts the goal under the mouse; Space scatters random walls.
// Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "A* path planner";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

constexpr int32_t kColumns = 32, kRows = 23, kCell = 20;

void Scatter(RtArray<double>& grid) {
    for (int32_t x = 0; x < kColumns; ++x)
        for (int32_t y = 0; y < kRows; ++y) grid.At(x, y) = Random(3) == 0 ? 0 : 1;  // 0: a wall, 1: the cost of a cell
    grid.At(0, 0) = 1;
}

void GameMain() {
    RtArray<double> grid, path;
    grid.Dimension(kColumns, kRows);
    Scatter(grid);
    int32_t goalX = kColumns - 1, goalY = kRows - 1;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        int32_t mouseX, mouseY, left, right;
        MouseState(mouseX, mouseY, left, right);
        int32_t cellX = mouseX / kCell, cellY = mouseY / kCell;
        bool onGrid = cellX >= 0 && cellX < kColumns && cellY >= 0 && cellY < kRows;
        if (onGrid && left) grid.At(cellX, cellY) = 0;
        if (onGrid && right) grid.At(cellX, cellY) = 1;
        RtString key = UpperCase(InKey());
        if (key == "G" && onGrid) goalX = cellX, goalY = cellY;
        if (key == " ") Scatter(grid);
        grid.At(goalX, goalY) = 1;
        int32_t steps = FindPath(grid, path, 0.5, 0, 0, goalX, goalY);

        ClearScreen(0x202020);
        for (int32_t x = 0; x < kColumns; ++x)
            for (int32_t y = 0; y < kRows; ++y)
                DrawRect(x * kCell, y * kCell, kCell - 1, kCell - 1, grid.At(x, y) > 0 ? 0x404040 : 0x80B0C0);
        for (int32_t i = 0; i < steps; ++i) DrawRect(path.At(i, 0) * kCell + 5, path.At(i, 1) * kCell + 5, 9, 9, 0x40FF40);
        DrawRect(2, 2, kCell - 5, kCell - 5, 0xFF8040);
        DrawRect(goalX * kCell + 2, goalY * kCell + 2, kCell - 5, kCell - 5, 0x4040FF);
        Print(steps > 0 ? "Path of " + NumberToText(steps) + " cells" : RtString("No way through"), 8, 464);
        Print("Left: wall  Right: clear  G: goal  Space: scatter", 232, 464);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
