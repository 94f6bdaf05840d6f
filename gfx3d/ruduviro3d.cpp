/*
 * Holds the single global 3D scene and the OpenGL state it drives. Begin3D sets the projection,
 * fixed-function state and a default camera, and SetCamera builds the view like a look-at, then
 * recomputes the frustum planes used for sphere culling and resets the transform stack. The
 * transform stack keeps levels whose result is rebuilt lazily from the parent's result, the
 * level's matrices, movement, rotations and scaling. A stencil shadow pass counts shadow faces
 * and, when it ends, darkens the pixels with a non-zero stencil. Script commands reach the scene
 * through Enter3D, which fails when no scene exists.
 */
#include "gfx3d/ruduviro3d.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "gfx2d/drawing.h"
#include "gfx2d/gl_extensions.h"
#include "gfx3d/matrix_math.h"
#include "gfx3d/shaders.h"
#include "quendar/drawing.h"

// Created by CreateScene3D and deleted by DestroyScene3D. Null while there is no scene.
Ruduviro3D* scene3D = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTan89 = 57.28996163f;  // tan(89 degrees), the widest culling tangent

// The low byte is red. For example, 0x0080FF gives red 1, green 128 / 255 and blue 0.
void ColourToFloats(int32_t colour, float rgba[4], float alpha) {
    rgba[0] = static_cast<float>(colour & 255) / 255.0f;
    rgba[1] = static_cast<float>((colour >> 8) & 255) / 255.0f;
    rgba[2] = static_cast<float>((colour >> 16) & 255) / 255.0f;
    rgba[3] = alpha;
}

// The rotation about an axis, as OpenGL's glRotate makes it; an axis with one non-zero
// component gives the exact rotation about that coordinate axis.
void RotationMatrix(float angle, float x, float y, float z, float m[16]) {
    IdentityMatrix(m);
    const double radians = angle * kPi / 180.0;
    const auto c = static_cast<float>(std::cos(radians));
    const auto s = static_cast<float>(std::sin(radians));
    // With one non-zero component, the matrix is written directly without normalising the axis.
    // The sign of that component turns the angle, so axis (-2, 0, 0) rotates by -angle about x.
    const int nonZero = (x != 0) + (y != 0) + (z != 0);
    if (nonZero == 1) {
        const float sign = (x + y + z) < 0 ? -1.0f : 1.0f;
        const float sn = s * sign;
        if (x != 0) {
            m[5] = c, m[6] = sn, m[9] = -sn, m[10] = c;
        } else if (y != 0) {
            m[0] = c, m[2] = -sn, m[8] = sn, m[10] = c;
        } else {
            m[0] = c, m[1] = sn, m[4] = -sn, m[5] = c;
        }
        return;
    }
    // The general glRotate formula with a normalised axis. UpdateLevel skips axes shorter than
    // 0.0001 before calling here.
    const Vec3 axis = NormalisedAbove({x, y, z}, 0.0f);
    const float t = 1.0f - c;
    m[0] = axis.x * axis.x * t + c;
    m[1] = axis.y * axis.x * t + axis.z * s;
    m[2] = axis.x * axis.z * t - axis.y * s;
    m[4] = axis.x * axis.y * t - axis.z * s;
    m[5] = axis.y * axis.y * t + c;
    m[6] = axis.y * axis.z * t + axis.x * s;
    m[8] = axis.x * axis.z * t + axis.y * s;
    m[9] = axis.y * axis.z * t - axis.x * s;
    m[10] = axis.z * axis.z * t + c;
}

// Valid at once: an empty level's result is simply its parent's.
void ResetLevel(TransformLevel& level, const float parentResult[16]) {
    level.matrixCount = 0;
    level.rotationCount = 0;
    for (float& value : level.scaling) value = 1;
    for (float& value : level.movement) value = 0;
    std::memcpy(level.result, parentResult, sizeof level.result);
    level.valid = 1;
}

