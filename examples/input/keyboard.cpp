// The keyboard: a keyboard drawn on the screen lights every key while it is held
// (KeyState, by the named key numbers), and typed characters (InKey) run along the
// bottom line. The arrow keys move a square. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Input: keyboard";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

struct KeyCap {
    int32_t code;
    const char* label;
    int32_t column, row, width;
};

const KeyCap kKeys[] = {
    {KEY_ESCAPE, "Esc", 0, 0, 2},  {KEY_1, "1", 2, 0, 2},     {KEY_2, "2", 4, 0, 2},       {KEY_3, "3", 6, 0, 2},
    {KEY_Q, "Q", 3, 1, 2},         {KEY_W, "W", 5, 1, 2},     {KEY_E, "E", 7, 1, 2},       {KEY_R, "R", 9, 1, 2},
    {KEY_A, "A", 4, 2, 2},         {KEY_S, "S", 6, 2, 2},     {KEY_D, "D", 8, 2, 2},       {KEY_F, "F", 10, 2, 2},
    {KEY_LEFT_SHIFT, "Shift", 0, 3, 5}, {KEY_Z, "Z", 5, 3, 2}, {KEY_X, "X", 7, 3, 2},      {KEY_C, "C", 9, 3, 2},
    {KEY_LEFT_CONTROL, "Ctrl", 0, 4, 4}, {KEY_SPACE, "Space", 6, 4, 12}, {KEY_ENTER, "Enter", 20, 2, 5},
    {KEY_UP, "Up", 30, 3, 3},      {KEY_LEFT, "Lt", 27, 4, 3}, {KEY_DOWN, "Dn", 30, 4, 3}, {KEY_RIGHT, "Rt", 33, 4, 3},
};

void GameMain() {
    SetEscapeEndsProgram(1);
    RtString typed;
    double x = 320, y = 360;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        x += 3 * (KeyState(KEY_RIGHT) - KeyState(KEY_LEFT));
        y += 3 * (KeyState(KEY_DOWN) - KeyState(KEY_UP));
        typed += InKey();
        if (typed.length > 70) typed = SubString(typed, typed.length - 70, 70);

        ClearScreen(0x202020);
        for (const KeyCap& key : kKeys) {
            double left = 20 + key.column * 16, top = 40 + key.row * 36;
            DrawRect(left, top, key.width * 16 - 4, 32, KeyState(key.code) ? 0x30D0FF : 0x606060);
            Print(key.label, left + 4, top + 12);
        }
        DrawRect(x - 10, y - 10, 20, 20, 0x40FF40);
        Print("Typed: " + typed, 8, 440);
        Print("Hold keys to light them; the arrows move the square", 8, 8);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
