// Screen and world coordinates, and the collision tests of mesh objects placed by the
// transform stack.
//
// An object is tested where it would be drawn: the query shape is brought into the
// object's own space by the inverse of the current transform level, taken as a turn
// and a move: the transposed 3 x 3 part and -M^T t. A scaling on the stack is thus
// applied to the query once more rather than undone, and radii and sizes are not
// scaled; the triangles are used as stored. The scene remembers the triangle of the
// last hit; every object test resets it. With debug aids the query shape is drawn after
// the test: red for a hit and green for a miss (the ray: green ahead, yellow behind,
// red for a miss).
#pragma once

#include <cstdint>

#include "gfx3d/matrix_math.h"
#include "gfx3d/ruduviro3d.h"

// Screen coordinates count from the window's top-left corner; depth runs from 0 at the
// near plane to 1 at the far plane. Both use the viewport, projection and modelview
// OpenGL holds now. False when the point cannot be projected.
bool WorldToScreen(const Ruduviro3D& scene, const double world[3], double screen[3]);
bool ScreenToWorld(const Ruduviro3D& scene, const double screen[3], double world[3]);

// 1 when a part of the object touches the sphere.
int32_t CollideSphere(Ruduviro3D& scene, int32_t object, int32_t frame, const Vec3& centre, float radius,
                      bool debugAids);
// 1 when a part overlaps the box of those sizes centred at centre, its sides along the
// world axes.
int32_t CollideBox(Ruduviro3D& scene, int32_t object, int32_t frame, const Vec3& centre, const float sizes[3],
                   bool debugAids);
// 1 when the sphere touches the box of those sizes centred at the current transform's
// origin, its sides along the transform's axes.
int32_t SphereTouchesTransformBox(Ruduviro3D& scene, const Vec3& centre, float radius, const float sizes[3]);
// The signed distance along the normalised direction to the nearest hit ahead of the
// start, else to the nearest behind it; 0 when the line meets no triangle.
float CollideRay(Ruduviro3D& scene, int32_t object, int32_t frame, const Vec3& start, const Vec3& direction,
                 bool debugAids);