float ClampSize(float size) {
    if (!(size >= 1)) return 1;
    return size > 512 ? 512 : size;
}

}  // namespace

Ruduviro3D::Ruduviro3D(OpenGLRuduviro* displayObject) : display(displayObject) {
    // 4096 entries in storage reserved by the growth rule (4224).
    objects.Reserve(kObjectCount);
    objects.Resize(kObjectCount);
}

// Clearing the entries deletes their buffer objects and textures, so the OpenGL context must still
// exist here.
Ruduviro3D::~Ruduviro3D() {
    for (ObjectEntry& entry : objects) ClearObjectEntry(entry);
    DeleteShaderSlots(*this);
}

// Any earlier scene is destroyed first, so only one scene exists at a time.
void CreateScene3D(OpenGLRuduviro* displayObject) {
    DestroyScene3D();
    scene3D = new Ruduviro3D(displayObject);
    // A viewport change ends an open shadow pass.
    if (displayObject != nullptr) displayObject->beforeViewportChange = LeaveScene3D;
}

// Enter3D runs before the delete, so the OpenGL state is handed over before the destructor frees
// OpenGL objects. The hook is removed so the display stops calling into this scene.
void DestroyScene3D() {
    Enter3D();
    if (scene3D != nullptr && scene3D->display != nullptr) scene3D->display->beforeViewportChange = nullptr;
    delete scene3D;
    scene3D = nullptr;
}

bool Enter3D() {
    if (scene3D == nullptr) return false;
    if (scene3D->display != nullptr) HandOverGLState(*scene3D->display);
    return true;
}

// Installed as the display's before-viewport-change hook, and does nothing without a scene.
void LeaveScene3D() {
    if (Enter3D()) scene3D->SetShadowPass(false);
}

// Only numbers from 0 to kObjectCount - 1 name an entry. An entry not in use is still returned.
ObjectEntry* Ruduviro3D::Entry(int32_t number) {
    if (number < 0 || number >= kObjectCount) return nullptr;
    return &objects[number];
}

// ---------------------------------------------------------------- scene and view

