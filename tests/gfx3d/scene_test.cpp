// The scene object's state as OpenGL sees it: projection, camera and frustum, the
// transform stack, fog, lights and culling.
#include <cmath>

#include "gfx3d/matrix_math.h"
#include "gfx3d_test_support.h"

namespace gfx3dtest {
namespace {

// Multiplying by this converts degrees to radians for the `std::tan`, `sin` and `cos` checks.
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// Reads a GL matrix as 16 floats in OpenGL's column-major order.
std::vector<float> GlMatrix(GLenum which) {
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
}

Vec3 Transformed(const float* m, Vec3 p) { return TransformPoint(m, p); }

// Compares each component within 1e-4, enough for single-precision rotations.
void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

TEST_F(SceneTest, CullingTangentWidensTheFieldOfViewByFiveDegreesUpTo89) {
    struct Case {
        double fov, angle;
    } cases[] = {{85, 89}, {45, 50}, {84, 89}, {120, 89}, {-30, 89}};
    for (const Case& c : cases) {
        Begin3D(1, 100, c.fov);
        EXPECT_NEAR(Scene().cullingTangent, std::tan(c.angle * kDegrees), 1e-3) << c.fov;
    }
}

TEST_F(SceneTest, PerspectiveAndOrthographicProjections) {
    // Near 2, far 100 and a 90° field give a half height of 2, so `p[5]` = 2·2/4 = 1 and `p[0]` =
    // 1/(640/480) = 0.75.
    Begin3D(2, 100, 90);  // half height = near * tan(45 degrees) = 2
    std::vector<float> p = GlMatrix(GL_PROJECTION_MATRIX);
    EXPECT_NEAR(p[5], 2.0f / 2.0f, 1e-5);           // 2 near / (top - bottom)
    EXPECT_NEAR(p[0], 1.0f / (640.0f / 480.0f), 1e-5);  // the viewport's aspect
    // A zero in `p[15]` marks a perspective matrix.
    EXPECT_FLOAT_EQ(p[15], 0.0f);

    // A negative field of view selects an orthographic projection.
    Begin3D(2, 100, -60);  // half height = 100 * near * tan(30 degrees)
    p = GlMatrix(GL_PROJECTION_MATRIX);
    const double half = 100 * 2 * std::tan(30 * kDegrees);
    EXPECT_NEAR(p[5], 1.0 / half, 1e-6);  // 2 / (top - bottom)
    // An orthographic matrix has 1 in `p[15]` and 0 in `p[11]`, so w stays 1.
    EXPECT_FLOAT_EQ(p[15], 1.0f);
    EXPECT_FLOAT_EQ(p[11], 0.0f);
}

TEST_F(SceneTest, Begin3DUsesTheViewportOfTheDisplay) {
    display->SetViewport(100, 50, 200, 100);
    Begin3D(1, 100, 60);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 100);
    // The display counts y from the top and GL from the bottom: 480 − 100 − 50 = 330.
    EXPECT_EQ(viewport[1], 480 - 100 - 50);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
    // The 200×100 viewport has aspect 2, so x scales by half of y.
    EXPECT_NEAR(GlMatrix(GL_PROJECTION_MATRIX)[0], GlMatrix(GL_PROJECTION_MATRIX)[5] / 2, 1e-5);
    End3D();
    // `End3D` restores the full 640-wide viewport and turns the depth test off.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
}

TEST_F(SceneTest, CameraLooksAtItsTargetAndTheFrustumFollows) {
    Begin3D(1, 100, 60);
    // Camera at (10, 0, 0) looking along -z, so a point 5 units ahead maps to (0, 0, -5) in eye
    // space.
    SetCamera(10, 0, 0, 10, 0, -10);
    std::vector<float> m = GlMatrix(GL_MODELVIEW_MATRIX);
    ExpectNear(Transformed(m.data(), {10, 0, -5}), {0, 0, -5}, "target ahead");
    EXPECT_TRUE(Scene().SphereInFrustum(10, 0, -5, 0.1f));
    EXPECT_FALSE(Scene().SphereInFrustum(10, 0, 5, 0.1f));     // behind
    // The far plane is 100 away and this point is 150 away; a radius of 60 reaches back to 90,
    // inside the frustum.
    EXPECT_FALSE(Scene().SphereInFrustum(10, 0, -150, 1));     // past far
    EXPECT_TRUE(Scene().SphereInFrustum(10, 0, -150, 60));     // reaches back inside
    EXPECT_FALSE(Scene().SphereInFrustum(10, 50, -5, 1));      // above
    // Each plane's normal has unit length, so a signed distance compares directly with a sphere's
    // radius.
    for (const float* plane : Scene().frustum)
        EXPECT_NEAR(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2], 1.0f, 1e-4);

