// The screen: display mode, frame rate, viewport, clearing.
#pragma once

#include <cstdint>

// Changes size (each value only when not 0), colour depth and full screen; returns 1,
// or 0 when full screen was asked for and no such mode exists (the window stays).
int32_t SetScreen(int32_t width, int32_t height, int32_t colourBits, int32_t fullScreen);
// Frames per second for the frame pacing; 0 or less lets frames run 2 ms apart.
void LimitFps(double framesPerSecond);
// Sets the 2D drawing area (y from the top); width or height 0 or less: the whole screen.
void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// Clears the screen to a colour (red + green * 256 + blue * 65536).
void ClearScreen(int32_t colour);
// Leaves full screen and hides the window.
void HideScreen();
// Size of the screen in pixels.
int32_t ScreenWidth();
int32_t ScreenHeight();