void Ruduviro3D::ClearDepth() {
    // An open shadow pass is darkened before its stencil is cleared.
    SetShadowPass(false);
    // The stencil buffer is cleared with the depth buffer: one pass over a packed
    // depth-stencil buffer, and the shadow pass always starts from zero.
    glDepthMask(GL_TRUE);
    glStencilMask(~0u);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Ruduviro3D::Begin3D(float nearValue, float farValue, float fov) {
    SetShadowPass(false);
    ClearDepth();
    // Culling uses a cone 5 degrees wider than the view, capped at 89 degrees. For example, fov 45
    // gives tan 50 degrees, about 1.19.
    cullingTangent = fov + 5 <= 89 ? static_cast<float>(std::tan((fov + 5) * kPi / 180.0)) : kTan89;
    nearDistance = nearValue;
    farDistance = farValue;
    cameraUp[0] = 0, cameraUp[1] = 1, cameraUp[2] = 0;

    const int32_t x = display->viewportX, y = display->viewportY;
    const int32_t w = display->viewportWidth, h = display->viewportHeight;
    const double aspect = h > 0 ? static_cast<double>(w) / h : 1.0;
    // The display's viewport y counts from the top and OpenGL's from the bottom. For example,
    // screen height 600, y 0 and height 400 give 200.
    glViewport(x, display->screenHeight - h - y, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (fov > 0) {
        // Half the view height at the near plane is near x tan(fov / 2), because fov * pi / 360 is
        // half the angle in radians. For example, near 1 and fov 90 give 1.
        const double half = nearValue * std::tan(fov * kPi / 360.0);
        glFrustum(-aspect * half, aspect * half, -half, half, nearValue, farValue);
    } else {
        // A fov of 0 or less selects an orthographic view, sized from 100 times the near distance
        // and |fov|.
        const double half = nearValue * 100.0 * std::tan(std::fabs(fov) * kPi / 360.0);
        glOrtho(-aspect * half, aspect * half, -half, half, nearValue, farValue);
        cullingTangent = kTan89;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.05f);
    glColor4f(1, 1, 1, display->currentAlpha);
    for (GLenum state : {GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_POLYGON_SMOOTH, GL_POLYGON_OFFSET_POINT,
                         GL_AUTO_NORMAL, GL_STENCIL_TEST, GL_NORMALIZE, GL_LIGHTING})
        glDisable(state);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_FOG_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DITHER);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    // Colour material only ever feeds the diffuse colour. Tracking the ambient colour too
    // (OpenGL's default) would let a colour drawn before the first light change the
    // material's ambient colour for good, so every scene starts from the same material.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    const float defaultAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, defaultAmbient);
    sphereMapping = 0;
    shadowLightOn = 0;

    // The camera matrix is saved twice: once with an identity modelview and again after LookAt
    // sets the default camera at the origin facing -z.
    SaveCameraMatrix();
    ResetTransformStack();
    cullMode = 0;
    glDisable(GL_CULL_FACE);
    textureOffset[0] = textureOffset[1] = 0;
    BindSprite(*display, -1, -1, false);

    cameraPosition[0] = cameraPosition[1] = cameraPosition[2] = 0;
    cameraTarget[0] = 0, cameraTarget[1] = 0, cameraTarget[2] = -1;
    LookAt();
    SaveCameraMatrix();
    ResetTransformStack();
    // The frustum is computed from the default camera, so culling works before any SetCamera call.
    ComputeFrustumPlanes();

    // What the command layer resets with every new scene.
    commandCullMode = 0;
    lightsMask = 0;
    shadowLightOn = 0;
    currentTextures[0] = currentTextures[1] = -1;
    BindSprite(*display, -1, -1, mipmapFlag != 0);
    // The sampler uniforms name texture units 0 and 1, and are set only while a shader is
    // selected.
    if (currentShader >= 0) {
        SetIntegerUniform("TextureID1", 0);
        SetIntegerUniform("TextureID2", 1);
    }
}

void Ruduviro3D::End3D() {
    // Ends any shadow pass with its darkening before returning to the 2D viewport.
    SetShadowPass(false);
    display->SetViewport(0, 0, 0, 0);
}

// DrawAxes later loads this matrix, so it must be saved after each camera change.
void Ruduviro3D::SaveCameraMatrix() { glGetFloatv(GL_MODELVIEW_MATRIX, cameraMatrix); }

// Builds the view like gluLookAt: f runs from the target to the eye, because the camera looks down
// -z.
void Ruduviro3D::LookAt() {
    const Vec3 eye = MakeVec3(cameraPosition);
    const auto normalised = [](const Vec3& v) {
        const float length = Length(v);
        // A zero vector stays zero. For example, an eye equal to the target gives f = 0 and a
        // degenerate view.
        return length != 0 ? v * (1.0f / length) : v;
    };
    const Vec3 f = normalised(eye - MakeVec3(cameraTarget));
    const Vec3 s = normalised(Cross(MakeVec3(cameraUp), f));
    const Vec3 u = normalised(Cross(f, s));
    // Rows s, u, f.
    const float m[16] = {s.x, u.x, f.x, 0, s.y, u.y, f.y, 0, s.z, u.z, f.z, 0, 0, 0, 0, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMultMatrixf(m);
    // The translation is applied after the turn, giving view = turn x translate(-eye).
    glTranslatef(-eye.x, -eye.y, -eye.z);
}

// The order matters: the frustum planes read the OpenGL modelview, which holds only the camera
// just after LookAt.
void Ruduviro3D::SetCamera(float x, float y, float z, float tx, float ty, float tz) {
    cameraPosition[0] = x, cameraPosition[1] = y, cameraPosition[2] = z;
    cameraTarget[0] = tx, cameraTarget[1] = ty, cameraTarget[2] = tz;
    LookAt();
    SaveCameraMatrix();
    ResetTransformStack();
    ComputeFrustumPlanes();
}

// Only stored. It takes effect at the next LookAt, and Begin3D resets it to (0, 1, 0).
void Ruduviro3D::SetCameraUp(float x, float y, float z) { cameraUp[0] = x, cameraUp[1] = y, cameraUp[2] = z; }

void Ruduviro3D::ComputeFrustumPlanes() {
    float projection[16], modelview[16], clip[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    MultiplyMatrices(projection, modelview, clip);
    // Row r of clip is (clip[r], clip[4 + r], clip[8 + r], clip[12 + r]).
    const int rowOf[6] = {0, 0, 1, 1, 2, 2};
    const float signOf[6] = {-1, 1, 1, -1, -1, 1};
    for (int p = 0; p < 6; ++p) {
        float* plane = frustum[p];
        for (int c = 0; c < 4; ++c) plane[c] = clip[c * 4 + 3] + signOf[p] * clip[c * 4 + rowOf[p]];
        // Unit normals make the plane equation a signed distance, which SphereInFrustum compares
        // with the radius. A zero-length plane is left as it is.
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length > 0)
            for (float& value : frustum[p]) value /= length;
    }
}

// A sphere is rejected only when it lies wholly behind one plane. For example, with radius 2, a
// centre 3 units behind a plane gives false.
bool Ruduviro3D::SphereInFrustum(float x, float y, float z, float radius) const {
    for (const float* plane : frustum)
        if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] < -radius) return false;
    return true;
}