    // The new up vector takes effect at the next `SetCamera`.
    SetCameraUp(1, 0, 0);  // x is up: world +x lands on the screen's +y
    SetCamera(0, 0, 0, 0, 0, -1);
    m = GlMatrix(GL_MODELVIEW_MATRIX);
    ExpectNear(Transformed(m.data(), {1, 0, -1}), {0, 1, -1}, "up vector");
    // The scene keeps its own copy of the view matrix, equal to GL's modelview.
    EXPECT_EQ(std::vector<float>(Scene().cameraMatrix, Scene().cameraMatrix + 16), m);
}

// Returns the combined matrix of every level up to the current one.
const float* Transform() { return scene3D->UpdateTransform(); }

TEST_F(SceneTest, TransformsApplyScalingThenRotationsThenMovementThenTheParent) {
    Begin3D(1, 100, 60);
    Movement3D(10, 0, 0);
    Rotation3D(90, 0, 0, 1);   // first given: applied first
    Rotation3D(90, 0, 2, 0);   // then about +y
    // Starts the level afresh: the movement (10, 0, 0) stays and both rotations above are dropped.
    Scaling3D(2, 2, 2);        // starts the level afresh: movement stays, rotations go
    Rotation3D(90, 0, 0, 1);
    // The point (1,0,0) is scaled to (2,0,0), turned 90° about z to (0,2,0), then moved to
    // (10,2,0).
    ExpectNear(Transformed(Transform(), {1, 0, 0}), {10, 2, 0}, "scaled, turned, moved");

    Movement3D(0, 0, 0);
    Scaling3D(1, 1, 1);
    Rotation3D(90, 0, 0, 1);
    // Turning 90° about -y sends z to -x, where +y would send it to +x.
    Rotation3D(90, 0, -1, 0);  // a negative axis turns the other way
    ExpectNear(Transformed(Transform(), {1, 0, 0}), {0, 1, 0}, "x to y, y stays");
    ExpectNear(Transformed(Transform(), {0, 0, 1}), {-1, 0, 0}, "z about -y");

    Movement3D(0, 0, 0);
    // `Movement3D` cleared the earlier rotations; 120° about (1,1,1) sends x to y, y to z and z to
    // x.
    Rotation3D(120, 1, 1, 1);  // the general axis: a cyclic turn of the axes
    ExpectNear(Transformed(Transform(), {1, 0, 0}), {0, 1, 0}, "general axis");
    // The axis length is about 1.4e-5.
    Rotation3D(45, 0.00001, 0, 0.00001);  // shorter than 0.0001: skipped
    ExpectNear(Transformed(Transform(), {1, 0, 0}), {0, 1, 0}, "tiny axis");

    Movement3D(5, 0, 0);
    PushMatrix3D();
    Movement3D(0, 1, 0);
    Rotation3D(90, 0, 0, 1);
    // The child turns (1,0,0) to (0,1,0), moves it to (0,2,0), then the parent adds 5 in x.
    ExpectNear(Transformed(Transform(), {1, 0, 0}), {5, 2, 0}, "child after parent");
    PopMatrix3D();
    // After the pop only the parent's movement of 5 applies: (1,0,0) becomes (6,0,0).
    ExpectNear(Transformed(Transform(), {1, 0, 0}), {6, 0, 0}, "parent again");
}

TEST_F(SceneTest, MovementAfterRotationDiscardsTheLevelsRotations) {
    Begin3D(1, 100, 60);
    Rotation3D(90, 0, 0, 1);
    Movement3D(0, 0, 3);
    // Had the rotation stayed, (1,0,0) would have become (0,1,3).
    ExpectNear(Transformed(Transform(), {1, 0, 0}), {1, 0, 3}, "no rotation left");
}

