// Offscreen screens, grabs, backgrounds and saved pictures: moving pixels between the
// screen, sprites and picture files.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

// Offscreen screens: targets 0 to 31, each drawing into a sprite.

// Makes the sprite an empty picture of width x height and prepares the target for it.
void CreateOffscreen(int32_t target, int32_t sprite, int32_t width, int32_t height);
// Directs drawing into the target's sprite; -1 goes back to the screen. The frame end
// goes back to the screen by itself.
void UseOffscreen(int32_t target);
// Copies a screen area (y from the top) into the sprite; pixels in the sprite colour key
// become transparent. 1, or 0 for a bad sprite number or size.
int32_t GrabSprite(int32_t sprite, int32_t x, int32_t y, int32_t width, int32_t height);

// Backgrounds 0 to 7: pictures cut into tiles and drawn from the screen's top-left.

// Loads a picture (BMP, PNG or JPEG) as the background; 1, or 0 when it cannot be read
// (the background then stays as it was).
int32_t LoadBackground(int32_t background, const RtString& fileName);
// Loads background 0 and draws it; when that fails, the last error is 3, "no such
// file", background 0 is freed and the screen is cleared to black.
void LoadBmp(const RtString& fileName);
// Takes the current screen as background 0. While background 0 has a picture (from this
// or LoadBmp), every frame starts with it; ClearScreen discards it.
void UseScreenAsBackground();
// Draws the background over the whole screen (nothing when it is empty).
void DrawBackground(int32_t background);
// Frees the background's textures.
void FreeBackground(int32_t background);

// Saved pictures: a name ending in ".png" gives PNG, one ending in "jpg" JPEG, any
// other BMP. When writing fails the last error is 3, "no such file", and a file that
// was there before is left as it was.
void SaveScreen(const RtString& fileName);
void SaveSprite(const RtString& fileName, int32_t sprite);
