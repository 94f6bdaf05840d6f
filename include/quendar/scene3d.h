// The 3D scene: a perspective or orthographic view drawn inside a frame between Begin3D
// and End3D, with a camera, up to eight lights, fog, culling, the object transform stack
// and debugging primitives. Colours are red + green * 256 + blue * 65536; angles are
// degrees. Bad arguments are clamped or ignored, never errors.
#pragma once

#include <cstdint>

#include "quendar/rt_array.h"

// View.
void Begin3D(double nearDistance, double farDistance, double fov);  // fov <= 0: orthographic; clears depth
void End3D();                                                       // back to 2D drawing on the whole screen
void SetCamera(double x, double y, double z, double targetX, double targetY, double targetZ);  // the eye at (x, y, z) looking at the target
void SetCameraUp(double x, double y, double z);                     // the up vector of the next SetCamera
void ClearDepth3D();                                                // clears the depth buffer

// Lights, fog and culling.
void SetFog(int32_t colour, int32_t mode, double start, double end);  // colour -1: off; mode 0 linear (start = end = 0: near and far), else exponential with density start
// Light n (0..7, taken modulo 8): cutoff 0 off; position and direction all 0: a fixed
// light from the viewer; cutoff 180 directional along (dx, dy, dz); above 90 a point
// light at (x, y, z); else a spot light of that cutoff angle. n < 0 sets the shadow-casting
// light at (x, y, z) instead (cutoff 0 off): -1 bump lighting, -3 stencil shadows,
// any other cel shading.
void SetLight(int32_t n, int32_t colour, double x, double y, double z, double dx, double dy, double dz,
              double cutoff);
void SetCameraLight(int32_t n, int32_t colour);  // a directional light from the camera
void SetCulling(double mode);                    // 0 off; < 0 counter-clockwise faces are front, > 0 clockwise

// The transform stack of the objects drawn next (16 levels).
void Movement3D(double x, double y, double z);  // starts the level afresh with this movement
void Scaling3D(double x, double y, double z);   // starts the level afresh with this scaling
void Rotation3D(double angle, double x, double y, double z);  // adds a rotation about the axis (16 per level)
void MultMatrix3D(const RtArray<double>& matrix);  // adds a column-major matrix of 16 elements (16 per level)
void PushMatrix3D();                               // opens a level on top of the current one
void PopMatrix3D();                                // closes it; at the bottom level: the identity

// Debugging primitives.
void DrawDot3D(double x, double y, double z, double size, int32_t colour);  // size in pixels, 1..512
void DrawLine3D(double x1, double y1, double z1, double x2, double y2, double z2, double width, int32_t colour);  // width in pixels
void DrawAxes3D(double x, double y, double z);  // red x, green y, blue z axes

// Texturing of the objects drawn next.
void SetTextureOffset3D(double u, double v);  // added to every texture coordinate
void SetSphereMapping3D(double on);           // texture coordinates by sphere mapping
void SetAutoNormals3D(int32_t mode);          // normals of built objects: 0 none, 1 per vertex, 2 smoothed
void SetTextures3D(int32_t spriteA, int32_t spriteB);  // textures a and b (-1 for none)
void SetTextureMode3D(int32_t mipmaps);       // non-zero: the sprites' mipmapped textures
