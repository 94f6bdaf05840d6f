#include "gfx2d/sprite_outline.h"

#include <algorithm>
#include <limits>

namespace {

// What one more rectangle costs, in pixels drawn: its two triangles' set-up and the
// partly covered blocks along its edges.
constexpr int64_t kRectangleCost = 24;

// An outline is kept only when it draws at most this share (in 1/16) of the picture.
constexpr int64_t kWorthSixteenths = 15;

}  // namespace

bool BuildSpriteOutline(const uint8_t* rgba, int32_t width, int32_t height, std::vector<OutlineRect>& rects) {
    rects.clear();
    if (rgba == nullptr || width <= 0 || height <= 0 || width > kMaxOutlineSide || height > kMaxOutlineSide)
        return false;
    // Per row, the first visible texel and one past the last (left == right: none).
    std::vector<int32_t> left(height), right(height);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* texel = rgba + static_cast<size_t>(row) * width * 4;
        int32_t first = width, last = -1;
        for (int32_t column = 0; column < width; ++column)
            if (texel[column * 4 + 3] != 0) {
                if (first == width) first = column;
                last = column;
            }
        left[row] = first < width ? first : 0;
        right[row] = first < width ? last + 1 : 0;
    }
    auto empty = [&](int32_t row) { return left[row] == right[row]; };

    // best[i]: the least cost of covering the visible texels of rows 0..i-1; a band runs
    // from a row with texels (start[i]) to row i-1, which has texels too.
    constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> best(static_cast<size_t>(height) + 1, kNone);
    std::vector<int32_t> start(static_cast<size_t>(height) + 1, -1);
    best[0] = 0;
    for (int32_t i = 1; i <= height; ++i) {
        if (empty(i - 1)) {
            best[i] = best[i - 1];
            continue;
        }
        int32_t bandLeft = width, bandRight = 0;
        for (int32_t j = i - 1; j >= 0; --j) {
            if (empty(j)) continue;
            bandLeft = std::min(bandLeft, left[j]);
            bandRight = std::max(bandRight, right[j]);
            if (best[j] == kNone) continue;
            const int64_t cost = best[j] + kRectangleCost + static_cast<int64_t>(bandRight - bandLeft) * (i - j);
            if (cost < best[i]) {
                best[i] = cost;
                start[i] = j;
            }
        }
    }
    if (best[height] * 16 > (static_cast<int64_t>(width) * height + kRectangleCost) * kWorthSixteenths) return false;

    for (int32_t i = height; i > 0;) {
        if (start[i] < 0) {
            --i;
            continue;
        }
        const int32_t j = start[i];
        int32_t bandLeft = width, bandRight = 0;
        for (int32_t row = j; row < i; ++row)
            if (!empty(row)) {
                bandLeft = std::min(bandLeft, left[row]);
                bandRight = std::max(bandRight, right[row]);
            }
        rects.push_back({static_cast<int16_t>(bandLeft), static_cast<int16_t>(j), static_cast<int16_t>(bandRight),
                         static_cast<int16_t>(i)});
        i = j;
    }
    std::reverse(rects.begin(), rects.end());
    return true;
}
