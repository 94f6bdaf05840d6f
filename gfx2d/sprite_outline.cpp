#include "gfx2d/sprite_outline.h"

#include <cstddef>

bool BuildSpriteOutline(const uint8_t* rgba, int32_t width, int32_t height, std::vector<OutlineRect>& rects) {
    rects.clear();
    if (rgba == nullptr || width <= 0 || height <= 0 || width > kMaxOutlineSide || height > kMaxOutlineSide)
        return false;
    // Each row is read from both ends up to its first visible texel, so opaque pictures
    // cost a few reads per row.
    int32_t left = width, right = 0, top = height, bottom = 0;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* texel = rgba + static_cast<size_t>(row) * width * 4 + 3;
        int32_t first = 0;
        while (first < width && texel[first * 4] == 0) ++first;
        if (first == width) continue;
        int32_t last = width - 1;
        while (texel[last * 4] == 0) --last;
        if (first < left) left = first;
        if (last + 1 > right) right = last + 1;
        if (row < top) top = row;
        bottom = row + 1;
    }
    if (left >= right) return true;  // nothing visible: nothing to draw
    if (left == 0 && top == 0 && right == width && bottom == height) return false;
    rects.push_back({static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                     static_cast<int16_t>(bottom)});
    return true;
}