void Ruduviro3D::SetFog(int32_t colour, int32_t mode, float start, float end) {
    // A colour of -1 only switches fog off.
    if (colour == -1) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    // A non-zero mode means exponential fog with start as its density. Otherwise fog is linear,
    // and a range of 0 to 0 uses the near and far distances.
    if (mode != 0) {
        glFogi(GL_FOG_MODE, GL_EXP);
        glFogf(GL_FOG_DENSITY, start);
    } else {
        glFogi(GL_FOG_MODE, GL_LINEAR);
        if (start == 0 && end == 0) {
            start = nearDistance;
            end = farDistance;
        }
        glFogf(GL_FOG_START, start);
        glFogf(GL_FOG_END, end);
    }
    float rgba[4];
    ColourToFloats(colour, rgba, 0);
    glFogfv(GL_FOG_COLOR, rgba);
}

void Ruduviro3D::SetLight(int32_t n, int32_t colour, const float position[3], const float direction[3], float cutoff,
                          bool debugAids) {
    // A negative number sets the shadow light, not an OpenGL light: -1 gives mode 1, -3 gives mode
    // 3 and any other negative gives mode 2. Only mode 3 opens or closes the shadow pass,
    // following whether the cutoff is non-zero.
    if (n < 0) {
        cutoff = std::fabs(cutoff);
        shadowLightOn = cutoff >= 1e-5f;
        std::memcpy(shadowLightPosition, position, sizeof shadowLightPosition);
        float rgba[4];
        ColourToFloats(colour, rgba, 1);
        std::memcpy(shadowLightColour, rgba, sizeof shadowLightColour);
        shadowLightMode = n == -1 ? 1 : n == -3 ? 3 : 2;
        if (shadowLightMode == 3) SetShadowPass(shadowLightOn != 0);
        return;
    }
    // Only the low three bits choose the light, so 9 means light 1.
    const int32_t number = n & 7;
    const GLenum light = GL_LIGHT0 + number;
    // A cutoff of 0 switches the light off, and lighting as a whole goes off once no light
    // remains.
    if (cutoff == 0) {
        glDisable(light);
        lightsMask = static_cast<uint8_t>(lightsMask & ~(1u << number));
        if (lightsMask == 0) glDisable(GL_LIGHTING);
        return;
    }
    glEnable(GL_LIGHTING);
    glEnable(light);
    lightsMask = static_cast<uint8_t>(lightsMask | (1u << number));
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms light positions by the current modelview, so they are taken in the space
    // of the transform active now.
    glPushMatrix();

    float diffuse[4];
    ColourToFloats(colour, diffuse, 1);
    const float noSpecular[4] = {0, 0, 0, 1};
    const Vec3 where = MakeVec3(position);
    Vec3 towards = MakeVec3(direction);
    const bool placeless = where.x == 0 && where.y == 0 && where.z == 0 && towards.x == 0 && towards.y == 0 &&
                           towards.z == 0;
    // With no position and no direction, the light shines from +z with w = 0.
    if (placeless) {
        const float fixed[4] = {0, 0, 1, 0};
        glLightfv(light, GL_POSITION, fixed);
        glLightfv(light, GL_DIFFUSE, diffuse);
        glLightfv(light, GL_SPECULAR, noSpecular);
        glLightf(light, GL_SPOT_CUTOFF, 180);
    } else if (cutoff == 180) {
        glLightf(light, GL_SPOT_CUTOFF, 180);
        towards = NormalisedAbove(towards * -1.0f, kSmallSquare);
        const float at[4] = {towards.x, towards.y, towards.z, 0};
        glLightfv(light, GL_POSITION, at);
        glLightfv(light, GL_DIFFUSE, diffuse);
        glLightfv(light, GL_SPECULAR, noSpecular);
    } else if (cutoff > 90) {
        glLightf(light, GL_SPOT_CUTOFF, 180);
        const float at[4] = {where.x, where.y, where.z, 1};
        glLightfv(light, GL_POSITION, at);
        glLightfv(light, GL_DIFFUSE, diffuse);
        glLightfv(light, GL_SPECULAR, diffuse);
    } else {
        // Cutoffs up to 90 give a spotlight aimed along the normalised direction.
        glLightf(light, GL_SPOT_CUTOFF, cutoff);
        towards = NormalisedAbove(towards, kSmallSquare);
        const float at[4] = {where.x, where.y, where.z, 1};
        const float spot[3] = {towards.x, towards.y, towards.z};
        glLightfv(light, GL_POSITION, at);
        glLightfv(light, GL_SPOT_DIRECTION, spot);
        glLightfv(light, GL_DIFFUSE, diffuse);
        glLightfv(light, GL_SPECULAR, diffuse);
    }
    glPopMatrix();

    if (!debugAids) return;
    DrawDot(where.x, where.y, where.z, 40, 255 + 200 * 256 + 128 * 65536);
    // The aim line is drawn only when the cutoff is not above 90.
    if (!(cutoff > 90)) {
        const Vec3 end = where + NormalisedAbove(MakeVec3(direction), kSmallSquare) * 500.0f;
        DrawLine(where.x, where.y, where.z, end.x, end.y, end.z, 3, 225 + 170 * 256 + 108 * 65536);
    }
}

