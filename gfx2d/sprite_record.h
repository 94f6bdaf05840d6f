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

// A rectangle of a sprite's picture in pixels from its top-left corner; right and
// bottom lie just outside it.
struct OutlineRect {
    int16_t left, top, right, bottom;
};

// The rectangles a sprite drawn unscaled on whole pixels is drawn as: together they
// cover every texel of its picture that is not fully transparent. A fully transparent
// texel sampled at its centre changes no pixel (the alpha test drops it; both blend
// modes add nothing), so leaving it out saves the rasteriser its work. Known only for
// pictures loaded into the sprite; what is drawn or grabbed into one is not looked at.
struct SpriteOutline {
    bool known = false;
    std::vector<OutlineRect> rects;
};

// One corner of a sprite quad waiting to be drawn: position, then texture coordinate.
struct BatchVertex {
    float x, y;
    float u, v;
};
static_assert(sizeof(BatchVertex) == 16, "batched quads are read with a stride of 16 bytes");

// Sprite quads drawn one after another with the same texture and GL state, waiting to
// be drawn in one call. Every other GL call of the engine draws them first
// (FlushSprites, gfx2d/drawing.h).
struct SpriteBatch {
    uint32_t texture = 0;  // GL name the quads sample; meaningful while quads wait
    std::vector<BatchVertex> vertices;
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
