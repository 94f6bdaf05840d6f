/*
 * Builds per-frame triangle lists from a mesh part's source vertices, derives colour, normal,
 * tangent and bounding data, links each triangle edge to a neighbouring triangle, and releases a
 * part's arrays and GL objects. BuildPalette indexes vertex colours. Build then copies source
 * vertices into each frame's triangle list and seeds drawBuffer from frame 0. ComputeNormals and
 * ComputeTangents write into the source vertices and share SumSlots, so smoothed vertices at one
 * position share one sum. ComputeBoundingSpheres and BuildEdgeNeighbours read the triangle lists,
 * so they depend on Build having run.
 */
#include "gfx3d/mesh_object.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gfx2d/gl_extensions.h"
#include "gfx3d/matrix_math.h"

namespace {

// Unpacks the low three bytes of colourValue as red, green and blue in 0..1; e.g. 0x00FF80 gives
// red about 0.5, green 1 and blue 0. A marker value gives white, and alpha is 1 in every case.
void SetColourFloats(MeshVertex& vertex) {
    const uint32_t value = vertex.colourValue;
    if (IsMarkerValue(value)) {
        vertex.colour[0] = vertex.colour[1] = vertex.colour[2] = 1.0f;
    } else {
        vertex.colour[0] = static_cast<float>(value & 255) / 255.0f;
        vertex.colour[1] = static_cast<float>((value >> 8) & 255) / 255.0f;
        vertex.colour[2] = static_cast<float>((value >> 16) & 255) / 255.0f;
    }
    vertex.colour[3] = 1.0f;
}

// The slot whose sum a source vertex adds to and reads: its own, or, when smoothed, the
// one of its position key.
bool SumSlots(const MeshFrame& frame, bool smoothed, std::vector<int32_t>& slots, int32_t& slotCount) {
    const int32_t count = frame.sourceVertices.Count();
    slots.assign(static_cast<size_t>(count), 0);
    if (!smoothed) {
        for (int32_t i = 0; i < count; ++i) slots[i] = i;
        slotCount = count;
        return true;
    }
    std::unordered_map<uint32_t, int32_t> slotOfKey;
    slotOfKey.reserve(static_cast<size_t>(count));
    slotCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        float key = PositionKey(frame.sourceVertices[i].position);
        uint32_t bits = 0;
        std::memcpy(&bits, &key, sizeof bits);
        // Keys are compared by the float's bit pattern; PositionKey folds -0 into +0, so equal
        // keys give equal bits. Slots are numbered in order of first appearance, so keys K, L, K
        // give slots 0, 1, 0 and a slotCount of 2.
        auto [place, added] = slotOfKey.try_emplace(bits, slotCount);
        if (added) ++slotCount;
        slots[i] = place->second;
    }
    return true;
}

// Deletes the GL buffer only when it has a name and the extension entry point was loaded. The name
// is zeroed either way, so a second call does nothing.
void DeleteBuffer(uint32_t& name) {
    if (name != 0 && glext::glDeleteBuffersARB != nullptr) {
        GLuint buffer = name;
        glext::glDeleteBuffersARB(1, &buffer);
    }
    name = 0;
}

}  // namespace

void SetVertexColour(MeshVertex& vertex, uint32_t colourValue) {
    vertex.colourValue = colourValue;
    SetColourFloats(vertex);
}

MeshVertex MakeMeshVertex(float x, float y, float z, float u, float v, uint32_t colourValue) {
    MeshVertex vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    vertex.uv[0] = u;
    vertex.uv[1] = v;
    SetVertexColour(vertex, colourValue);
    return vertex;
}

// Returns the palette entry the vertex's byte names. It falls back to the vertex's own value when
// the palette has over 256 entries, where bytes may have wrapped, or when the byte lies past the
// palette's end.
uint32_t AssemblyColourValue(const MeshObjectX& part, const MeshVertex& vertex) {
    const int32_t count = part.palette.Count();
    if (count > 256 || vertex.paletteIndex >= count) return vertex.colourValue;
    return part.palette[vertex.paletteIndex];
}

bool BuildPalette(MeshObjectX& part) {
    part.palette.Clear();
    // Each value's first entry, so a mesh of many colours is indexed in one pass.
    std::unordered_map<uint32_t, int32_t> entryOf;
    for (MeshFrame& frame : part.frames) {
        for (MeshVertex& vertex : frame.sourceVertices) {
            const int32_t count = part.palette.Count();
            // try_emplace keeps the first index for a value, so colours A, B, A give a palette of
            // A, B and indices 0, 1, 0. A new value's index equals the current count, which is how
            // a fresh entry is spotted.
            const int32_t index = entryOf.try_emplace(vertex.colourValue, count).first->second;
            // A failed Add returns false with the palette and the indices only partly built.
            if (index == count && !part.palette.Add(vertex.colourValue)) return false;
            // Past 256 entries the byte cannot name the entry; assembly then reads the
            // vertex's own colour value.
            vertex.paletteIndex = static_cast<uint8_t>(index);
        }
    }
    return true;
}

