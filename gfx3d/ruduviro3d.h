// Ruduviro3D: the engine-wide 3D scene object. It switches the display from 2D into a
// perspective or orthographic 3D view and back, places the camera, switches OpenGL
// lights, fog and culling, keeps the object transform stack, draws debugging
// primitives and owns the table of mesh objects (gfx3d/mesh_object.h).
//
// The transform stack has 16 levels. A level keeps what the program gave it (stored
// matrices, a movement, rotations, a scaling) and the combined result, which starts
// from the result of the level below: a vertex is scaled, turned by the first rotation
// given, then by the next, moved, transformed by the stored matrices (the last first)
// and then by the parent level.
//
// Stencil shadows: while the shadow pass is on, colour and depth writes are off and
// drawn objects only mark their shadow volumes in the stencil buffer; leaving the pass
// darkens every marked pixel by half and clears the stencil buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx2d/opengl_ruduviro.h"
#include "gfx3d/matrix_math.h"
#include "gfx3d/mesh_object.h"

constexpr int32_t kObjectCount = 4096;
constexpr int32_t kTransformLevelCount = 16;
constexpr int32_t kLevelListSize = 16;  // rotations and matrices one level holds
constexpr int32_t kShaderSlotCount = 255;

struct TransformLevel {
    int32_t matrixCount = 0;
    int32_t rotationCount = 0;
    float rotations[kLevelListSize][4] = {};  // angle in degrees, axis x, y, z
    float scaling[3] = {1, 1, 1};
    float movement[3] = {0, 0, 0};
    float matrices[kLevelListSize][16] = {};
    float result[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t valid = 1;
};

// A shader program and its two stages (ARB object handles, 0 when absent).
struct ShaderSlot {
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    uint32_t fragmentShader = 0;
};

// Frustum planes, in the order they are stored.
enum FrustumPlane { kRightPlane, kLeftPlane, kBottomPlane, kTopPlane, kFarPlane, kNearPlane };

class Ruduviro3D {
public:
    explicit Ruduviro3D(OpenGLRuduviro* display);
    virtual ~Ruduviro3D();
    Ruduviro3D(const Ruduviro3D&) = delete;
    Ruduviro3D& operator=(const Ruduviro3D&) = delete;

    // Scene and view.
    void Begin3D(float nearDistance, float farDistance, float fov);
    void End3D();
    void SetCamera(float x, float y, float z, float tx, float ty, float tz);
    void SetCameraUp(float x, float y, float z);
    void ComputeFrustumPlanes();
    bool SphereInFrustum(float x, float y, float z, float radius) const;
    void SetFog(int32_t colour, int32_t mode, float start, float end);
    // n >= 0: OpenGL light n AND 7; n < 0: the shadow-casting light.
    void SetLight(int32_t n, int32_t colour, const float position[3], const float direction[3], float cutoff,
                  bool debugAids);
    void SetCameraLight(int32_t n, int32_t colour);
    void SetCulling(double mode);
    void ApplyCullMode();
    void ClearDepth();
    void SetShadowPass(bool on);

    // The transform stack.
    void Movement3D(float x, float y, float z);
    void Scaling3D(float x, float y, float z);
    void Rotation3D(float angle, float x, float y, float z);
    // Appends a column-major matrix; false when the level already holds 16.
    bool MultMatrix3D(const float matrix[16]);
    void PushMatrix3D();
    void PopMatrix3D();
    // Brings the current level's result up to date and answers it.
    const float* UpdateTransform();

    // Debugging primitives.
    void DrawDot(float x, float y, float z, float size, int32_t colour);
    void DrawLine(float x1, float y1, float z1, float x2, float y2, float z2, float width, int32_t colour);
    void DrawAxes(float x, float y, float z);

    // Textures of the following drawing (sprite numbers, -1 for none).
    void SetTextures(int32_t a, int32_t b);
    // Sets an integer uniform of the current shader by name; nothing without one.
    void SetIntegerUniform(const char* name, int32_t value);

