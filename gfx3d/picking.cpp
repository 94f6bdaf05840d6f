/*
 * Converts between window and world coordinates using the viewport, projection and modelview
 * OpenGL holds now, and runs the object collision tests. Each object test first sets the scene's
 * last hit vertex to -1. It brings the query into the object's space with the current transform
 * level, asks the collision routines about each part, and stores the vertex that answered. The
 * sphere and box tests stop at the first part that is hit. The ray test keeps the better of each
 * part's results. With debug aids the query is drawn in world space afterwards.
 */
#include "gfx3d/picking.h"

#include <GL/gl.h>

#include <cmath>

#include "gfx3d/collision.h"

namespace {

// Colours are red + green * 256 + blue * 65536, the way DrawLine reads them, so 0xFF00 is full
// green and 0xFFFF is full red plus full green.
constexpr int32_t kHitColour = 255;          // red
constexpr int32_t kMissColour = 0xFF00;      // green
constexpr int32_t kAheadColour = 0xFF00;     // green
constexpr int32_t kBehindColour = 0xFFFF;    // yellow
constexpr float kHitWidth = 5, kMissWidth = 1;
// The length of the line drawn for a ray that hit nothing.
constexpr float kMissedRayLength = 1000;

// A snapshot of OpenGL's view taken at one moment, so one conversion uses a single consistent
// viewport and matrix.
struct ViewState {
    GLint viewport[4] = {0, 0, 0, 0};
    double clip[16] = {};  // projection x modelview, column-major
    double windowHeight = 0;
};

// The product is projection x modelview: projection[k * 4 + r] is row r, column k, and modelview[c
// * 4 + k] is row k, column c. An OpenGL context must be current.
ViewState ReadViewState(const Ruduviro3D& scene) {
    ViewState view;
    glGetIntegerv(GL_VIEWPORT, view.viewport);
    double projection[16], modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + r] * modelview[c * 4 + k];
            view.clip[c * 4 + r] = sum;
        }
    // Screen rows count from the top of the window, whatever part of it the viewport is.
    const int32_t screenHeight = scene.display != nullptr ? scene.display->screenHeight : 0;
    // Without a display or a positive screen height, the top edge of the viewport stands in for
    // the window height. For example, viewport y 100 and height 380 give 480.
    view.windowHeight = screenHeight > 0 ? screenHeight : view.viewport[1] + view.viewport[3];
    return view;
}

