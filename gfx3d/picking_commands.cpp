// The script-facing picking and collision commands: numbers converted, then the scene.
#include "gfx3d/picking.h"
#include "gfx3d/ruduviro3d.h"
#include "quendar/settings.h"
#include "quendar/picking3d.h"

namespace {

// Values beyond the float range are clamped to the largest float instead of becoming infinity; NaN
// fails both tests and passes through.
float F(double value) {
    if (value > 3.4e38) return 3.4e38f;
    if (value < -3.4e38) return -3.4e38f;
    return static_cast<float>(value);
}

// Each coordinate is clamped separately.
Vec3 Point(double x, double y, double z) { return {F(x), F(y), F(z)}; }

// Debug drawing follows the project's debug mode setting.
bool DebugAids() { return projectSettings.debugMode != 0; }

}  // namespace

// Returns 0 and leaves the outputs untouched when there is no scene or the point cannot be
// projected.
int32_t WorldToScreen3D(double x, double y, double z, double& screenX, double& screenY, double& depth) {
    if (!Enter3D()) return 0;
    const double world[3] = {x, y, z};
    double screen[3];
    if (!WorldToScreen(*scene3D, world, screen)) return 0;
    screenX = screen[0];
    screenY = screen[1];
    depth = screen[2];
    return 1;
}

// Same contract as WorldToScreen3D: 0 and untouched outputs on failure.
int32_t ScreenToWorld3D(double screenX, double screenY, double depth, double& x, double& y, double& z) {
    if (!Enter3D()) return 0;
    const double screen[3] = {screenX, screenY, depth};
    double world[3];
    if (!ScreenToWorld(*scene3D, screen, world)) return 0;
    x = world[0];
    y = world[1];
    z = world[2];
    return 1;
}

int32_t CollisionSphere3D(int32_t object, int32_t frame, double x, double y, double z, double radius) {
    if (!Enter3D()) return 0;
    return CollideSphere(*scene3D, object, frame, Point(x, y, z), F(radius), DebugAids());
}

int32_t CollisionBox3D(int32_t object, int32_t frame, double x, double y, double z, double sizeX, double sizeY,
                       double sizeZ) {
    if (!Enter3D()) return 0;
    const float sizes[3] = {F(sizeX), F(sizeY), F(sizeZ)};
    return CollideBox(*scene3D, object, frame, Point(x, y, z), sizes, DebugAids());
}

int32_t CollisionSphereBox3D(double x, double y, double z, double radius, double sizeX, double sizeY, double sizeZ) {
    if (!Enter3D()) return 0;
    const float sizes[3] = {F(sizeX), F(sizeY), F(sizeZ)};
    return SphereTouchesTransformBox(*scene3D, Point(x, y, z), F(radius), sizes);
}

// The float distance widens to double unchanged, and 0 means a miss or no scene.
double CollisionRay3D(int32_t object, int32_t frame, double x, double y, double z, double dx, double dy, double dz) {
    if (!Enter3D()) return 0;
    return CollideRay(*scene3D, object, frame, Point(x, y, z), Point(dx, dy, dz), DebugAids());
}

// The vertex index points into the triangle list, which holds three vertices per triangle. For
// example, vertex 7 is face 2.
int32_t CollisionFace3D() {
    if (!Enter3D()) return 0;
    // The index is -1 after a miss, which divides to 0.
    return scene3D->lastHitVertex / 3;
}