// The direction points from the camera to the origin, so the cutoff of 180 gives a directional
// light from the camera's side. With the camera at the origin, both vectors are zero and the fixed
// +z light is used.
void Ruduviro3D::SetCameraLight(int32_t n, int32_t colour) {
    const float direction[3] = {-cameraPosition[0], -cameraPosition[1], -cameraPosition[2]};
    SetLight(n, colour, cameraPosition, direction, 180, false);
}

void Ruduviro3D::SetCulling(double mode) {
    // Only the sign of mode counts: 0 turns culling off, a negative value gives -1 and a positive
    // value gives 1.
    commandCullMode = mode == 0 ? 0 : (mode < 0 ? -1 : 1);
    cullMode = static_cast<int8_t>(commandCullMode);
    ApplyCullMode();
}

// While back faces are culled, -1 keeps counter-clockwise faces and 1 keeps clockwise ones.
void Ruduviro3D::ApplyCullMode() {
    if (cullMode == 0) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glFrontFace(cullMode < 0 ? GL_CCW : GL_CW);
    glEnable(GL_CULL_FACE);
}

void Ruduviro3D::SetShadowPass(bool on) {
    // Asking for the state already in force does nothing, so the darkening runs once per pass.
    if ((shadowStencilMode != 0) == on) return;
    // Set first: leaving the pass sets the 2D viewport, which leaves 3D mode again.
    shadowStencilMode = on ? 1 : 0;
    // Colour and depth writes go off, and every fragment that passes the depth test inverts the
    // stencil. An odd count of shadow faces leaves the stencil non-zero.
    if (on) {
        glShadeModel(GL_FLAT);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glDepthMask(GL_FALSE);
        glStencilFunc(GL_ALWAYS, 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        return;
    }
    // The 3D view (viewport, lighting, fog) continues after the darkening.
    GLint viewport[4];
    // The 3D viewport is saved because the 2D viewport set below overwrites the GL viewport and
    // the display's fields.
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int32_t savedViewport[4] = {display->viewportX, display->viewportY, display->viewportWidth,
                                      display->viewportHeight};
    const bool fogWasOn = glIsEnabled(GL_FOG) == GL_TRUE;

    glCullFace(GL_BACK);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    display->SetViewport(0, 0, 0, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_ALPHA_TEST);
    display->currentAlpha = 0.5f;
    glColor4f(1, 1, 1, 0.5f);
    glEnable(GL_STENCIL_TEST);
    // Only pixels whose stencil was left non-zero are darkened, by a half-transparent black
    // rectangle.
    glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Black must darken even while black is the sprites' colour key, which would give
    // the rectangle alpha 0.
    const uint32_t colourKey = display->spriteColourKey;
    display->spriteColourKey = 0xFFFFFFFFu;
    // A 3000 x 2000 rectangle from the origin in 2D coordinates.
    DrawRect(0, 0, 3000, 2000, 0);
    display->spriteColourKey = colourKey;
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    display->currentAlpha = 1.0f;
    glColor4f(1, 1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glShadeModel(GL_SMOOTH);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    // Cleared so that the next shadow pass starts from zero.
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Culling is switched on above with back faces, and ApplyCullMode then restores the script's
    // own cull mode, which may switch it off again.
    ApplyCullMode();

    // Restores the saved 3D viewport in OpenGL and in the display's fields.
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    display->viewportX = savedViewport[0];
    display->viewportY = savedViewport[1];
    display->viewportWidth = savedViewport[2];
    display->viewportHeight = savedViewport[3];
    glEnable(GL_DITHER);
    if (lightsMask != 0) glEnable(GL_LIGHTING);
    if (fogWasOn) glEnable(GL_FOG);
}

// ---------------------------------------------------------------- transform stack

void Ruduviro3D::ResetTransformStack() {
    float identity[16];
    IdentityMatrix(identity);
    currentLevel = 0;
    ResetLevel(levels[0], identity);
}

// Movement3D and Scaling3D empty the level's rotation and matrix lists. For example, a rotation
// followed by a movement on the same level loses the rotation.
void Ruduviro3D::ResetLevelForNewValue() {
    TransformLevel& level = levels[currentLevel];
    float parent[16];
    if (currentLevel == 0) {
        IdentityMatrix(parent);
    } else {
        UpdateLevel(currentLevel - 1);
        std::memcpy(parent, levels[currentLevel - 1].result, sizeof parent);
    }
    std::memcpy(level.result, parent, sizeof parent);
    level.valid = 0;
    level.rotationCount = 0;
    level.matrixCount = 0;
}

void Ruduviro3D::Movement3D(float x, float y, float z) {
    ResetLevelForNewValue();
    float* movement = levels[currentLevel].movement;
    movement[0] = x, movement[1] = y, movement[2] = z;
}

void Ruduviro3D::Scaling3D(float x, float y, float z) {
    ResetLevelForNewValue();
    float* scaling = levels[currentLevel].scaling;
    scaling[0] = x, scaling[1] = y, scaling[2] = z;
}

void Ruduviro3D::Rotation3D(float angle, float x, float y, float z) {
    TransformLevel& level = levels[currentLevel];
    // Rotations beyond kLevelListSize are silently ignored.
    if (level.rotationCount >= kLevelListSize) return;
    float* rotation = level.rotations[level.rotationCount++];
    rotation[0] = angle, rotation[1] = x, rotation[2] = y, rotation[3] = z;
    level.valid = 0;
}

bool Ruduviro3D::MultMatrix3D(const float matrix[16]) {
    TransformLevel& level = levels[currentLevel];
    if (level.matrixCount >= kLevelListSize) return false;
    std::memcpy(level.matrices[level.matrixCount++], matrix, sizeof level.matrices[0]);
    level.valid = 0;
    return true;
}

void Ruduviro3D::PushMatrix3D() {
    // At the deepest level the push is ignored. The level is resolved first, so the child starts
    // from a current result.
    if (currentLevel >= kTransformLevelCount - 1) return;
    UpdateLevel(currentLevel);
    const float* parent = levels[currentLevel].result;
    ++currentLevel;
    ResetLevel(levels[currentLevel], parent);
}

void Ruduviro3D::PopMatrix3D() {
    // Popping at level 0 resets the whole stack instead of failing.
    if (currentLevel > 0) {
        --currentLevel;
        return;
    }
    ResetTransformStack();
}

void Ruduviro3D::UpdateLevel(int32_t index) {
    TransformLevel& level = levels[index];
    if (level.valid) return;
    // Always from the parent's result, so a level changed after it was last used does not
    // apply its old values twice.
    float result[16];
    if (index == 0) {
        IdentityMatrix(result);
    } else {
        UpdateLevel(index - 1);
        std::memcpy(result, levels[index - 1].result, sizeof result);
    }
    // result = parent x matrices x translation x rotations x scaling. A vertex is therefore scaled
    // first, then turned by the first rotation added, then the next, then moved.
    for (int32_t i = 0; i < level.matrixCount; ++i) MultiplyMatrices(result, level.matrices[i], result);
    const float* movement = level.movement;
    if (movement[0] != 0 || movement[1] != 0 || movement[2] != 0) {
        float translation[16];
        IdentityMatrix(translation);
        translation[12] = movement[0], translation[13] = movement[1], translation[14] = movement[2];
        MultiplyMatrices(result, translation, result);
    }
    for (int32_t i = level.rotationCount - 1; i >= 0; --i) {
        const float* r = level.rotations[i];
        // Rotations with a near-zero axis are skipped.
        if (r[1] * r[1] + r[2] * r[2] + r[3] * r[3] < 0.0001f * 0.0001f) continue;
        float rotation[16];
        RotationMatrix(r[0], r[1], r[2], r[3], rotation);
        MultiplyMatrices(result, rotation, result);
    }
    const float* scaling = level.scaling;
    if (scaling[0] != 1 || scaling[1] != 1 || scaling[2] != 1) {
        float scale[16];
        IdentityMatrix(scale);
        scale[0] = scaling[0], scale[5] = scaling[1], scale[10] = scaling[2];
        MultiplyMatrices(result, scale, result);
    }
    std::memcpy(level.result, result, sizeof result);
    level.valid = 1;
}

// Returns the current level's result, rebuilt first if it is stale. The pointer stays tied to that
// level's storage.
const float* Ruduviro3D::UpdateTransform() {
    UpdateLevel(currentLevel);
    return levels[currentLevel].result;
}

// ---------------------------------------------------------------- primitives

void Ruduviro3D::BeginPrimitive(int32_t colour) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glEnable(GL_COLOR_MATERIAL);
    float rgba[4];
    ColourToFloats(colour, rgba, 1);
    glColor4fv(rgba);
    if (lightsMask != 0) glDisable(GL_LIGHTING);
    BindSprite(*display, -1, -1, false);
}

void Ruduviro3D::EndPrimitive() {
    glDisable(GL_COLOR_MATERIAL);
    // The colour is set back to white with the display's alpha, as Begin3D sets it.
    glColor4f(1, 1, 1, display->currentAlpha);
    if (lightsMask != 0) glEnable(GL_LIGHTING);
    glPopMatrix();
}

void Ruduviro3D::DrawDot(float x, float y, float z, float size, int32_t colour) {
    BeginPrimitive(colour);
    glEnable(GL_POINT_SMOOTH);
    glPointSize(ClampSize(size));
    glBegin(GL_POINTS);
    glVertex3f(x, y, z);
    glEnd();
    glPointSize(1);
    glDisable(GL_POINT_SMOOTH);
    EndPrimitive();
}

void Ruduviro3D::DrawLine(float x1, float y1, float z1, float x2, float y2, float z2, float width, int32_t colour) {
    BeginPrimitive(colour);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(ClampSize(width));
    glBegin(GL_LINES);
    glVertex3f(x1, y1, z1);
    glVertex3f(x2, y2, z2);
    glEnd();
    glLineWidth(1);
    glDisable(GL_LINE_SMOOTH);
    EndPrimitive();
}

// Loading the camera matrix makes the axes ignore the transform stack. Each axis is a shaft plus
// two arrow heads, 20 units long.
void Ruduviro3D::DrawAxes(float x, float y, float z) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(cameraMatrix);
    glTranslatef(x, y, z);
    glScalef(20, 20, 20);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // Each axis: the shaft, then two arrow heads in the two planes that hold the axis.
    const float arrow[8][3] = {{0, 0, 0},     {1, 0, 0},  {0.75f, 0.25f, 0}, {0.75f, -0.25f, 0},
                               {1, 0, 0},     {0.75f, 0, 0.25f}, {0.75f, 0, -0.25f}, {1, 0, 0}};
    for (int axis = 0; axis < 3; ++axis) {
        glColor4f(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, 1.0f);
        glBegin(GL_LINE_STRIP);
        // The x pattern with its coordinates turned so that x lands on this axis.
        for (const float* v : arrow) glVertex3f(v[(3 - axis) % 3], v[(4 - axis) % 3], v[(5 - axis) % 3]);
        glEnd();
    }
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_COLOR_MATERIAL);
    // Texturing is switched back on only when a sprite is still bound.
    if (display->boundSprite >= 0) glEnable(GL_TEXTURE_2D);
    if (lightsMask != 0) glEnable(GL_LIGHTING);
    glColor4f(1, 1, 1, display->currentAlpha);
    glPopMatrix();
}

// ---------------------------------------------------------------- textures and shaders

void Ruduviro3D::SetTextures(int32_t a, int32_t b) {
    currentTextures[0] = a;
    currentTextures[1] = b;
    // Mipmapping follows mipmapFlag, and the sampler uniforms are set again for the selected
    // shader.
    BindSprite(*display, a, b, mipmapFlag != 0);
    if (currentShader >= 0) {
        SetIntegerUniform("TextureID1", 0);
        SetIntegerUniform("TextureID2", 1);
    }
}

void Ruduviro3D::SetIntegerUniform(const char* name, int32_t value) {
    // Returns silently when the extension is missing, no valid shader slot is selected, or the
    // shader has no uniform by that name.
    if (glext::glGetUniformLocationARB == nullptr || glext::glUniform1iARB == nullptr) return;
    if (currentShader < 0 || currentShader >= kShaderSlotCount) return;
    const GLint location = glext::glGetUniformLocationARB(shaderSlots[currentShader].program, name);
    if (location == -1) return;
    glext::glUniform1iARB(location, value);
}
