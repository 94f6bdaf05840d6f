// Backgrounds: a picture or the screen cut into square tiles of up to 8 x 8, each tile
// one texture, drawn from the screen's top-left corner behind everything else.
#pragma once

#include <cstdint>
#include <string>

#include "gfx2d/image_loader.h"
#include "gfx2d/opengl_ruduviro.h"

// The tile side for a copy of the screen: 128, doubled while below the larger screen
// side and below the largest texture.
int32_t ScreenTileSize(int32_t screenWidth, int32_t screenHeight, int32_t maxTextureSize);

// Cuts the picture into tiles of the largest texture size, at most 512, into background
// b; 1, or 0 (the background unchanged) for an empty picture, a bad number or a picture
// of more than 8 x 8 tiles.
int32_t SetBackgroundFromImage(OpenGLRuduviro& context, int32_t background, const DecodedImage& image);
// Reads and decodes the file without a colour key and cuts it into tiles. On failure
// cause says why, in words for the error log.
int32_t LoadBackgroundFile(OpenGLRuduviro& context, int32_t background, const char* fileName, std::string& cause);
// Copies the current screen into background b (reusing tiles of the right size).
void UseScreenAsBackground(OpenGLRuduviro& context, int32_t background);
void DrawBackground(OpenGLRuduviro& context, int32_t background);
void FreeBackground(OpenGLRuduviro& context, int32_t background);
// Frees every background (the screen is closing).
void ReleaseAllBackgrounds(OpenGLRuduviro& context);
