// The outline of a sprite's picture: the part of it that holds every texel whose alpha
// is not 0, so that drawing the sprite unscaled leaves out what cannot change a pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx2d/sprite_record.h"

// The pictures an outline is made for: larger ones are drawn whole.
constexpr int32_t kMaxOutlineSide = 4096;

// Fills rects with the outline of the width x height RGBA picture (rows from the top):
// the bounding rectangle of its visible texels, or no rectangle when none is visible.
// False (rects empty) when the picture is too large or the rectangle is the whole
// picture. One rectangle, two triangles, as the whole quad: more rectangles hugging the
// texels closer cost the software rasteriser more in triangles than they save in
// pixels (measured: three bands around a 32 x 32 disc took more time than its whole
// quad).
bool BuildSpriteOutline(const uint8_t* rgba, int32_t width, int32_t height, std::vector<OutlineRect>& rects);
