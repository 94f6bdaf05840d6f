// Fonts and text: the built-in font, and a font twice its size that the program makes
// itself: it prints the 96 printable characters into an offscreen picture, stretches
// that to double size, saves it as media/big.png and loads it as font 1. Typed keys
// appear in both fonts; Backspace clears. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Text: fonts";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

// A font picture holds 16 x 8 cells, character n in column n % 16 and row n / 16.
void MakeBigFont(int32_t font) {
    const int32_t small = GenSprite();
    CreateOffscreen(0, small, 128, 64);
    UseOffscreen(0);
    for (int32_t code = 32; code < 127; ++code) Print(CharacterString(code), code % 16 * 8, code / 16 * 8);
    const int32_t big = GenSprite();
    CreateOffscreen(1, big, 256, 128);
    UseOffscreen(1);
    StretchSprite(small, 0, 0, 256, 128);
    UseOffscreen(-1);
    SaveSprite("media/big.png", big);
    SetTransparency(0);  // black around the letters is see-through
    LoadFont("media/big.png", font);
    SetFont(0);
}

void GameMain() {
    const int32_t bigFont = 1;
    MakeBigFont(bigFont);
    RtString typed = "Type here";
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        RtString key = InKey();
        if (key == "\b") typed = "";
        else if (key.length > 0 && CharacterCode(key) >= 32) typed += key;

        ClearScreen(0x402818);
        int32_t width, height;
        for (int32_t font = 0; font <= bigFont; ++font) {
            SetFont(font);
            GetFontSize(width, height);
            double top = 40 + 160 * font;
            Print("Font " + NumberToText(font) + ": cells of " + NumberToText(width) + " x " + NumberToText(height), 16, top);
            Print(typed, 16, top + 2 * height);
            Print("ABC abc 0123 !?", 16 + 4 * SinDeg(frame * 5) * font, top + 4 * height);
        }
        SetFont(0);
        Print("Keys: type   Backspace: clear", 16, 460);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