TEST_F(SceneTest, ALevelChangedAfterUseDoesNotApplyItsOldValuesTwice) {
    Begin3D(1, 100, 60);
    Movement3D(1, 0, 0);
    Transform();
    Rotation3D(90, 0, 0, 1);
    // The movement computed before the rotation is applied once, after the turn: (0,1,0) +
    // (1,0,0).
    ExpectNear(Transformed(Transform(), {1, 0, 0}), {1, 1, 0}, "moved once");
    Movement3D(2, 0, 0);
    PushMatrix3D();  // takes the parent as it is now
    // `PushMatrix3D` bakes in the movement (2,0,0) set after the last `Transform`.
    ExpectNear(Transformed(Transform(), {0, 0, 0}), {2, 0, 0}, "pushed onto the new movement");
}

TEST_F(SceneTest, PopAtTheBottomLevelResetsItToTheIdentity) {
    Begin3D(1, 100, 60);
    Movement3D(1, 2, 3);
    Scaling3D(2, 2, 2);
    Rotation3D(30, 0, 1, 0);
    // At level 0 there is no parent, so a pop resets the level to identity instead.
    PopMatrix3D();
    EXPECT_EQ(Scene().currentLevel, 0);
    EXPECT_TRUE(IsIdentityMatrix(Transform()));
    const TransformLevel& level = Scene().levels[0];
    EXPECT_EQ(level.rotationCount, 0);
    EXPECT_EQ(level.scaling[0], 1);
    EXPECT_EQ(level.movement[0], 0);
}

TEST_F(SceneTest, LevelsHoldSixteenRotationsAndMatricesAndTheStackSixteenLevels) {
    Begin3D(1, 100, 60);
    // The 17th rotation is refused, so 16 × 10° = 160° remain.
    for (int i = 0; i < 17; ++i) Rotation3D(10, 0, 0, 1);
    EXPECT_EQ(Scene().levels[0].rotationCount, 16);
    ExpectNear(Transformed(Transform(), {1, 0, 0}), {static_cast<float>(std::cos(160 * kDegrees)),
                                                     static_cast<float>(std::sin(160 * kDegrees)), 0},
               "sixteen rotations");

    RtArray<double> move;
    move.Dimension(16);
    // Indices 0, 5, 10 and 15 are the diagonal of a column-major 4×4 matrix, so the matrix starts
    // as the identity.
    for (int i = 0; i < 16; ++i) move.At(i) = (i % 5 == 0) ? 1 : 0;
    // Element 12 is the x translation in column-major order.
    move.At(12) = 1;  // translate x by 1
    Movement3D(0, 0, 0);
    for (int i = 0; i < 17; ++i) MultMatrix3D(move);
    EXPECT_EQ(Scene().levels[0].matrixCount, 16);
    // 16 accepted matrices move the origin 16 units; a 17th would have made it 17.
    ExpectNear(Transformed(Transform(), {0, 0, 0}), {16, 0, 0}, "the 17th matrix is refused");

    RtArray<double> square;
    square.Dimension(4, 4);
    RtArray<double> fifteen;
    fifteen.Dimension(15);
    Movement3D(0, 0, 0);
    // Both a two-dimensional 4×4 array and a 15-element array are refused, so the count stays 0
    // after the `Movement3D` reset.
    MultMatrix3D(square);
    MultMatrix3D(fifteen);
    EXPECT_EQ(Scene().levels[0].matrixCount, 0);

    // 16 levels are numbered 0…15, and pushes past the last keep the level at 15.
    for (int i = 0; i < 20; ++i) PushMatrix3D();
    EXPECT_EQ(Scene().currentLevel, 15);
}

TEST_F(SceneTest, FogLinearFromNearToFarOrExponentialOrOff) {
    Begin3D(2, 300, 60);
    // Mode 0 is linear fog from the near to the far clip distance; 0x0080FF holds red 255 and
    // green 128.
    SetFog(0x0080FF, 0, 0, 0);
    EXPECT_EQ(glIsEnabled(GL_FOG), GL_TRUE);
    float value = 0;
    glGetFloatv(GL_FOG_START, &value);
    EXPECT_FLOAT_EQ(value, 2);
    glGetFloatv(GL_FOG_END, &value);
    EXPECT_FLOAT_EQ(value, 300);
    float colour[4];
    glGetFloatv(GL_FOG_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1);
    EXPECT_NEAR(colour[1], 128 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(colour[2], 0);

    // Mode 1 selects `GL_EXP` with the given density.
    SetFog(0, 1, 0.25, 0);
    GLint mode = 0;
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_EXP);
    glGetFloatv(GL_FOG_DENSITY, &value);
    EXPECT_FLOAT_EQ(value, 0.25f);

    // A colour of -1 switches fog off.
    SetFog(-1, 0, 0, 0);
    EXPECT_EQ(glIsEnabled(GL_FOG), GL_FALSE);
}

