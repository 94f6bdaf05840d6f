// The script-facing 3D scene commands: numbers converted, then the scene object.
#include <cmath>

#include "gfx3d/ruduviro3d.h"
#include "quendar/settings.h"
#include "quendar/scene3d.h"

namespace {

// Clamps doubles outside float range to ±3.4e38, so 1e40 becomes 3.4e38f rather than infinity; NaN
// fails both comparisons and is cast unchanged.
float F(double value) {
    if (value > 3.4e38) return 3.4e38f;
    if (value < -3.4e38) return -3.4e38f;
    return static_cast<float>(value);
}

}  // namespace

// Every command first calls Enter3D: without a scene object it does nothing, and with one the
// waiting 2D sprites are drawn and GL state is handed over before the scene call.
void Begin3D(double nearDistance, double farDistance, double fov) {
    if (Enter3D()) scene3D->Begin3D(F(nearDistance), F(farDistance), F(fov));
}

void End3D() {
    if (Enter3D()) scene3D->End3D();
}

void SetCamera(double x, double y, double z, double targetX, double targetY, double targetZ) {
    if (Enter3D()) scene3D->SetCamera(F(x), F(y), F(z), F(targetX), F(targetY), F(targetZ));
}

void SetCameraUp(double x, double y, double z) {
    if (Enter3D()) scene3D->SetCameraUp(F(x), F(y), F(z));
}

void ClearDepth3D() {
    if (Enter3D()) scene3D->ClearDepth();
}

void SetFog(int32_t colour, int32_t mode, double start, double end) {
    if (Enter3D()) scene3D->SetFog(colour, mode, F(start), F(end));
}

void SetLight(int32_t n, int32_t colour, double x, double y, double z, double dx, double dy, double dz,
              double cutoff) {
    if (!Enter3D()) return;
    const float position[3] = {F(x), F(y), F(z)};
    const float direction[3] = {F(dx), F(dy), F(dz)};
    // The light's debugging aids are drawn only while the project's debug mode is nonzero.
    scene3D->SetLight(n, colour, position, direction, F(cutoff), projectSettings.debugMode != 0);
}

void SetCameraLight(int32_t n, int32_t colour) {
    if (Enter3D()) scene3D->SetCameraLight(n, colour);
}

void SetCulling(double mode) {
    if (Enter3D()) scene3D->SetCulling(mode);
}

void Movement3D(double x, double y, double z) {
    if (Enter3D()) scene3D->Movement3D(F(x), F(y), F(z));
}

void Scaling3D(double x, double y, double z) {
    if (Enter3D()) scene3D->Scaling3D(F(x), F(y), F(z));
}

void Rotation3D(double angle, double x, double y, double z) {
    if (Enter3D()) scene3D->Rotation3D(F(angle), F(x), F(y), F(z));
}

void MultMatrix3D(const RtArray<double>& matrix) {
    if (!Enter3D()) return;
    // Only a one-dimensional array of exactly 16 elements with data is accepted; anything else is
    // ignored without a message, as is a false return when the level already holds 16 matrices.
    if (matrix.dims != 1 || matrix.size1 != 16 || matrix.data == nullptr) return;
    float values[16];
    for (int i = 0; i < 16; ++i) values[i] = F(matrix.data[i]);
    scene3D->MultMatrix3D(values);
}

void PushMatrix3D() {
    if (Enter3D()) scene3D->PushMatrix3D();
}

void PopMatrix3D() {
    if (Enter3D()) scene3D->PopMatrix3D();
}

void DrawDot3D(double x, double y, double z, double size, int32_t colour) {
    if (Enter3D()) scene3D->DrawDot(F(x), F(y), F(z), F(size), colour);
}

void DrawLine3D(double x1, double y1, double z1, double x2, double y2, double z2, double width, int32_t colour) {
    if (Enter3D()) scene3D->DrawLine(F(x1), F(y1), F(z1), F(x2), F(y2), F(z2), F(width), colour);
}

void DrawAxes3D(double x, double y, double z) {
    if (Enter3D()) scene3D->DrawAxes(F(x), F(y), F(z));
}

void SetTextureOffset3D(double u, double v) {
    if (!Enter3D()) return;
    // The offset is only stored on the scene; no GL call is made here.
    scene3D->textureOffset[0] = F(u);
    scene3D->textureOffset[1] = F(v);
}

// Any nonzero value, for example 0.5, turns sphere mapping on.
void SetSphereMapping3D(double on) {
    if (Enter3D()) scene3D->sphereMapping = on != 0 ? 1 : 0;
}

// Modes wrap modulo 3, so 4 selects mode 1 and 5 selects mode 2.
void SetAutoNormals3D(int32_t mode) {
    // A negative remainder selects no normals, as 0 does.
    if (Enter3D()) scene3D->autoNormalMode = mode % 3;
}

void SetTextures3D(int32_t spriteA, int32_t spriteB) {
    if (Enter3D()) scene3D->SetTextures(spriteA, spriteB);
}

void SetTextureMode3D(int32_t mipmaps) {
    // The value is stored as given, without range checks.
    if (Enter3D()) scene3D->mipmapFlag = mipmaps;
}
