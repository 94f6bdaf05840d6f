// 3D picking and collision: screen and world coordinates, and mesh objects tested
// against spheres, boxes and rays where the current transform (Movement3D, Rotation3D,
// ...) would draw them. Query positions are world coordinates, brought into the
// object's space by the transposed 3 x 3 part of the transform and the matching move.
// That undoes turns and moves exactly, but a scale s is applied once more instead of
// undone: the query point lands s times as far from the object's origin, against the
// object's stored size, with radii and box sizes unscaled and a ray's distance counted
// in steps of s. A x2 cube of side 1 is met by a ray from 10 units away at 9.75 (drawn
// size: 9; stored size: 9.5). With debugging on, the sphere, box and ray tests also
// draw their shape: red for a hit, green for a miss (a ray: green to a hit ahead, yellow
// to one behind, red for a miss).
#pragma once

#include <cstdint>

// Screen x and y count from the window's top-left corner; depth runs from 0 at the
// near plane to 1 at the far plane. 1 and the outputs set, or 0 with them untouched.
int32_t WorldToScreen3D(double x, double y, double z, double& screenX, double& screenY, double& depth);
int32_t ScreenToWorld3D(double screenX, double screenY, double depth, double& x, double& y, double& z);

// 1 when the object touches the sphere at (x, y, z).
int32_t CollisionSphere3D(int32_t object, int32_t frame, double x, double y, double z, double radius);
// 1 when the object overlaps the box centred at (x, y, z), its sides along the world axes.
int32_t CollisionBox3D(int32_t object, int32_t frame, double x, double y, double z, double sizeX, double sizeY,
                       double sizeZ);
// 1 when the sphere touches the box of that size centred at the current transform's origin.
int32_t CollisionSphereBox3D(double x, double y, double z, double radius, double sizeX, double sizeY, double sizeZ);
// The signed distance along the normalised direction (dx, dy, dz) from (x, y, z) to the
// nearest hit ahead, else to the nearest behind (negative); 0 when nothing is hit.
double CollisionRay3D(int32_t object, int32_t frame, double x, double y, double z, double dx, double dy, double dz);
// The triangle number (within its part) of the last sphere, box or ray hit; 0 after a miss.
int32_t CollisionFace3D();
