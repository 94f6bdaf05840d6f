// Mesh objects: the records of a 3D object and the geometry done on them.
//
// An object entry holds one or more parts (several for a world file). A part holds
// animation frames; each frame keeps its source vertices as built or loaded, in which
// marker vertices (colour values -1 ... -4) start runs of separate triangles (-1),
// strips (-2) and fans (-3), and the triangle list that Build assembles from them,
// three vertices per triangle. The vertex record is the interleaved layout handed to
// OpenGL with a stride of 92 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx3d/engine_array.h"

constexpr int32_t kMeshNormalCount = 256;
// 162 unit vectors, then zero vectors (gfx3d/mesh_normals.cpp).
extern const float kMeshNormalTable[kMeshNormalCount][3];
constexpr int32_t kUsedMeshNormals = 162;

// Colour values of marker vertices.
constexpr uint32_t kMarkerTriangles = 0xFFFFFFFFu;  // -1
constexpr uint32_t kMarkerStrip = 0xFFFFFFFEu;      // -2
constexpr uint32_t kMarkerFan = 0xFFFFFFFDu;        // -3
inline bool IsMarkerValue(uint32_t value) { return value >= 0xFFFFFFFCu; }

struct MeshVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    float uv[2] = {0, 0};
    float lightVector[3] = {0, 0, 0};  // the light direction encoded as a colour (bump lighting)
    float tangent[3] = {0, 0, 0};
    float binormal[3] = {0, 0, 0};     // in cel shading its first two floats hold the ramp coordinates
    uint32_t colourValue = 0xFFFFFFu;  // red + green * 256 + blue * 65536, or a marker
    uint8_t paletteIndex = 0;
    uint8_t padding[3] = {0, 0, 0};
    float colour[4] = {1, 1, 1, 1};
};
static_assert(sizeof(MeshVertex) == 92, "OpenGL reads the vertex arrays with a stride of 92 bytes");
static_assert(offsetof(MeshVertex, normal) == 12 && offsetof(MeshVertex, uv) == 24 &&
                  offsetof(MeshVertex, lightVector) == 32 && offsetof(MeshVertex, tangent) == 44 &&
                  offsetof(MeshVertex, binormal) == 56 && offsetof(MeshVertex, colourValue) == 68 &&
                  offsetof(MeshVertex, paletteIndex) == 72 && offsetof(MeshVertex, colour) == 76,
              "the vertex record's layout is what the array pointers are given");

// A vertex with the colour value (its floats white for a marker, alpha 1).
MeshVertex MakeMeshVertex(float x, float y, float z, float u, float v, uint32_t colourValue);
void SetVertexColour(MeshVertex& vertex, uint32_t colourValue);

struct MeshFrame {
    EngineArray<MeshVertex> sourceVertices;
    EngineArray<MeshVertex> triangleVertices;
    float boundingRadius = 0;
    float boundingCentre[3] = {0, 0, 0};
};

// One edge of a triangle of frame 0: edge e of triangle t is record 3t + e.
struct EdgeRecord {
    int32_t neighbour = -1;  // the triangle across the edge, -1 for none
    uint8_t silhouette = 0;
};

class MeshObject {
public:
    virtual ~MeshObject() = default;
    virtual bool Build() { return true; }
};

class MeshObjectX : public MeshObject {
public:
    // Assembles every frame's triangles from its source vertices, copies frame 0's into
    // the draw buffer and sets the has-colours flag; false when memory ran short.
    bool Build() override;

    EngineArray<MeshFrame> frames;
    EngineArray<MeshVertex> drawBuffer;
    EngineArray<uint32_t> palette;
    int32_t normalsReady = 0;
    int32_t tangentsReady = 0;
    int32_t hasColours = 0;
    uint32_t staticBuffer = 0;
    uint32_t dynamicBuffer = 0;
    uint32_t rampTexture = 0;
    float rampScale = 1;
    EngineArray<EdgeRecord> silhouetteEdges;
    EngineArray<uint8_t> litFaces;
    int32_t textureA = -1;
    int32_t textureB = -1;
    // False while the static buffer does not hold frame 0's current triangle list.
    bool staticBufferCurrent = false;
};

// The geometry of a part.
// Looks every source vertex's colour value up in the palette (appending new ones) and
// stores its index. False when memory ran short.
bool BuildPalette(MeshObjectX& part);
// The colour value that decides whether a vertex is a marker: its palette entry, or its
// own colour value where a palette of more than 256 entries cannot name it by a byte.
uint32_t AssemblyColourValue(const MeshObjectX& part, const MeshVertex& vertex);
// Calls emit(i0, i1, i2) with the source-vertex indices of each triangle of the frame,
// in order, the window of markers, strips and fans applied.
template <class Emit>
void AssembleTriangles(const MeshObjectX& part, const MeshFrame& frame, Emit&& emit);
// Normals from the triangles (per source vertex, or shared by vertices with equal
// position keys when smoothed); nothing when the normals are ready. Sets the flag and
// empties the draw buffer so that the next draw builds again.
bool ComputeNormals(MeshObjectX& part, bool smoothed);
// Tangents and binormals from the texture-coordinate derivatives, the same way.
bool ComputeTangents(MeshObjectX& part, bool smoothed);
// Per frame: centre = mean of the triangle vertices, radius = the largest distance.
void ComputeBoundingSpheres(MeshObjectX& part);
// The smoothing key of a position: x * 256 + y * 65536 + z * 16777216, rounded.
float PositionKey(const float position[3]);
// Edge neighbours of frame 0's triangles (built when the list is empty).
bool BuildEdgeNeighbours(MeshObjectX& part);
// Empties every array and resets the flags; deletes the part's buffer objects and ramp
// texture (a current OpenGL context is needed when they exist).
void ClearPart(MeshObjectX& part);

struct ObjectEntry {
    uint8_t inUse = 0;
    uint8_t world = 0;
    EngineArray<MeshObjectX> parts;
    EngineArray<uint32_t> textures;  // OpenGL texture names of a world file
};
// Clears every part, removes them and deletes the entry's textures.
void ClearObjectEntry(ObjectEntry& entry);

template <class Emit>
void AssembleTriangles(const MeshObjectX& part, const MeshFrame& frame, Emit&& emit) {
    int32_t window[3] = {0, 0, 0};
    int32_t count = 0;
    uint32_t mode = kMarkerTriangles;
    int32_t parity = 0;
    const int32_t total = frame.sourceVertices.Count();
    for (int32_t i = 0; i < total; ++i) {
        const uint32_t value = AssemblyColourValue(part, frame.sourceVertices[i]);
        if (IsMarkerValue(value)) {
            count = 0;
            mode = value;
            if (mode == kMarkerStrip) parity = 0;
            continue;
        }
        window[count++] = i;
        if (count < 3) continue;
        emit(window[0], window[1], window[2]);
        if (mode == kMarkerFan) {
            count = 2;
            window[1] = window[2];
        } else if (mode == kMarkerStrip) {
            count = 2;
            if (parity == 0) {
                window[0] = window[2];
            } else {
                window[1] = window[2];
            }
            parity ^= 1;
        } else {
            // Separate triangles; marker -4, which names no run, counts as this too.
            count = 0;
        }
    }
}
