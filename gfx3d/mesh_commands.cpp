// The script-facing mesh commands: building, loading, saving and drawing objects.
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gfx3d/ddd_format.h"
#include "gfx3d/ruduviro3d.h"
#include "files/file_stream.h"
#include "files/media_pack.h"
#include "quendar/mesh3d.h"
#include "runtime/error_log.h"

namespace {

// Clamps to about the float range, so an oversized script value becomes a large finite float
// rather than infinity. NaN fails both tests and passes through.
float F(double value) {
    if (value > 3.4e38) return 3.4e38f;
    if (value < -3.4e38) return -3.4e38f;
    return static_cast<float>(value);
}

// The part being built, or null.
MeshObjectX* PartBeingBuilt() {
    if (!Enter3D()) return nullptr;
    ObjectEntry* entry = scene3D->Entry(scene3D->objectBeingBuilt);
    // Only the entry's first part is built into, and only when it has frame 0 to hold the
    // vertices.
    if (entry == nullptr || entry->parts.Empty() || entry->parts[0].frames.Empty()) return nullptr;
    return &entry->parts[0];
}

// A marker is a vertex with zero position and texture coordinates whose colour slot holds the
// marker value, breaking the vertex list into strips.
void AddMarker(MeshObjectX& part, uint32_t marker) {
    part.frames[0].sourceVertices.Add(MakeMeshVertex(0, 0, 0, 0, 0, marker));
}

// Clears the entry; a number under construction stops being built.
void ClearEntry(int32_t object, ObjectEntry& entry) {
    ClearObjectEntry(entry);
    if (scene3D->objectBeingBuilt == object) scene3D->objectBeingBuilt = -1;
}

}  // namespace

void StartObject3D(int32_t object) {
    if (!Enter3D()) return;
    ObjectEntry* entry = scene3D->Entry(object);
    if (entry == nullptr) return;
    ClearEntry(object, *entry);
    MeshObjectX* part = entry->parts.AddDefault();
    // If either allocation fails, objectBeingBuilt is not pointed at this object, so later vertex
    // calls do not add to it.
    if (part == nullptr || part->frames.AddDefault() == nullptr) return;
    scene3D->objectBeingBuilt = object;
    AddMarker(*part, kMarkerStrip);
}

void AddVertex3D(double x, double y, double z, double u, double v, int32_t colour) {
    MeshObjectX* part = PartBeingBuilt();
    if (part == nullptr) return;
    // The v coordinate is stored negated, and the int colour is kept as its raw 32 bits.
    part->frames[0].sourceVertices.Add(MakeMeshVertex(F(x), F(y), F(z), F(u), -F(v), static_cast<uint32_t>(colour)));
}

void NewGroup3D() {
    MeshObjectX* part = PartBeingBuilt();
    if (part != nullptr) AddMarker(*part, kMarkerStrip);
}

void EndObject3D() {
    MeshObjectX* part = PartBeingBuilt();
    if (part == nullptr) return;
    // Cannot be null here, since PartBeingBuilt found this entry. The build is closed before any
    // check, so every outcome ends it.
    ObjectEntry& entry = *scene3D->Entry(scene3D->objectBeingBuilt);
    scene3D->objectBeingBuilt = -1;
    // The count includes the starting marker: a marker and one vertex (2) is cleared, while a
    // marker and two vertices (3) goes on.
    if (part->frames[0].sourceVertices.Count() <= 2) {
        ClearPart(*part);
        return;
    }
    entry.inUse = 1;
    const int32_t mode = scene3D->autoNormalMode;
    // Order matters: palette, then normals when autoNormalMode is 1 or 2 (2 passes true), then
    // Build. Any failure clears the part and leaves the entry unused.
    if (!BuildPalette(*part) || ((mode == 1 || mode == 2) && !ComputeNormals(*part, mode == 2)) || !part->Build()) {
        ClearPart(*part);
        entry.inUse = 0;
        return;
    }
    // Runs after Build, on the finished frames.
    ComputeBoundingSpheres(*part);
}

