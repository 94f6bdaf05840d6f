// Collision tests of query shapes against the triangles of one frame of a mesh part.
// Every shape is given in the part's own space (the caller undoes the object's
// transform), so the frame's triangle list is used as stored. No OpenGL is involved.
//
// A part tests its frame only when the frame number is below its frame count and the
// frame holds at least one triangle. The sphere and box tests first compare the shape
// with the frame's bounding sphere and touch no triangle when they are apart.
#pragma once

#include <cstdint>

#include "gfx3d/matrix_math.h"
#include "gfx3d/mesh_object.h"

// A ray's result: signed distance along the direction (0 for no hit) and the first
// vertex index of the triangle that gave it (-1 for none).
struct RayResult {
    float distance = 0;
    int32_t vertex = -1;
};

// The frame a collision test uses, or null when the part never collides at that number.
const MeshFrame* CollisionFrame(const MeshObjectX& part, int32_t frame);

// Triangle tests.
// The sphere touches the triangle: its centre is within the radius of the triangle's
// plane and projects inside the triangle, or is within the radius of an edge.
bool SphereTouchesTriangle(const Vec3& centre, float radius, const Vec3& a, const Vec3& b, const Vec3& c);
// The oriented box (centre, three unit axes, half sizes along them) overlaps the
// triangle: no separating axis among the box axes, the triangle's normal and the nine
// products of box axes and triangle edges.
bool BoxOverlapsTriangle(const Vec3& centre, const Vec3 axes[3], const float halfSizes[3], const Vec3& a,
                         const Vec3& b, const Vec3& c);
// Where the line start + t * direction meets the triangle: t, or 0 when it misses, runs
// parallel to the triangle's plane, or the triangle has no area.
float RayTriangleDistance(const Vec3& start, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c);
// The sphere touches the box [-h, h] on each axis.
bool SphereTouchesBox(const Vec3& centre, float radius, const float halfSizes[3]);
// The better of two ray results: the nearest positive distance, else the negative one
// nearest to zero, else no hit.
RayResult BetterRayResult(const RayResult& first, const RayResult& second);

// Part tests: hitVertex gets the first vertex index of the triangle that was hit, or
// -1 (the sphere test's quick hit on the frame's first vertex names no triangle).
bool SphereTouchesPart(const MeshObjectX& part, int32_t frame, const Vec3& centre, float radius,
                       int32_t& hitVertex);
bool BoxOverlapsPart(const MeshObjectX& part, int32_t frame, const Vec3& centre, const Vec3 axes[3],
                     const float halfSizes[3], int32_t& hitVertex);
// Every triangle along the whole line: the nearest hit ahead of the start, else the
// nearest behind it.
RayResult RayHitsPart(const MeshObjectX& part, int32_t frame, const Vec3& start, const Vec3& direction);