bool MeshObjectX::Build() {
    for (MeshFrame& frame : frames) {
        frame.triangleVertices.Clear();
        // Counted first, so every frame's list takes only the room it needs.
        int64_t triangles = 0;
        AssembleTriangles(*this, frame, [&](int32_t, int32_t, int32_t) { ++triangles; });
        if (triangles > 0 && !frame.triangleVertices.ReserveExactly(triangles * 3)) return false;
        bool ok = true;
        AssembleTriangles(*this, frame, [&](int32_t a, int32_t b, int32_t c) {
            if (!ok) return;
            // Each triangle becomes three copies of its source vertices in corner order. After the
            // first failed Add, later triangles are ignored and Build returns false.
            ok = frame.triangleVertices.Add(frame.sourceVertices[a]) && frame.triangleVertices.Add(frame.sourceVertices[b]) &&
                 frame.triangleVertices.Add(frame.sourceVertices[c]);
        });
        if (!ok) return false;
    }
    // The draw buffer is refilled from frame 0's list, and staticBufferCurrent is cleared so the
    // new triangles are not taken as already uploaded.
    drawBuffer.Clear();
    staticBufferCurrent = false;
    if (!frames.Empty() && !drawBuffer.CopyFrom(frames[0].triangleVertices)) return false;
    // hasColours is set when any palette entry is neither a marker nor 0xFFFFFF. Build reads the
    // existing palette, so that palette reflects the vertices only if BuildPalette ran first.
    hasColours = 0;
    for (uint32_t value : palette)
        if (!IsMarkerValue(value) && value != 0xFFFFFFu) hasColours = 1;
    return true;
}

// Folds a position into one float by weighting x, y and z by 256, 65536 and 16777216 and rounding
// to an integer; e.g. (1, 2, 0) gives 256 + 131072 = 131328. Results beyond ±3e38 are clamped so
// the float cast stays finite.
float PositionKey(const float position[3]) {
    double key = std::nearbyint(double{position[0]} * 256.0 + double{position[1]} * 65536.0 +
                                double{position[2]} * 16777216.0);
    if (key == 0) return 0.0f;  // one key for +0 and -0
    if (key > 3.0e38) return 3.0e38f;
    if (key < -3.0e38) return -3.0e38f;
    return static_cast<float>(key);
}

bool ComputeNormals(MeshObjectX& part, bool smoothed) {
    // Returns at once when normalsReady is set, so a later call with a different smoothed flag
    // changes nothing until ClearPart resets the flag.
    if (part.normalsReady) return true;
    std::vector<int32_t> slots;
    std::vector<Vec3> sums;
    for (MeshFrame& frame : part.frames) {
        int32_t slotCount = 0;
        SumSlots(frame, smoothed, slots, slotCount);
        sums.assign(static_cast<size_t>(slotCount), Vec3{});
        // The assembled triangle's winding already accounts for a strip's odd triangles.
        AssembleTriangles(part, frame, [&](int32_t a, int32_t b, int32_t c) {
            const Vec3 pa = MakeVec3(frame.sourceVertices[a].position);
            // The face normal is an unnormalised cross product, so each triangle adds in
            // proportion to its area before the per-slot sum is normalised. Every vertex of a slot
            // receives the same result.
            const Vec3 face = Cross(MakeVec3(frame.sourceVertices[b].position) - pa,
                                    MakeVec3(frame.sourceVertices[c].position) - pa);
            sums[slots[a]] += face;
            sums[slots[b]] += face;
            sums[slots[c]] += face;
        });
        for (int32_t i = 0; i < frame.sourceVertices.Count(); ++i)
            StoreVec3(NormalisedAbove(sums[slots[i]], kSmallSquare), frame.sourceVertices[i].normal);
    }
    // Normals are written to the source vertices only. The triangle lists and draw buffer hold
    // copies made by Build, so the draw buffer is emptied, and those copies gain the normals only
    // when Build runs again.
    part.normalsReady = 1;
    part.drawBuffer.Clear();
    return true;
}