    // Mesh objects: the entry of an object number, null outside 0 ... 4095.
    ObjectEntry* Entry(int32_t number);
    void DrawObject(int32_t number, int32_t frame);

    // Scene state.
    EngineArray<ObjectEntry> objects;
    float frustum[6][4] = {};
    int32_t currentShader = -1;
    uint8_t shadowStencilMode = 0;
    int8_t cullMode = 0;
    TransformLevel levels[kTransformLevelCount];
    int32_t currentLevel = 0;
    float cameraMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float textureOffset[2] = {0, 0};
    uint8_t lightsMask = 0;
    uint8_t sphereMapping = 0;
    OpenGLRuduviro* display;
    uint8_t shadowLightOn = 0;
    uint8_t shadowLightMode = 2;
    float shadowLightPosition[3] = {0, 0, 0};
    float shadowLightColour[3] = {0, 0, 0};
    float cameraUp[3] = {0, 1, 0};
    float cameraPosition[3] = {0, 0, 0};
    float cameraTarget[3] = {0, 0, -1};
    float cullingTangent = 0;
    float nearDistance = 0;
    float farDistance = 0;
    int32_t autoNormalMode = 2;
    ShaderSlot shaderSlots[kShaderSlotCount];
    bool reportMissingShaders = true;    // missing shader support is reported once

    // Values of the command layer.
    int32_t currentTextures[2] = {-1, -1};
    int32_t mipmapFlag = 0;
    int32_t commandCullMode = 0;
    int32_t objectBeingBuilt = -1;       // the object StartObject3D opened, -1 for none
    std::vector<uint8_t> shadingRamp;    // the cel-shading ramp; empty until first needed
    int32_t lastHitVertex = -1;          // first vertex of the triangle the last collision test hit

private:
    void LookAt();
    void SaveCameraMatrix();
    void ResetTransformStack();
    void UpdateLevel(int32_t level);
    void ResetLevelForNewValue();
    void BeginPrimitive(int32_t colour);
    void EndPrimitive();
    // How the shadow-casting light draws a part: off, dot-3 bump lighting, cel shading
    // with ramp and outline, stencil shadow volumes, or a mode with no effect.
    enum class LightMode { None, Bump, Cel, ShadowVolume, Other };
    void DrawPart(MeshObjectX& part, int32_t frame, uint32_t texture0, uint32_t texture1);
    void PrepareLighting(MeshObjectX& part, LightMode mode);
    const EngineArray<MeshVertex>* VerticesToDraw(MeshObjectX& part, const MeshFrame& frame, LightMode mode,
                                                  const Vec3& light);
    void BindBumpLighting(const uint8_t* base, uint32_t texture1);
    void BindCelShading(MeshObjectX& part, const uint8_t* base, uint32_t texture0);
    void BindPlainTextures(MeshObjectX& part, const uint8_t* base, uint32_t texture0, uint32_t texture1);
    void DrawTriangleArrays(const float transform[16], const uint8_t* base, int32_t count);
    void DrawShadowVolume(MeshObjectX& part, const MeshFrame& frame, const float transform[16], const float light[3]);
    void DrawOutline(MeshObjectX& part, const MeshFrame& frame, const float transform[16], uint32_t texture0,
                     uint32_t texture1);
    bool MakeRampTexture(MeshObjectX& part);
};

// The scene object; null before start-up and after shutdown.
extern Ruduviro3D* scene3D;

// Start-up and shutdown: make the scene object for the display, and destroy it (while
// the OpenGL context still exists).
void CreateScene3D(OpenGLRuduviro* display);
void DestroyScene3D();
// Whether there is a scene object; before a command works on it, the 2D layer's waiting
// sprites are drawn and GL state is the scene's to set (HandOverGLState).
bool Enter3D();
// Switches the 3D engine back to 2D mode: a shadow pass still open ends (darkening
// what it marked). Safe without a scene object.
void LeaveScene3D();
// The frame end: no shader program stays selected into the next frame (gfx3d/shaders.cpp).
// Safe without a scene object.
void ResetShader3D();
