/*
 * Decides whether a sphere, an oriented box or a line meets the triangles of one mesh frame, built
 * on triangle-level tests. Each part test picks its frame through CollisionFrame, rejects it early
 * against the frame's bounding sphere, then walks triangleVertices three entries at a time. The
 * sphere and box tests stop at the first triangle they touch. The ray test visits every triangle
 * and keeps the best hit through BetterRayResult.
 */
#include "gfx3d/collision.h"

#include <algorithm>
#include <cmath>

namespace {

// 0.99 x 2 pi: the angles seen from a point inside a triangle add up to 2 pi.
constexpr float kInsideAngleSum = 6.2203536f;
// Pairs whose length product is at or below this are skipped, as when the point sits on a corner;
// the negated test also skips a NaN product.
constexpr float kSmallestCornerProduct = 1e-8f;

// i, i + 1 and i + 2 of the triangle list are one triangle's corners.
Vec3 Corner(const MeshFrame& frame, int32_t vertex) { return MakeVec3(frame.triangleVertices[vertex].position); }

// The angles between the vectors from the point to consecutive corners.
bool InsideByAngles(const Vec3& point, const Vec3& a, const Vec3& b, const Vec3& c) {
    // The point is expected in the triangle's plane; there the three angles sum to 2 pi inside and
    // to less outside.
    const Vec3 toCorner[3] = {a - point, b - point, c - point};
    float sum = 0;
    for (int k = 0; k < 3; ++k) {
        const Vec3& first = toCorner[k];
        const Vec3& second = toCorner[(k + 1) % 3];
        const float product = Length(first) * Length(second);
        if (!(product > kSmallestCornerProduct)) continue;
        // The clamp stops rounding from pushing the cosine past 1 and making acos return NaN.
        sum += std::acos(std::clamp(Dot(first, second) / product, -1.0f, 1.0f));
    }
    return sum >= kInsideAngleSum;
}

float SquaredDistanceToSegment(const Vec3& point, const Vec3& a, const Vec3& b) {
    const Vec3 edge = b - a;
    const float square = Dot(edge, edge);
    // The projection onto the edge as a fraction of its length; a zero-length edge uses t = 0,
    // measuring to a.
    float t = square > 0 ? Dot(point - a, edge) / square : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vec3 away = point - (a + edge * t);
    return Dot(away, away);
}

// The shape around centre (of bounding radius reach) cannot meet the frame.
bool OutsideBoundingSphere(const MeshFrame& frame, const Vec3& centre, float reach) {
    const Vec3 apart = centre - MakeVec3(frame.boundingCentre);
    const float touching = reach + frame.boundingRadius;
    // Squares avoid a root; spheres exactly touching count as not apart.
    return touching * touching < Dot(apart, apart);
}

}  // namespace

const MeshFrame* CollisionFrame(const MeshObjectX& part, int32_t frame) {
    if (frame < 0 || frame >= part.frames.Count()) return nullptr;
    const MeshFrame& chosen = part.frames[frame];
    // Fewer than 3 entries hold no triangle.
    return chosen.triangleVertices.Count() < 3 ? nullptr : &chosen;
}

bool SphereTouchesTriangle(const Vec3& centre, float radius, const Vec3& a, const Vec3& b, const Vec3& c) {
    // Zero length means the corners are collinear or coincide.
    const Vec3 normal = Cross(b - a, c - a);
    const float length = Length(normal);
    if (length > 0) {
        const Vec3 unit = normal * (1.0f / length);
        const float height = Dot(centre - a, unit);
        // The signed distance from the plane beyond the radius on either side rules out any
        // contact.
        if (std::fabs(height) > radius) return false;
        if (InsideByAngles(centre - unit * height, a, b, c)) return true;
    }
    // A triangle without area is only its edges.
    const float square = radius * radius;
    // The sphere can still reach over an edge when the perpendicular foot falls outside the
    // triangle.
    return SquaredDistanceToSegment(centre, a, b) <= square || SquaredDistanceToSegment(centre, b, c) <= square ||
           SquaredDistanceToSegment(centre, c, a) <= square;
}

bool BoxOverlapsTriangle(const Vec3& centre, const Vec3 axes[3], const float halfSizes[3], const Vec3& a,
                         const Vec3& b, const Vec3& c) {
    // Relative to the centre, the box projects onto [-reach, reach] on any axis.
    const Vec3 v0 = a - centre, v1 = b - centre, v2 = c - centre;
    // A zero axis projects everything onto 0 and separates nothing.
    const auto separates = [&](const Vec3& axis) {
        const float p0 = Dot(v0, axis), p1 = Dot(v1, axis), p2 = Dot(v2, axis);
        // The axis need not be unit length: p0..p2 and reach scale by the same factor, so
        // unnormalised cross products work.
        const float reach = halfSizes[0] * std::fabs(Dot(axes[0], axis)) +
                            halfSizes[1] * std::fabs(Dot(axes[1], axis)) + halfSizes[2] * std::fabs(Dot(axes[2], axis));
        // E.g. reach 1 with projections 1.5, 2 and 3 separates.
        return std::min({p0, p1, p2}) > reach || std::max({p0, p1, p2}) < -reach;
    };
    for (int i = 0; i < 3; ++i)
        if (separates(axes[i])) return false;
    const Vec3 edges[3] = {v1 - v0, v2 - v1, v0 - v2};
    if (separates(Cross(edges[0], edges[1]))) return false;
    // The nine edge products catch edge-against-edge separations the face axes miss.
    for (int i = 0; i < 3; ++i)
        for (const Vec3& edge : edges)
            if (separates(Cross(axes[i], edge))) return false;
    return true;
}

