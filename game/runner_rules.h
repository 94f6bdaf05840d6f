// The runner's rules for one frame: input, running, jumping, gravity and collision
// against solid cells. The game's UpdatePlayer and the map compiler's reachability
// check both run this one definition, so what the check proves is what the game does.
//
// It knows nothing of the engine. The body is any record with the runner's fields
// (x, y, width, height, dx, dy, facing, inAir); solidAt(column, row) says whether a cell
// is solid. The game asks its checked cell array, which ends the program on a cell
// outside the grid; the checker notes the exit and ignores the rest of the frame.
#pragma once

#include <cstdint>

namespace runner {

constexpr int32_t kRunSpeed = 4;
constexpr int32_t kJumpSpeed = -13;
constexpr int32_t kMaxFallSpeed = 20;
constexpr int32_t kCellSize = 20;
constexpr int32_t kStartX = 100;
constexpr int32_t kStartY = 100;
constexpr int32_t kWidth = 11;   // the box spans x to x + width
constexpr int32_t kHeight = 37;  // and y to y + height

// The keys held during one frame.
struct Keys {
    bool right = false;
    bool left = false;
    bool jump = false;
};

// What the vertical move of a frame did.
enum class Vertical { Rose, HitCeiling, Fell, Landed };

// Column test: any solid cell of column c in the rows the box covers with its top at y.
template <class SolidAt>
bool ColumnHits(SolidAt&& solidAt, int32_t c, int32_t y, int32_t height) {
    for (int32_t t = y - y % kCellSize; t <= y + height; t += kCellSize)
        if (solidAt(c, t / kCellSize)) return true;
    return false;
}

// Row test: any solid cell of row r in the columns the box covers with its left edge at x.
template <class SolidAt>
bool RowHits(SolidAt&& solidAt, int32_t r, int32_t x, int32_t width) {
    for (int32_t s = x - x % kCellSize; s <= x + width; s += kCellSize)
        if (solidAt(s / kCellSize, r)) return true;
    return false;
}

// One frame. Integer division and remainder truncate toward zero, as the language's do.
template <class Body, class SolidAt>
Vertical Step(Body& body, const Keys& keys, SolidAt&& solidAt) {
    body.dx = 0;
    if (keys.right) {
        body.dx = kRunSpeed;
        body.facing = 1;
    } else if (keys.left) {
        body.dx = -kRunSpeed;
        body.facing = 0;
    }
    if (keys.jump && body.inAir == 0) {
        body.dy = kJumpSpeed;
        body.inAir = 1;
    }

    if (body.dx > 0) {
        int32_t c = (body.x + body.dx + body.width) / kCellSize;
        if (ColumnHits(solidAt, c, body.y, body.height))
            body.x = kCellSize * c - body.width - 1;  // right edge one pixel left of the cell
        else
            body.x = body.x + body.dx;
    } else if (body.dx < 0) {
        int32_t c = (body.x + body.dx) / kCellSize;
        if (ColumnHits(solidAt, c, body.y, body.height))
            body.x = kCellSize * c + 21;  // left edge two pixels right of the cell
        else
            body.x = body.x + body.dx;
    }

    if (body.dy >= 0) {
        int32_t r = (body.y + body.dy + body.height) / kCellSize;
        if (RowHits(solidAt, r, body.x, body.width)) {
            body.dy = 1;  // standing re-tests the row below every frame
            body.y = kCellSize * r - body.height - 1;
            if (!keys.jump) body.inAir = 0;  // a held jump key waits to be released
            return Vertical::Landed;
        }
        body.y = body.y + body.dy;
        body.dy = body.dy + 1;
        if (body.dy > kMaxFallSpeed) body.dy = kMaxFallSpeed;
        body.inAir = 1;
        return Vertical::Fell;
    }
    int32_t r = (body.y + body.dy) / kCellSize;
    if (RowHits(solidAt, r, body.x, body.width)) {
        body.dy = 0;
        body.y = kCellSize * r + 21;
        return Vertical::HitCeiling;
    }
    body.y = body.y + body.dy;
    body.dy = body.dy + 1;
    return Vertical::Rose;
}

}  // namespace runner