bool ComputeTangents(MeshObjectX& part, bool smoothed) {
    if (part.tangentsReady) return true;
    std::vector<int32_t> slots;
    std::vector<Vec3> tangents, binormals;
    for (MeshFrame& frame : part.frames) {
        int32_t slotCount = 0;
        SumSlots(frame, smoothed, slots, slotCount);
        tangents.assign(static_cast<size_t>(slotCount), Vec3{});
        binormals.assign(static_cast<size_t>(slotCount), Vec3{});
        AssembleTriangles(part, frame, [&](int32_t a, int32_t b, int32_t c) {
            const MeshVertex& va = frame.sourceVertices[a];
            const MeshVertex& vb = frame.sourceVertices[b];
            const MeshVertex& vc = frame.sourceVertices[c];
            const Vec3 e1 = MakeVec3(vb.position) - MakeVec3(va.position);
            const Vec3 e2 = MakeVec3(vc.position) - MakeVec3(va.position);
            const float du1 = vb.uv[0] - va.uv[0], dv1 = vb.uv[1] - va.uv[1];
            const float du2 = vc.uv[0] - va.uv[0], dv2 = vc.uv[1] - va.uv[1];
            const float det = du1 * dv2 - du2 * dv1;
            // Triangles whose UV determinant is near zero add nothing. The negated test also
            // rejects a NaN determinant.
            if (!(std::fabs(det) > 1e-5f)) return;
            const float r = 1.0f / det;
            // Solves e1 = du1 T + dv1 B and e2 = du2 T + dv2 B for T and B. For example, du1 = 1,
            // dv1 = 0, du2 = 0, dv2 = 1 gives det 1, tangent e1 and binormal e2.
            const Vec3 tangent = (e1 * dv2 - e2 * dv1) * r;
            const Vec3 binormal = (e2 * du1 - e1 * du2) * r;
            for (int32_t corner : {a, b, c}) {
                tangents[slots[corner]] += tangent;
                binormals[slots[corner]] += binormal;
            }
        });
        for (int32_t i = 0; i < frame.sourceVertices.Count(); ++i) {
            StoreVec3(NormalisedAbove(tangents[slots[i]], kSmallSquare), frame.sourceVertices[i].tangent);
            StoreVec3(NormalisedAbove(binormals[slots[i]], kSmallSquare), frame.sourceVertices[i].binormal);
        }
    }
    part.tangentsReady = 1;
    part.drawBuffer.Clear();
    return true;
}

void ComputeBoundingSpheres(MeshObjectX& part) {
    for (MeshFrame& frame : part.frames) {
        const int32_t count = frame.triangleVertices.Count();
        double sum[3] = {0, 0, 0};
        for (const MeshVertex& vertex : frame.triangleVertices)
            for (int k = 0; k < 3; ++k) sum[k] += vertex.position[k];
        Vec3 centre;
        // The centre is the plain mean of all triangle-list positions, so a corner shared by
        // several triangles counts once per use. The radius is the farthest position from it, and
        // an empty frame gets radius 0.
        if (count > 0) centre = {static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                                 static_cast<float>(sum[2] / count)};
        float radius = 0;
        for (const MeshVertex& vertex : frame.triangleVertices)
            radius = std::max(radius, Length(MakeVec3(vertex.position) - centre));
        StoreVec3(centre, frame.boundingCentre);
        frame.boundingRadius = radius;
    }
}