float RayTriangleDistance(const Vec3& start, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 ab = b - a, ac = c - a;
    const Vec3 normal = Cross(ab, ac);
    const float along = Dot(normal, direction);
    if ((normal.x == 0 && normal.y == 0 && normal.z == 0) || along == 0) return 0;
    // t solves Dot(normal, start + t * direction - a) = 0 and may be negative, behind start.
    const float t = -Dot(normal, start - a) / along;
    if (!std::isfinite(t)) return 0;
    // Barycentric coordinates of the meeting point: point = a + u * ab + v * ac.
    const Vec3 point = start + direction * t - a;
    const float abab = Dot(ab, ab), abac = Dot(ab, ac), acac = Dot(ac, ac);
    const float pab = Dot(point, ab), pac = Dot(point, ac);
    // Positive unless ab and ac are parallel.
    const float denominator = abab * acac - abac * abac;
    if (!(denominator > 0)) return 0;
    const float u = (acac * pab - abac * pac) / denominator;
    const float v = (abab * pac - abac * pab) / denominator;
    // E.g. u 0.2, v 0.3 hits; u 0.7, v 0.4 misses.
    return u >= 0 && v >= 0 && u + v <= 1 ? t : 0;
}

bool SphereTouchesBox(const Vec3& centre, float radius, const float halfSizes[3]) {
    const float coordinates[3] = {centre.x, centre.y, centre.z};
    float square = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float value = coordinates[axis], half = halfSizes[axis];
        // E.g. half 1 and value 2.5 gives 1.5; inside the slab gives 0.
        const float outside = value > half ? value - half : value < -half ? -half - value : 0.0f;
        square += outside * outside;
    }
    return radius * radius >= square;
}

RayResult BetterRayResult(const RayResult& first, const RayResult& second) {
    // E.g. first 5, second 3 gives second.
    if (second.distance > 0) return first.distance > 0 && first.distance <= second.distance ? first : second;
    if (first.distance > 0) return first;
    // E.g. first -2, second -4 gives first; first 0, second -1 gives second.
    if (second.distance < 0) return first.distance < 0 && first.distance >= second.distance ? first : second;
    return first;
}

bool SphereTouchesPart(const MeshObjectX& part, int32_t frameNumber, const Vec3& centre, float radius,
                       int32_t& hitVertex) {
    hitVertex = -1;
    const MeshFrame* frame = CollisionFrame(part, frameNumber);
    if (frame == nullptr || OutsideBoundingSphere(*frame, centre, radius)) return false;
    const Vec3 toFirst = centre - Corner(*frame, 0);
    if (Dot(toFirst, toFirst) <= radius * radius) return true;
    // Rounded down to whole triangles: 8 entries test 6.
    const int32_t count = frame->triangleVertices.Count() / 3 * 3;
    for (int32_t i = 0; i < count; i += 3) {
        if (SphereTouchesTriangle(centre, radius, Corner(*frame, i), Corner(*frame, i + 1), Corner(*frame, i + 2))) {
            hitVertex = i;
            return true;
        }
    }
    return false;
}

bool BoxOverlapsPart(const MeshObjectX& part, int32_t frameNumber, const Vec3& centre, const Vec3 axes[3],
                     const float halfSizes[3], int32_t& hitVertex) {
    hitVertex = -1;
    const MeshFrame* frame = CollisionFrame(part, frameNumber);
    if (frame == nullptr) return false;
    // The half-size vector's length is the distance from the centre to a box corner.
    const Vec3 corner = {halfSizes[0], halfSizes[1], halfSizes[2]};
    if (OutsideBoundingSphere(*frame, centre, Length(corner))) return false;
    const int32_t count = frame->triangleVertices.Count() / 3 * 3;
    for (int32_t i = 0; i < count; i += 3) {
        if (BoxOverlapsTriangle(centre, axes, halfSizes, Corner(*frame, i), Corner(*frame, i + 1),
                                Corner(*frame, i + 2))) {
            hitVertex = i;
            return true;
        }
    }
    return false;
}

RayResult RayHitsPart(const MeshObjectX& part, int32_t frameNumber, const Vec3& start, const Vec3& direction) {
    RayResult best;
    const MeshFrame* frame = CollisionFrame(part, frameNumber);
    if (frame == nullptr) return best;
    // A line that passes the bounding sphere by more than its radius meets no triangle.
    const float directionSquare = Dot(direction, direction);
    // A zero direction skips the cull; every triangle then yields 0 because along is 0.
    if (directionSquare > 0) {
        // The cross product's squared length over the direction's squared length is the squared
        // distance from the bounding centre to the line; multiplying instead of dividing avoids
        // the division.
        const Vec3 offset = Cross(MakeVec3(frame->boundingCentre) - start, direction);
        const float reach = frame->boundingRadius * 1.001f + 1e-4f;
        if (Dot(offset, offset) > reach * reach * directionSquare) return best;
    }
    const int32_t count = frame->triangleVertices.Count() / 3 * 3;
    for (int32_t i = 0; i < count; i += 3) {
        const float distance =
            RayTriangleDistance(start, direction, Corner(*frame, i), Corner(*frame, i + 1), Corner(*frame, i + 2));
        // Hits behind start compete too.
        if (distance != 0) best = BetterRayResult(best, {distance, i});
    }
    return best;
}
