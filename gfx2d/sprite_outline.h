// The outline of a sprite's picture: a few rectangles that together cover every texel
// whose alpha is not 0, so that drawing the sprite unscaled leaves out what cannot
// change a pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx2d/sprite_record.h"

// The pictures an outline is made for: larger ones are drawn whole.
constexpr int32_t kMaxOutlineSide = 1024;

// Fills rects with the outline of the width x height RGBA picture (rows from the top):
// bands of rows, each as wide as the texels it holds reach, chosen so that the pixels
// drawn plus a cost per rectangle are fewest. False (rects empty) when the picture is
// too large or the outline would save too little over the whole picture; a picture
// with no visible texel has an outline of no rectangle.
bool BuildSpriteOutline(const uint8_t* rgba, int32_t width, int32_t height, std::vector<OutlineRect>& rects);