void LoadObject3D(const RtString& fileName, int32_t object) {
    if (!Enter3D()) return;
    ObjectEntry* entry = scene3D->Entry(object);
    if (entry == nullptr) return;
    ClearEntry(object, *entry);
    // A null string is read as an empty name.
    const std::string name = fileName.data != nullptr ? fileName.data : "";
    std::vector<uint8_t> bytes;
    if (!ReadMediaFile(name.c_str(), bytes)) {
        ReportLoadFailure("LoadObject3D", name.c_str(), "file not found");
        return;
    }
    // Files starting with ";DDW" go to the world loader, which fills the entry itself. The colour
    // key is the display's, or 0xFFFFFFFF without a display.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), ";DDW", 4) == 0) {
        const uint32_t colourKey = scene3D->display != nullptr ? scene3D->display->spriteColourKey : 0xFFFFFFFFu;
        LoadWorldFile(name, bytes.data(), bytes.size(), scene3D->autoNormalMode, colourKey, *entry);
        return;
    }
    MeshObjectX* part = entry->parts.AddDefault();
    if (part == nullptr) return;
    // A file that does not read logs its own lines, with its name.
    if (!ReadDddPart(bytes.data(), bytes.size(), name, scene3D->autoNormalMode, *part)) return;
    if (!part->Build()) {
        ClearPart(*part);
        return;
    }
    ComputeBoundingSpheres(*part);
    entry->inUse = 1;
    // world = 0 makes DrawObject draw only part 0 with the bound sprite textures.
    entry->world = 0;
}

int32_t SaveObject3D(const RtString& fileName, int32_t object) {
    if (!Enter3D()) return 1;
    ObjectEntry* entry = scene3D->Entry(object);
    if (entry == nullptr || entry->parts.Empty() || fileName.data == nullptr) return 1;
    // The save's result is ignored; the command answers 1 in every case.
    SaveDddPart(fileName.data, entry->parts[0]);
    return 1;
}

void DrawObject3D(int32_t object, int32_t frame) {
    if (Enter3D()) scene3D->DrawObject(object, frame);
}

int32_t NumFaces3D(int32_t object) {
    if (!Enter3D()) return 0;
    ObjectEntry* entry = scene3D->Entry(object);
    if (entry == nullptr) return 0;
    int32_t faces = 0;
    for (const MeshObjectX& part : entry->parts)
        if (!part.frames.Empty()) faces += part.frames[0].triangleVertices.Count() / 3;
    return faces;
}

int32_t FreeObject3D() {
    if (!Enter3D()) return -1;
    for (int32_t number = 0; number < kObjectCount; ++number)
        if (!scene3D->objects[number].inUse) return number;
    return -1;
}

void SetShadingRamp3D(const RtArray<double>& ramp) {
    if (!Enter3D()) return;
    const int32_t count = ramp.dims >= 1 && ramp.data != nullptr ? ramp.size1 : 0;
    if (count <= 0) {
        // No array or no elements gives a one-entry ramp of 255.
        scene3D->shadingRamp.assign(1, 255);
        return;
    }
    scene3D->shadingRamp.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const double scaled = ramp.data[i] * 255.0;
        int64_t value = 0;
        // NaN fails scaled == scaled and stays 0. Clamping to ±1e15 keeps the int64_t cast in
        // range. Only the low 8 bits are kept: 0.5 gives 127, 1.2 gives 306 & 255 = 50, and −0.1
        // gives −25, stored as 231.
        if (scaled == scaled) value = static_cast<int64_t>(std::fmax(-1e15, std::fmin(1e15, scaled)));
        scene3D->shadingRamp[static_cast<size_t>(i)] = static_cast<uint8_t>(value & 255);
    }
    // Deleting every ramp texture and zeroing its name makes each part rebuild its ramp from the
    // new values on its next cel-shaded draw.
    for (ObjectEntry& entry : scene3D->objects)
        for (MeshObjectX& part : entry.parts) {
            if (part.rampTexture == 0) continue;
            const GLuint name = part.rampTexture;
            glDeleteTextures(1, &name);
            part.rampTexture = 0;
        }
}
