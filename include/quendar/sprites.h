// Sprites: numbered pictures (0 to 65503) loaded from BMP, PNG or JPEG files or made
// from pixel arrays. Numbers 65504 to 65535 hold the bitmap fonts.
#pragma once

#include <cstdint>

#include "quendar/rt_array.h"
#include "quendar/rt_string.h"

// The largest picture a file may hold: at most 16384 pixels on a side and 16,777,216
// pixels (4096 x 4096) in all. A file that claims more fails to load, before anything
// of that size is allocated.
constexpr int32_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{4096} * 4096;

// Pixels of this colour (red + green * 256 + blue * 65536) in pictures loaded from now
// on become fully transparent; -1 keys out nothing.
void SetTransparency(int32_t colour);
// Loads a picture into the sprite (a file missing on disk is taken from the packed
// media); on failure the sprite is free and the last error is 3, "no such file".
void LoadSprite(const RtString& fileName, int32_t sprite);
// As LoadSprite, with the picture's blue channel turned into a normal map for bump
// mapping.
void LoadBumpTexture(const RtString& fileName, int32_t sprite);
// The lowest free sprite number, or -1 when all are used.
int32_t GenSprite();
// The picture's size; 0, 0 for a free sprite.
void GetSpriteSize(int32_t sprite, int32_t& width, int32_t& height);
// The OpenGL texture name the sprite draws with; 0 for a free sprite.
int32_t GetSpriteTexture(int32_t sprite);
// Makes a sprite from width x height values red + green * 256 + blue * 65536 +
// alpha * 16777216, rows from the top; 1, or 0 when the array's size does not match.
int32_t Mem2Sprite(RtArray<int32_t>& pixels, int32_t sprite, int32_t width, int32_t height);
// Frees the sprite and its textures.
void FreeSprite(int32_t sprite);