// Column-major matrix times column vector: out[r] is the dot product of row r, which is (m[r], m[4
// + r], m[8 + r], m[12 + r]), with in.
void Transform(const double m[16], const double in[4], double out[4]) {
    for (int r = 0; r < 4; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

// The inverse of a 4 x 4 matrix by cofactors; the identity when it has none.
void Invert(const double m[16], double out[16]) {
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The determinant is the first column's entries m[0] to m[3] times their cofactors. A zero or
    // non-finite determinant yields the identity, so ScreenToWorld then returns the normalised
    // coordinates unchanged.
    const double determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant == 0 || !std::isfinite(determinant)) {
        for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0 : 0.0;
        return;
    }
    for (int i = 0; i < 16; ++i) out[i] = inv[i] / determinant;
}

// A world direction in the space of a transform that only turns and moves.
Vec3 InverseRotate(const float m[16], const Vec3& d) {
    // Multiplies by the transpose of the upper-left 3 x 3 block: each output is d dotted with one
    // column. For a pure turn, the transpose is the inverse.
    return {m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
            m[8] * d.x + m[9] * d.y + m[10] * d.z};
}

// The parts of an object, or null when the number names no entry.
EngineArray<MeshObjectX>* PartsOf(Ruduviro3D& scene, int32_t object) {
    // Entry checks only the range and not inUse, so the parts of an entry not in use are returned
    // as they stand.
    ObjectEntry* entry = scene.Entry(object);
    return entry != nullptr ? &entry->parts : nullptr;
}

// ---------------------------------------------------------------- debug drawing

// The 12 vertices (+-0.525731, 0, +-0.850651) and their cyclic permutations, and the
// 20 faces between them.
const float kIcosahedronVertices[12][3] = {
    {-0.525731f, 0, 0.850651f},  {0.525731f, 0, 0.850651f},   {-0.525731f, 0, -0.850651f},
    {0.525731f, 0, -0.850651f},  {0, 0.850651f, 0.525731f},   {0, 0.850651f, -0.525731f},
    {0, -0.850651f, 0.525731f},  {0, -0.850651f, -0.525731f}, {0.850651f, 0.525731f, 0},
    {-0.850651f, 0.525731f, 0},  {0.850651f, -0.525731f, 0},  {-0.850651f, -0.525731f, 0},
};
const int kIcosahedronFaces[20][3] = {
    {0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
    {5, 3, 8},  {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
    {0, 1, 6},  {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11},
};

// A strict lexicographic order on x, then y, then z. Equal vectors give false both ways, so a
// zero-length edge would never be drawn.
bool Before(const Vec3& a, const Vec3& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
}

// The icosahedron with every face split in four, on the sphere. Each edge is shared by
// two faces that run it in opposite directions, so drawing it from its smaller end only
// draws it once.
void DrawDebugSphere(Ruduviro3D& scene, const Vec3& centre, float radius, float width, int32_t colour) {
    // Pushes a point out to unit length, so the split points lie on the sphere.
    const auto onSphere = [](const Vec3& v) { return NormalisedAbove(v, 0.0f); };
    for (const auto& face : kIcosahedronFaces) {
        const Vec3 a = MakeVec3(kIcosahedronVertices[face[0]]);
        const Vec3 b = MakeVec3(kIcosahedronVertices[face[1]]);
        const Vec3 c = MakeVec3(kIcosahedronVertices[face[2]]);
        // a + b points the same way as the midpoint (a + b) / 2, so no halving is needed. b + a
        // gives the bit-identical sum, so both faces sharing the edge get the same midpoint.
        const Vec3 ab = onSphere(a + b), bc = onSphere(b + c), ca = onSphere(c + a);
        // Three corner triangles and the middle one, each keeping the winding of the parent face.
        const Vec3 triangles[4][3] = {{a, ab, ca}, {ab, b, bc}, {ca, bc, c}, {ab, bc, ca}};
        for (const auto& triangle : triangles)
            for (int k = 0; k < 3; ++k) {
                const Vec3& from = triangle[k];
                const Vec3& to = triangle[(k + 1) % 3];
                // There are 20 faces x 4 triangles x 3 = 240 directed edges, half of them skipped
                // here, so 120 lines are drawn.
                if (!Before(from, to)) continue;
                const Vec3 p = centre + from * radius, q = centre + to * radius;
                scene.DrawLine(p.x, p.y, p.z, q.x, q.y, q.z, width, colour);
            }
    }
}

void DrawDebugBox(Ruduviro3D& scene, const Vec3& centre, const float halfSizes[3], float width, int32_t colour) {
    // Bit 0 picks the x side, bit 1 the y side and bit 2 the z side of corner 0 to 7.
    const auto corner = [&](int bits) {
        return Vec3{centre.x + ((bits & 1) ? halfSizes[0] : -halfSizes[0]),
                    centre.y + ((bits & 2) ? halfSizes[1] : -halfSizes[1]),
                    centre.z + ((bits & 4) ? halfSizes[2] : -halfSizes[2])};
    };
    // Each edge joins two corners that differ along one axis.
    for (int bits = 0; bits < 8; ++bits)
        for (int axis = 1; axis < 8; axis <<= 1) {
            // 8 corners x 3 axes, keeping only corners whose bit is clear: 12 edges, each drawn
            // once.
            if (bits & axis) continue;
            const Vec3 p = corner(bits), q = corner(bits | axis);
            scene.DrawLine(p.x, p.y, p.z, q.x, q.y, q.z, width, colour);
        }
}

}  // namespace

bool WorldToScreen(const Ruduviro3D& scene, const double world[3], double screen[3]) {
    const ViewState view = ReadViewState(scene);
    const double point[4] = {world[0], world[1], world[2], 1};
    double c[4];
    Transform(view.clip, point, c);
    // A w of 0 puts the point in the eye's plane, where it has no screen position.
    if (c[3] == 0) return false;
    const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
    // Normalised -1 to 1 maps onto the viewport. For example, nx = 0 with viewport x 0 and width
    // 640 gives 320.
    screen[0] = view.viewport[0] + view.viewport[2] * (nx + 1) / 2;
    // OpenGL rows run from the bottom up, so the row is flipped against the window height. With a
    // full 480-high viewport, ny = 1 lands on row 0.
    screen[1] = view.windowHeight - (view.viewport[1] + (ny + 1) * view.viewport[3] / 2);
    screen[2] = (nz + 1) / 2;
    return true;
}

bool ScreenToWorld(const Ruduviro3D& scene, const double screen[3], double world[3]) {
    const ViewState view = ReadViewState(scene);
    // A zero-sized viewport would divide by zero below.
    if (view.viewport[2] <= 0 || view.viewport[3] <= 0) return false;
    // Pixel rows from the top become OpenGL's rows from the bottom.
    const double y = (view.windowHeight - 1) - screen[1];
    double inverse[16];
    Invert(view.clip, inverse);
    // The inverse of the WorldToScreen mapping. For example, x 320 in a viewport at 0 and 640 wide
    // gives 0, and depth 0.5 gives 0.
    const double normalised[4] = {2 * (screen[0] - view.viewport[0]) / view.viewport[2] - 1,
                                  2 * (y - view.viewport[1]) / view.viewport[3] - 1, 2 * screen[2] - 1, 1};
    double v[4];
    Transform(inverse, normalised, v);
    // w = 0 means the point lies at infinity.
    if (v[3] == 0) return false;
    for (int i = 0; i < 3; ++i) world[i] = v[i] / v[3];
    return true;
}

int32_t CollideSphere(Ruduviro3D& scene, int32_t object, int32_t frame, const Vec3& centre, float radius,
                      bool debugAids) {
    // Reset first, so a miss or an unknown object number leaves -1.
    scene.lastHitVertex = -1;
    // A negative radius is taken as its size.
    radius = std::fabs(radius);
    int32_t hit = 0;
    if (EngineArray<MeshObjectX>* parts = PartsOf(scene, object)) {
        // UpdateTransform rebuilds the current level if it is stale, and then the world centre is
        // taken into object space.
        const Vec3 local = InverseRigidTransform(scene.UpdateTransform(), centre);
        // Parts are tried in order, and the vertex comes from the first part that is touched.
        for (const MeshObjectX& part : *parts) {
            int32_t vertex = -1;
            if (SphereTouchesPart(part, frame, local, radius, vertex)) {
                scene.lastHitVertex = vertex;
                hit = 1;
                break;
            }
        }
    }
    // Drawn at the world centre and radius, even when the object number named no entry.
    if (debugAids)
        DrawDebugSphere(scene, centre, radius, hit ? kHitWidth : kMissWidth, hit ? kHitColour : kMissColour);
    return hit;
}

int32_t CollideBox(Ruduviro3D& scene, int32_t object, int32_t frame, const Vec3& centre, const float sizes[3],
                   bool debugAids) {
    scene.lastHitVertex = -1;
    // A negative size is taken as its size, and the collision routines take half extents.
    const float halfSizes[3] = {std::fabs(sizes[0]) / 2, std::fabs(sizes[1]) / 2, std::fabs(sizes[2]) / 2};
    int32_t hit = 0;
    if (EngineArray<MeshObjectX>* parts = PartsOf(scene, object)) {
        const float* transform = scene.UpdateTransform();
        const Vec3 local = InverseRigidTransform(transform, centre);
        // The world axes expressed in object space, so the box keeps its sides along the world
        // axes whatever the object's turn.
        const Vec3 axes[3] = {InverseRotate(transform, {1, 0, 0}), InverseRotate(transform, {0, 1, 0}),
                              InverseRotate(transform, {0, 0, 1})};
        for (const MeshObjectX& part : *parts) {
            int32_t vertex = -1;
            if (BoxOverlapsPart(part, frame, local, axes, halfSizes, vertex)) {
                scene.lastHitVertex = vertex;
                hit = 1;
                break;
            }
        }
    }
    if (debugAids)
        DrawDebugBox(scene, centre, halfSizes, hit ? kHitWidth : kMissWidth, hit ? kHitColour : kMissColour);
    return hit;
}

// Uses no object and leaves the last hit vertex alone. The box lives in the transform's own space,
// so only the centre needs moving.
int32_t SphereTouchesTransformBox(Ruduviro3D& scene, const Vec3& centre, float radius, const float sizes[3]) {
    const float halfSizes[3] = {std::fabs(sizes[0]) / 2, std::fabs(sizes[1]) / 2, std::fabs(sizes[2]) / 2};
    const Vec3 local = InverseRigidTransform(scene.UpdateTransform(), centre);
    return SphereTouchesBox(local, radius, halfSizes) ? 1 : 0;
}

float CollideRay(Ruduviro3D& scene, int32_t object, int32_t frame, const Vec3& start, const Vec3& direction,
                 bool debugAids) {
    scene.lastHitVertex = -1;
    // The direction is normalised once, so the returned distance is measured in units along the
    // normalised direction.
    const Vec3 unit = NormalisedAbove(direction, kSmallSquare);
    RayResult best;
    if (EngineArray<MeshObjectX>* parts = PartsOf(scene, object)) {
        const float* transform = scene.UpdateTransform();
        const Vec3 localStart = InverseRigidTransform(transform, start);
        const Vec3 localDirection = InverseRotate(transform, unit);
        for (const MeshObjectX& part : *parts)
            best = BetterRayResult(best, RayHitsPart(part, frame, localStart, localDirection));
        // Set only when the object exists, and taken from whichever part gave the best result.
        scene.lastHitVertex = best.vertex;
    }
    if (debugAids) {
        // A distance of 0 stands for a miss and is drawn as a fixed-length line.
        if (best.distance == 0) {
            const Vec3 end = start + unit * kMissedRayLength;
            scene.DrawLine(start.x, start.y, start.z, end.x, end.y, end.z, kMissWidth, kHitColour);
        } else {
            const Vec3 end = start + unit * best.distance;
            // A negative distance draws the line backwards from the start, towards the hit behind
            // it.
            scene.DrawLine(start.x, start.y, start.z, end.x, end.y, end.z, kHitWidth,
                           best.distance > 0 ? kAheadColour : kBehindColour);
        }
    }
    return best.distance;
}
