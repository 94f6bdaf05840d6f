#include "gfx2d/sprite_outline.h"

#include <cstddef>

bool BuildSpriteOutline(const uint8_t* rgba, int32_t width, int32_t height, std::vector<OutlineRect>& rects) {
    rects.clear();
    if (rgba == nullptr || width <= 0 || height <= 0 || width > kMaxOutlineSide || height > kMaxOutlineSide)
        return false;
    int32_t left = width, right = 0, top = height, bottom = 0;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* texel = rgba + static_cast<size_t>(row) * width * 4;
        for (int32_t column = 0; column < width; ++column) {
            if (texel[column * 4 + 3] == 0) continue;
            if (column < left) left = column;
            if (column >= right) right = column + 1;
            if (row < top) top = row;
            bottom = row + 1;
        }
    }
    if (left >= right) return true;  // nothing visible: nothing to draw
    if (left == 0 && top == 0 && right == width && bottom == height) return false;
    rects.push_back({static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                     static_cast<int16_t>(bottom)});
    return true;
}
