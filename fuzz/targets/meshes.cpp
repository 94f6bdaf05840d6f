// The mesh readers: .ddd files in both forms and world files, with the geometry a
// loaded part goes through before it is drawn.
#include <cstring>

#include "fuzz/targets/targets.h"
#include "gfx3d/ddd_format.h"

namespace {

int32_t VertexCount(const MeshObjectX& part) {
    int32_t count = 0;
    for (const MeshFrame& frame : part.frames) count += frame.sourceVertices.Count();
    return count;
}

// What loading and the first draws do with a part: assemble it, bound it, find the
// shadow edges, and work out normals and tangents.
void Prepare(MeshObjectX& part) {
    if (!part.Build()) return;
    ComputeBoundingSpheres(part);
    BuildEdgeNeighbours(part);
    ComputeNormals(part, true);
    ComputeTangents(part, true);
}

}  // namespace

int FuzzDdd(const uint8_t* data, size_t size) {
    // The data form: the magic is put in front of an input without it, so every input
    // takes that path.
    int32_t magic = 0;
    if (size >= 4) std::memcpy(&magic, data, 4);
    std::vector<uint8_t> bytes;
    if (magic != kDddMagic)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(kDddMagic >> (8 * i)));
    bytes.insert(bytes.end(), data, data + size);
    MeshObjectX part;
    if (!ReadDddPart(bytes.data(), bytes.size(), "fuzz.ddd", 0, part)) {
        FUZZ_CHECK(part.frames.Empty());
        return 0;
    }
    // A part that was read writes back as a file that reads again the same.
    std::vector<uint8_t> written;
    if (WriteDddPart(part, written)) {
        MeshObjectX again;
        FUZZ_CHECK(ReadDddPart(written.data(), written.size(), "again.ddd", 0, again));
        FUZZ_CHECK(again.frames.Count() == part.frames.Count() && VertexCount(again) == VertexCount(part));
    }
    Prepare(part);
    ClearPart(part);
    return 0;
}

int FuzzDdda(const uint8_t* data, size_t size) {
    int32_t magic = 0;
    if (size >= 4) std::memcpy(&magic, data, 4);
    if (magic == kDddMagic) return -1;  // the data form is the other target's
    MeshObjectX part;
    // Without normals in the file, the three ways of making them.
    if (ReadDddPart(data, size, "fuzz.ddd", static_cast<int32_t>(size % 3), part)) Prepare(part);
    ClearPart(part);
    return 0;
}

int FuzzWorld(const uint8_t* data, size_t size) {
    // The files it names are looked for beside it, in a folder of the fuzzer's own.
    const std::string name = FuzzScratchFolder() + "/world.ddw";
    ObjectEntry entry;
    LoadWorldFile(name, data, size, 1, 0xFF00FF, entry);
    FUZZ_CHECK(entry.inUse == 1 && entry.world == 1);
    ClearObjectEntry(entry);
    return 0;
}
