// The sprite store: numbered sprites made from decoded pictures, each one texture of
// power-of-two size (at least 16) for drawing plus, for program sprites, a mipmapped
// square copy. Texture row 0 holds the picture's bottom row; the padding is
// transparent and lies at the right and above the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx2d/image_loader.h"
#include "gfx2d/opengl_ruduviro.h"

// The smallest power of two that is at least 16 and at least size.
int32_t TextureSizeFor(int32_t size);

// Deletes the sprite's textures and alpha mask and marks the slot free.
void FreeSprite(OpenGLRuduviro& context, int32_t number);
// Frees every slot (the screen is closing).
void ReleaseAllSprites(OpenGLRuduviro& context);
// Frees the slot, then makes the sprite from the image; 1, or 0 (slot free) for an
// empty image or a failed upload. Font slots get nearest filtering and no mipmaps.
int32_t SetSpriteFromImage(OpenGLRuduviro& context, int32_t number, const DecodedImage& image, bool makeNormalMap);

// Uploads the w x h window at (x, y) of the image (w or h 0: to the image's edge) as a
// new texture in texture, and a mipmapped copy in mipTexture unless that is null; old
// names in them are deleted first. 1, or 0 when the window is empty.
int32_t UploadTexture(const DecodedImage& image, int32_t x, int32_t y, int32_t w, int32_t h, bool nearest,
                      bool makeNormalMap, uint32_t& texture, uint32_t* mipTexture);

// A new RGBA8 texture of width x height with undefined texels, linear and repeating,
// left bound; for pictures that are copied from the screen.
uint32_t NewEmptyTexture(int32_t width, int32_t height);

// The texel work of UploadTexture, on RGBA buffers whose row 0 is the bottom row.
// Colours every fully transparent texel with the mean of its opaque inner neighbours.
void FillEdgeColours(std::vector<uint8_t>& texels, int32_t width, int32_t height);
// Turns heights (blue / 255) into normals encoded as colours; alpha stays.
void ConvertToNormalMap(std::vector<uint8_t>& texels, int32_t width, int32_t height);
// Halves the larger side by averaging pairs until the buffer is square; returns the side.
int32_t MakeSquare(std::vector<uint8_t>& texels, int32_t width, int32_t height);
// Builds the next mipmap level (side / 2) in place from a square level of the given side.
void BuildNextMipLevel(std::vector<uint8_t>& texels, int32_t side);
