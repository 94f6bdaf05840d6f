// The records of the sprite store and of the polygon being built, kept in the display
// object (gfx2d/opengl_ruduviro.h).
#pragma once

#include <cstdint>
#include <vector>

// Sprite numbers 0..65503 belong to programs; 65504..65535 hold the 32 bitmap fonts.
constexpr int32_t kSpriteCount = 65536;
constexpr int32_t kFirstFontSprite = 65504;

inline bool IsSpriteNumber(int32_t number) { return number >= 0 && number < kSpriteCount; }

struct SpriteRecord {
    uint32_t texture = 0;     // GL name of the drawing texture; 0 when none
    uint32_t mipTexture = 0;  // GL name of the mipmapped copy; 0 when none
    float uMax = 1.0f;        // image width / texture width
    float vMax = 1.0f;        // image height / texture height
    int16_t textureWidth = -1;  // a power of two, at least 16; -1 when free
    int16_t textureHeight = -1;
    int16_t width = 0;  // image size; width 0 means the slot is free
    int16_t height = 0;
    int16_t frameWidth = 0;  // size of one animation frame; 0 when the sprite has none
    int16_t frameHeight = 0;
};

struct PolyVertex {
    float x, y;
    float u, v;
    uint8_t red, green, blue, alpha;
};
static_assert(sizeof(PolyVertex) == 20, "the vertex arrays are read with a stride of 20 bytes");

// The polygon between StartPoly and EndPoly. Its storage is reused and only grows.
struct PolygonBuffer {
    std::vector<PolyVertex> vertices;
    int32_t mode = 0;
    bool textured = false;  // a sprite was bound by StartPoly
    float inverseTextureWidth = 0;
    float inverseTextureHeight = 0;
    int32_t imageHeight = 0;
    bool hasColour = false;     // some vertex is not white
    bool stripPending = false;  // the next vertex starts a new strip
};
