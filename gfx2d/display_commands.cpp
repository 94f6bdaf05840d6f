/*
 * Forwards the screen commands to the global display object; while there is none, each command
 * does nothing and each query returns 0. ClearScreen also releases background 0 before clearing
 * with the colour.
 */
#include "gfx2d/background.h"
#include "gfx2d/opengl_ruduviro.h"
#include "quendar/display.h"

int32_t SetScreen(int32_t width, int32_t height, int32_t colourBits, int32_t fullScreen) {
    // Without a display this returns 0, the same value the display's SetScreen may give back.
    return display != nullptr ? display->SetScreen(width, height, colourBits, fullScreen) : 0;
}
void LimitFps(double framesPerSecond) {
    if (display != nullptr) display->LimitFps(framesPerSecond);
}
void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (display != nullptr) display->SetViewport(x, y, width, height);
}
void ClearScreen(int32_t colour) {
    if (display == nullptr) return;
    FreeBackground(*display, 0);
    display->ClearWithColour(colour);
}
void HideScreen() {
    if (display != nullptr) display->HideScreen();
}
// Both sizes read 0 when no display exists.
int32_t ScreenWidth() { return display != nullptr ? display->screenWidth : 0; }
int32_t ScreenHeight() { return display != nullptr ? display->screenHeight : 0; }
