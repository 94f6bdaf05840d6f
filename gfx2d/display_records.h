// The records that text, offscreen targets and backgrounds keep in the display object
// (gfx2d/opengl_ruduviro.h).
#pragma once

#include <cstdint>

// One corner of a printed character: position, then texture coordinate.
struct TextVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(TextVertex) == 20, "text vertices are read with a stride of 20 bytes");

// Fonts 0..31 live in the last 32 sprite slots.
constexpr int32_t kFontCount = 32;

// An offscreen target: a sprite that drawing goes into. With a framebuffer object
// width and height are its texture size; 0 means the target is emulated on the back
// buffer.
struct OffscreenTarget {
    uint32_t framebuffer = 0;  // GL name, 0 when none
    uint32_t depthBuffer = 0;  // GL name of the depth renderbuffer
    int32_t previousFramebuffer = 0;  // binding saved while the target is in use
    int32_t width = 0;
    int32_t height = 0;
    int32_t sprite = -1;  // the sprite that receives the drawing; -1 before CreateOffscreen
};
constexpr int32_t kOffscreenTargetCount = 32;
// The program sprite that holds the screen beneath an emulated target while it is in use.
constexpr int32_t kSavedScreenSprite = 65503;

// A picture cut into square tiles of up to 8 x 8, drawn behind a frame. Arrays are
// indexed by column * 8 + row.
constexpr int32_t kBackgroundCount = 8;
constexpr int32_t kBackgroundTilesPerSide = 8;
constexpr int32_t kBackgroundTileCount = kBackgroundTilesPerSide * kBackgroundTilesPerSide;
struct BackgroundImage {
    int32_t tileTexture[kBackgroundTileCount] = {};  // GL names, 0 when none
    int32_t tileTextureWidth[kBackgroundTileCount] = {};
    int32_t tileTextureHeight[kBackgroundTileCount] = {};
    int32_t usedWidth[kBackgroundTileCount] = {};
    int32_t usedHeight[kBackgroundTileCount] = {};
    int32_t columns = 0;
    int32_t rows = 0;
};