bool BuildEdgeNeighbours(MeshObjectX& part) {
    // Does nothing when edges already exist or there are no frames. The result therefore rests on
    // frame 0's triangle list at the first call, and other frames are never used.
    if (!part.silhouetteEdges.Empty() || part.frames.Empty()) return true;
    const EngineArray<MeshVertex>& vertices = part.frames[0].triangleVertices;
    const int32_t vertexCount = vertices.Count();
    const int32_t triangleCount = vertexCount / 3;
    // One edge record per triangle corner and one litFaces entry per triangle. Edge 3t + k runs
    // from corner k to corner (k + 1) % 3 of triangle t.
    if (!part.silhouetteEdges.Resize(int64_t{triangleCount} * 3) || !part.litFaces.Resize(triangleCount))
        return false;

    // Each vertex's representative: the first earlier vertex whose coordinates all lie
    // within 1e-5 of its own. Candidates are found through a grid of that cell size, so
    // only the 27 cells around a vertex are searched.
    constexpr double kCell = 1e-5;
    auto cellOf = [&](float value) -> int64_t {
        double cell = std::floor(double{value} / kCell);
        // Cells are clamped to ±1e15 so the int64 cast stays defined, and NaN maps to cell 0. For
        // example, 0.000025 / 1e-5 = 2.5 lands in cell 2.
        if (!(cell > -1e15)) return cell != cell ? 0 : static_cast<int64_t>(-1e15);
        if (cell > 1e15) return static_cast<int64_t>(1e15);
        return static_cast<int64_t>(cell);
    };
    struct CellKey {
        int64_t x, y, z;
        bool operator==(const CellKey&) const = default;
    };
    struct CellHash {
        size_t operator()(const CellKey& k) const {
            // Unsigned, so the mixing wraps instead of overflowing for far-out cells.
            return std::hash<uint64_t>()(static_cast<uint64_t>(k.x) * 73856093u ^
                                         static_cast<uint64_t>(k.y) * 19349663u ^
                                         static_cast<uint64_t>(k.z) * 83492791u);
        }
    };
    std::unordered_map<CellKey, std::vector<int32_t>, CellHash> grid;
    std::vector<int32_t> representative(static_cast<size_t>(vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i) {
        const float* p = vertices[i].position;
        const CellKey home = {cellOf(p[0]), cellOf(p[1]), cellOf(p[2])};
        int32_t best = i;
        // Two values closer than 1e-5 differ in cell index by at most one, so the 27 neighbouring
        // cells hold every candidate.
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    auto found = grid.find({home.x + dx, home.y + dy, home.z + dz});
                    if (found == grid.end()) continue;
                    for (int32_t j : found->second) {
                        // Each cell's list is in ascending index order, since vertices are added
                        // as i rises. The scan stops at the first index not below the best so far,
                        // so best ends as the smallest matching index across all cells.
                        if (j >= best) break;
                        const float* q = vertices[j].position;
                        if (std::fabs(p[0] - q[0]) < 1e-5f && std::fabs(p[1] - q[1]) < 1e-5f &&
                            std::fabs(p[2] - q[2]) < 1e-5f) {
                            best = j;
                            break;
                        }
                    }
                }
        representative[i] = best;
        grid[home].push_back(i);
    }

    // Every edge by the unordered pair of its representatives, edge ids (3t + k) ascending.
    auto pairKey = [](int32_t a, int32_t b) {
        if (a > b) std::swap(a, b);
        // The smaller index goes in the high 32 bits, so both directions of an edge give one key.
        return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
    };
    auto cornerRep = [&](int32_t edge, int32_t end) {
        const int32_t t = edge / 3, k = edge % 3;
        // For example, edge 7 is triangle 2's k = 1 and joins the representatives of vertices 7
        // and 8.
        return representative[3 * t + (k + end) % 3];
    };
    std::unordered_map<uint64_t, std::vector<int32_t>> edgesOfPair;
    edgesOfPair.reserve(static_cast<size_t>(triangleCount) * 3);
    // Edges are pushed in ascending id, so each list is sorted, as upper_bound below needs.
    for (int32_t edge = 0; edge < triangleCount * 3; ++edge)
        edgesOfPair[pairKey(cornerRep(edge, 0), cornerRep(edge, 1))].push_back(edge);

    // For each edge without a neighbour, the first edge of a later triangle that joins the
    // same two representatives.
    for (int32_t edge = 0; edge < triangleCount * 3; ++edge) {
        // An edge already given a neighbour by an earlier edge keeps it.
        if (part.silhouetteEdges[edge].neighbour != -1) continue;
        const int32_t t = edge / 3;
        const std::vector<int32_t>& same = edgesOfPair[pairKey(cornerRep(edge, 0), cornerRep(edge, 1))];
        // upper_bound past 3t + 2 skips edges of this and earlier triangles. With a list of 0, 4,
        // 9, edge 0 links to triangle 1 and edge 4 to triangle 0, and edge 4 is then skipped when
        // reached.
        auto later = std::upper_bound(same.begin(), same.end(), 3 * t + 2);
        if (later == same.end()) continue;
        part.silhouetteEdges[edge].neighbour = *later / 3;
        part.silhouetteEdges[*later].neighbour = t;
    }
    return true;
}

// Releases a part's arrays, both GL buffers and the ramp texture, and resets its flags so
// ComputeNormals and ComputeTangents recompute on their next call.
void ClearPart(MeshObjectX& part) {
    part.frames.Clear();
    part.drawBuffer.Clear();
    part.palette.Clear();
    part.silhouetteEdges.Clear();
    part.litFaces.Clear();
    DeleteBuffer(part.staticBuffer);
    DeleteBuffer(part.dynamicBuffer);
    if (part.rampTexture != 0) {
        GLuint texture = part.rampTexture;
        glDeleteTextures(1, &texture);
        // Zeroing the name keeps a second ClearPart from deleting the texture again.
        part.rampTexture = 0;
    }
    part.normalsReady = 0;
    part.tangentsReady = 0;
    part.hasColours = 0;
    part.rampScale = 1;
    part.staticBufferCurrent = false;
}

void ClearObjectEntry(ObjectEntry& entry) {
    // Parts are cleared before the array is emptied so their GL objects are released. Each
    // non-zero texture name is then deleted and the list emptied.
    for (MeshObjectX& part : entry.parts) ClearPart(part);
    entry.inUse = 0;
    entry.world = 0;
    entry.parts.Clear();
    for (uint32_t name : entry.textures) {
        if (name == 0) continue;
        GLuint texture = name;
        glDeleteTextures(1, &texture);
    }
    entry.textures.Clear();
}
