// Offscreen targets and screen grabs: drawing redirected into a sprite, and screen
// areas copied into sprites.
//
// A target is backed by a framebuffer object with the sprite's texture as its colour
// buffer when the driver offers them. Without them it is emulated on the back buffer:
// the screen area beneath is saved in sprite 65503, the target's content is drawn
// there, drawing goes on on top of it, and leaving grabs the area back into the
// target's sprite and restores the screen from sprite 65503.
#pragma once

#include <cstdint>

#include "gfx2d/opengl_ruduviro.h"

// Makes the sprite an empty (transparent) picture of width x height and prepares target
// n (0..31) for it. Other target numbers, bad sprite numbers and sizes outside
// 1..16384 are ignored.
void CreateOffscreen(OpenGLRuduviro& context, int32_t target, int32_t sprite, int32_t width, int32_t height);
// Leaves the target in use, then directs drawing into target n; n < 0 stays on the
// screen. A number above 31, a target never created and a target whose sprite has been
// freed are ignored.
void UseOffscreen(OpenGLRuduviro& context, int32_t target);
// The frame end: returns to the screen when a target is in use.
void LeaveOffscreen(OpenGLRuduviro& context);
// Deletes every target's framebuffer and forgets the targets (the screen is closing).
void ReleaseOffscreenTargets(OpenGLRuduviro& context);

// How a grab treats pixels of the sprite colour key when the framebuffer has no alpha.
enum class GrabKeying {
    kKeyOut,   // pixels in the key colour become transparent
    kKeepAll,  // every pixel stays as read
};
// Copies the screen area (x, y from the top-left, width x height) into the sprite;
// 1, or 0 (nothing changed) for a bad sprite number or a size outside 1..16384 or
// beyond the driver's largest texture.
int32_t GrabSprite(OpenGLRuduviro& context, int32_t sprite, int32_t x, int32_t y, int32_t width, int32_t height,
                   GrabKeying keying);