TEST_F(SceneTest, LightKindsByPositionDirectionAndCutoff) {
    Begin3D(1, 100, 60);  // the camera at the origin: eye and world coordinates agree
    struct Case {
        const char* what;
        int32_t n;
        float position[3], direction[3], cutoff;
        GLenum light;
        float expectPosition[4];
        float expectCutoff;
    } cases[] = {
        {"fixed whatever the cutoff", 0, {0, 0, 0}, {0, 0, 0}, 45, GL_LIGHT0, {0, 0, 1, 0}, 180},
        {"directional: towards the light", 1, {5, 5, 5}, {0, -2, 0}, 180, GL_LIGHT1, {0, 1, 0, 0}, 180},
        {"point", 2, {1, 2, 3}, {0, 0, 0}, 120, GL_LIGHT2, {1, 2, 3, 1}, 180},
        {"spot", 3, {1, 2, 3}, {0, 0, -4}, 30, GL_LIGHT3, {1, 2, 3, 1}, 30},
        {"number 9 is light 1", 9, {0, 0, 0}, {0, 0, 0}, 90, GL_LIGHT1, {0, 0, 1, 0}, 180},
    };
    for (const Case& c : cases) {
        SetLight(c.n, 0xFFFFFF, c.position[0], c.position[1], c.position[2], c.direction[0], c.direction[1],
                 c.direction[2], c.cutoff);
        EXPECT_EQ(glIsEnabled(c.light), GL_TRUE) << c.what;
        float position[4], cutoff = 0;
        glGetLightfv(c.light, GL_POSITION, position);
        glGetLightfv(c.light, GL_SPOT_CUTOFF, &cutoff);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(position[k], c.expectPosition[k], 1e-5) << c.what << " " << k;
        EXPECT_FLOAT_EQ(cutoff, c.expectCutoff) << c.what;
    }
    float spot[3];
    glGetLightfv(GL_LIGHT3, GL_SPOT_DIRECTION, spot);
    // The spot direction (0,0,-4) is normalised to (0,0,-1).
    EXPECT_NEAR(spot[2], -1, 1e-6);
    // One bit per enabled light; 9 landed on light 1, so lights 0 to 3 are set.
    EXPECT_EQ(Scene().lightsMask, 0x0F);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);

    // A zero colour with a zero cutoff switches each light off; lighting itself goes off once no
    // bit is left.
    for (int32_t n : {0, 9, 2, 3}) SetLight(n, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(glIsEnabled(GL_LIGHT1), GL_FALSE);
    EXPECT_EQ(Scene().lightsMask, 0);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);

    SetCamera(0, 0, 10, 0, 0, 0);
    // The camera light sits in eye coordinates, so its position stays (0,0,1,0) wherever the
    // camera is.
    SetCameraLight(4, 0x00FF00);
    float position[4], diffuse[4];
    glGetLightfv(GL_LIGHT4, GL_POSITION, position);  // eye coordinates: from the viewer
    glGetLightfv(GL_LIGHT4, GL_DIFFUSE, diffuse);
    EXPECT_NEAR(position[2], 1, 1e-5);
    EXPECT_FLOAT_EQ(diffuse[1], 1);
    EXPECT_FLOAT_EQ(diffuse[0], 0);
}

TEST_F(SceneTest, NegativeLightNumbersSetTheShadowCastingLight) {
    Begin3D(1, 100, 60);
    struct Case {
        int32_t n;
        float cutoff;
        uint8_t on, mode, stencilPass;
    } cases[] = {{-1, 1, 1, 1, 0}, {-2, -45, 1, 2, 0}, {-7, 1, 1, 2, 0}, {-3, 1, 1, 3, 1}, {-3, 0, 0, 3, 0}};
    for (const Case& c : cases) {
        SetLight(c.n, 0x8000FF, 1, 2, 3, 0, 0, 0, c.cutoff);
        EXPECT_EQ(Scene().shadowLightOn, c.on) << c.n;
        EXPECT_EQ(Scene().shadowLightMode, c.mode) << c.n;
        EXPECT_EQ(Scene().shadowStencilMode, c.stencilPass) << c.n;
    }
    EXPECT_FLOAT_EQ(Scene().shadowLightPosition[2], 3);
    // The colour 0x8000FF has 0x80 in its blue byte, i.e. 128/255.
    EXPECT_FLOAT_EQ(Scene().shadowLightColour[2], 128 / 255.0f);
    // The shadow light never sets a bit among the ordinary lights.
    EXPECT_EQ(Scene().lightsMask, 0);
}

