// The pieces of 2D drawing that other graphics code shares: the one routine that binds
// a sprite's texture, and the layout of animation frames.
#pragma once

#include <cstdint>

#include "gfx2d/image_loader.h"
#include "gfx2d/opengl_ruduviro.h"

// Binds the sprite's drawing texture (its mipmapped copy when useMip) on texture unit 0
// and enables texturing, or disables texturing for a number below 0. With
// multitexture, unit 1 gets second's texture when both numbers are sprites, else
// texturing off. Leaves unit 0 active and remembers number as the bound sprite.
// Also unbinds the sampler object the unscaled sprite commands sample through, so that
// what is drawn next samples with its textures' own filters.
void BindSprite(OpenGLRuduviro& context, int32_t number, int32_t second, bool useMip);

// Draws the sprite quads waiting in the batch. DrawSprite and DrawAnim gather
// consecutive quads that share texture and GL state and hand them to GL in one call;
// every other piece of code that calls GL (state changes, drawing, reading pixels,
// textures, the buffer swap) calls this first, so the quads are drawn in order and
// under the state they were drawn with.
void FlushSprites(OpenGLRuduviro& context);

// For code above the 2D layer (the 3D scene, movies) that is about to set GL state as
// it likes: flushes, and stops sprites being drawn as outlines until the next viewport
// reset puts the 2D state back.
void HandOverGLState(OpenGLRuduviro& context);

// Sets the sprite's outline from the picture it was just made from, or forgets it
// (image null) when the sprite's texture is made or drawn into otherwise.
void SetSpriteOutline(OpenGLRuduviro& context, int32_t number, const DecodedImage* image);

// Texturing off on both units, for drawing without a texture; nothing is put back.
void UnbindSprite(OpenGLRuduviro& context);

// A texture was just made with wrap repeat and the given filter (magnification): what
// the sprite commands know of its parameters starts from that.
void NoteNewTexture(uint32_t texture, bool nearest);

// Where a frame lies in its sprite's picture, in frames from the top-left.
struct FrameCell {
    int32_t column;
    int32_t row;
};
// framesPerRow is the picture width / frame width; a frame wider than the picture
// counts along one row.
inline FrameCell FrameCellOf(const SpriteRecord& sprite, int32_t frame) {
    int32_t framesPerRow = sprite.frameWidth > 0 ? sprite.width / sprite.frameWidth : 0;
    if (framesPerRow == 0) return {frame, 0};
    return {frame % framesPerRow, frame / framesPerRow};
}

// A coordinate of the language as a whole pixel: truncated toward zero, clamped to the
// 32-bit range.
inline int32_t ToPixel(double value) {
    if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}
