// Bitmap fonts and text: 32 fonts (0 to 31), each a picture of 16 x 8 equal character
// cells (16 x 16 when the picture is higher than wide). Font 0 starts as the built-in
// font of 8 x 8 cells, or "smalfont.png" / "smalfont.bmp" when the program has one.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

// Loads a font picture into the font and selects it; when it cannot be loaded the font
// gets the built-in glyphs and the last error is 3, "no such file". An empty name
// frees the font and keeps the selection.
void LoadFont(const RtString& fileName, int32_t font);
// Selects the font that Print uses (clamped to 0..31).
void SetFont(int32_t font);
// The lowest unused font number from 0 to 30, or -1 when all are used.
int32_t GenFont();
// The cell size of the selected font.
void GetFontSize(int32_t& width, int32_t& height);
// Draws the text in the selected font, the first cell's top-left at (x, y) rounded up.
void Print(const RtString& text, double x, double y);