TEST_F(SceneTest, CullingModeBySign) {
    Begin3D(1, 100, 60);
    struct Case {
        double mode;
        GLboolean enabled;
        GLint front;
        int32_t kept;
    } cases[] = {{0.5, GL_TRUE, GL_CW, 1}, {-2, GL_TRUE, GL_CCW, -1}, {0, GL_FALSE, GL_CCW, 0}};
    for (const Case& c : cases) {
        SetCulling(c.mode);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), c.enabled) << c.mode;
        GLint front = 0;
        glGetIntegerv(GL_FRONT_FACE, &front);
        if (c.enabled) {
            EXPECT_EQ(front, c.front) << c.mode;
        }
        EXPECT_EQ(Scene().commandCullMode, c.kept) << c.mode;
    }
    SetCulling(3);
    // `Begin3D` resets culling to off.
    Begin3D(1, 100, 60);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);
    EXPECT_EQ(Scene().commandCullMode, 0);
}

TEST_F(SceneTest, EndingTheShadowPassKeepsTheSceneGoing) {
    display->SetViewport(100, 50, 200, 100);
    Begin3D(1, 100, 60);
    SetLight(0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 180);
    SetFog(0, 0, 0, 0);
    SetCulling(1);
    SetLight(-3, 0xFFFFFF, 0, 5, 0, 0, 0, 0, 1);
    EXPECT_EQ(Scene().shadowStencilMode, 1);
    // A cutoff of 0 ends the stencil pass. The state set before it must come back: the 200-wide
    // viewport, lighting, fog, the depth test, clockwise front faces and full alpha, with the
    // stencil test off.
    SetLight(-3, 0xFFFFFF, 0, 5, 0, 0, 0, 0, 0);
    EXPECT_EQ(Scene().shadowStencilMode, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 100);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(display->viewportWidth, 200);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_FOG), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW);
    EXPECT_FLOAT_EQ(display->currentAlpha, 1.0f);
    End3D();
}

TEST_F(SceneTest, TextureStateCommands) {
    SetAutoNormals3D(5);
    // The value 5 is stored as 2.
    EXPECT_EQ(Scene().autoNormalMode, 2);
    SetSphereMapping3D(0.1);
    // Any nonzero value switches sphere mapping on.
    EXPECT_EQ(Scene().sphereMapping, 1);
    SetTextureOffset3D(0.5, -1);
    EXPECT_FLOAT_EQ(Scene().textureOffset[1], -1);
    SetTextureMode3D(1);
    EXPECT_EQ(Scene().mipmapFlag, 1);
    gfxtest::SolidSprite(5, 8, 8, 0x0000FF);
    SetTextures3D(5, -1);
    EXPECT_EQ(Scene().currentTextures[0], 5);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);
    // `Begin3D` clears the textures, sphere mapping and texture offset and disables 2D texturing.
    Begin3D(1, 100, 60);
    EXPECT_EQ(Scene().currentTextures[0], -1);
    EXPECT_EQ(Scene().sphereMapping, 0);
    EXPECT_FLOAT_EQ(Scene().textureOffset[1], 0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
}

TEST_F(SceneTest, ShadingRampTakesBytesOfEachElement) {
    RtArray<double> ramp;
    ramp.Dimension(4);
    ramp.At(0) = 0;
    ramp.At(1) = 0.5;
    ramp.At(2) = 1;
    ramp.At(3) = 2;  // 510: its low 8 bits
    SetShadingRamp3D(ramp);
    // Each element is scaled by 255 and truncated to its low byte: 0.5 gives 127, and 2 gives 510,
    // whose low byte is 254.
    EXPECT_EQ(Scene().shadingRamp, (std::vector<uint8_t>{0, 127, 255, 254}));
    RtArray<double> empty;
    SetShadingRamp3D(empty);
    // An empty ramp becomes the single entry 255.
    EXPECT_EQ(Scene().shadingRamp, (std::vector<uint8_t>{255}));
}

}  // namespace
}  // namespace gfx3dtest
