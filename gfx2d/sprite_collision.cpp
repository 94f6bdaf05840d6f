// Pixel-exact collision of two sprites (or frames): their boxes are intersected, then
// every pixel of the intersection is tested in both sprites' alpha masks. The masks
// are read back from the drawing textures once per sprite and kept until the sprite
// is freed. The pixels are visited in four interleaved passes (even rows' even
// columns first), so a large overlap finds a hit on a coarse grid early.
#include <GL/gl.h>

#include <algorithm>

#include "gfx2d/drawing.h"
#include "gfx2d/sprite_store.h"
#include "quendar/drawing.h"

namespace {

// One sprite placed for the test: its box on screen and the mask that covers it.
struct PlacedSprite {
    int64_t left, top, right, bottom;  // inclusive screen pixels
    int64_t originX, originY;          // where the whole picture's top-left lies
    int32_t height, textureWidth, textureHeight;
    const uint8_t* mask;
};

const uint8_t* AlphaMask(OpenGLRuduviro& context, int32_t number) {
    std::unique_ptr<uint8_t[]>& mask = context.spriteMasks[number];
    if (mask) return mask.get();
    const SpriteRecord& sprite = context.sprites[number];
    const size_t size = std::max<size_t>(64, static_cast<size_t>(sprite.textureWidth) * sprite.textureHeight);
    mask = std::make_unique<uint8_t[]>(size);
    // The sprite may be an offscreen target that waiting quads draw into.
    FlushSprites(context);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, sprite.texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, mask.get());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return mask.get();
}

bool Place(OpenGLRuduviro& context, int32_t number, int32_t frame, int32_t x, int32_t y, PlacedSprite& placed) {
    if (!IsSpriteNumber(number)) return false;
    const SpriteRecord& sprite = context.sprites[number];
    if (sprite.width <= 0 || sprite.texture == 0) return false;
    int32_t boxWidth = sprite.width, boxHeight = sprite.height, offsetX = 0, offsetY = 0;
    if (sprite.frameWidth > 0 && sprite.frameHeight > 0) {
        const int32_t framesPerRow = std::max(1, sprite.width / sprite.frameWidth);
        boxWidth = sprite.frameWidth;
        boxHeight = sprite.frameHeight;
        offsetX = frame % framesPerRow * sprite.frameWidth;
        offsetY = frame / framesPerRow * sprite.frameHeight;
    }
    placed.left = x;
    placed.top = y;
    placed.right = static_cast<int64_t>(x) + boxWidth - 1;
    placed.bottom = static_cast<int64_t>(y) + boxHeight - 1;
    placed.originX = static_cast<int64_t>(x) - offsetX;
    placed.originY = static_cast<int64_t>(y) - offsetY;
    placed.height = sprite.height;
    placed.textureWidth = sprite.textureWidth;
    placed.textureHeight = sprite.textureHeight;
    placed.mask = AlphaMask(context, number);
    return true;
}

// Texels outside the texture (a frame number beyond the picture) count as transparent.
bool Opaque(const PlacedSprite& sprite, int64_t px, int64_t py) {
    const int64_t column = px - sprite.originX;
    const int64_t row = sprite.height - 1 - (py - sprite.originY);
    if (column < 0 || row < 0 || column >= sprite.textureWidth || row >= sprite.textureHeight) return false;
    return sprite.mask[row * sprite.textureWidth + column] != 0;
}

}  // namespace

int32_t SpriteCollision(int32_t sprite1, int32_t frame1, double x1, double y1, int32_t sprite2, int32_t frame2,
                        double x2, double y2) {
    if (display == nullptr) return 0;
    PlacedSprite first, second;
    if (!Place(*display, sprite1, frame1, ToPixel(x1), ToPixel(y1), first) ||
        !Place(*display, sprite2, frame2, ToPixel(x2), ToPixel(y2), second))
        return 0;
    const int64_t left = std::max(first.left, second.left), right = std::min(first.right, second.right);
    const int64_t top = std::max(first.top, second.top), bottom = std::min(first.bottom, second.bottom);
    if (left > right || top > bottom) return 0;
    static constexpr int32_t kPasses[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // column, row parity
    for (const auto& pass : kPasses) {
        for (int64_t py = top + pass[1]; py <= bottom; py += 2) {
            for (int64_t px = left + pass[0]; px <= right; px += 2) {
                if (Opaque(first, px, py) && Opaque(second, px, py))
                    return 1;
            }
        }
    }
    return 0;
}
