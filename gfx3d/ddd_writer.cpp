// The .ddd writer: version 2.0 of the data form, built in memory and written at once.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx3d/ddd_format.h"
#include "gfx3d/matrix_math.h"
#include "files/file_stream.h"

namespace {

// Appends values to the caller's vector in little-endian order whatever the host's byte order, so
// the vector must outlive the writer that holds a reference to it.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void U8(uint8_t value) { bytes_.push_back(value); }
    void U32(uint32_t value) {
        // Shifts 0, 8, 16 and 24 emit the lowest byte first: 0x11223344 is written as 44 33 22 11.
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(value >> shift));
    }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void F32(float value) {
        uint32_t bits = 0;
        // Copies the float's bit pattern unchanged rather than converting its value.
        std::memcpy(&bits, &value, sizeof bits);
        U32(bits);
    }
    void F64(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // Low 32 bits first, then high, so all eight bytes come out in little-endian order.
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
    }

private:
    std::vector<uint8_t>& bytes_;
};

}  // namespace

// Returns the index, among the first kUsedMeshNormals table entries, with the smallest |n·(n −
// t)|. For a unit n this is |1 − n·t|. With <=, a later entry wins a tie, and an exact zero stops
// the search. A zero normal stays zero, gives distance 0 at entry 0 and returns 0.
int32_t NearestNormalIndex(const float normal[3]) {
    const Vec3 n = NormalisedAbove(MakeVec3(normal), 0.0f);
    float best = 10000.0f;
    int32_t bestIndex = 0;
    for (int32_t i = 0; i < kUsedMeshNormals; ++i) {
        const float distance = std::fabs(Dot(n, n - MakeVec3(kMeshNormalTable[i])));
        if (distance <= best) {
            best = distance;
            bestIndex = i;
        }
        if (distance == 0) break;
    }
    return bestIndex;
}

// Layout: magic, version 2.0 as a double, frame count, palette count and entries, then the
// texture-coordinate pairs, then each frame's vertices. Each vertex is three position floats, a
// normal-index byte and a palette byte. No frames gives false with bytes left empty.
bool WriteDddPart(const MeshObjectX& part, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (part.frames.Empty()) return false;
    ByteWriter out(bytes);
    out.I32(kDddMagic);
    out.F64(2.0);
    out.I32(part.frames.Count());
    out.I32(part.palette.Count());
    for (uint32_t value : part.palette) out.U32(value);
    // One texture-coordinate pair per vertex index of the largest frame (frame 0's
    // coordinates as held, v already negated), so every frame of the file has its pairs.
    int32_t pairCount = 0;
    for (const MeshFrame& frame : part.frames) pairCount = std::max(pairCount, frame.sourceVertices.Count());
    out.I32(pairCount);
    // Takes pair i from the first frame long enough to hold it. With frames of 3 and 5 vertices,
    // pairs 0–2 come from frame 0 and pairs 3–4 from frame 1.
    for (int32_t i = 0; i < pairCount; ++i) {
        const MeshFrame* owner = &part.frames[0];
        for (const MeshFrame& frame : part.frames) {
            if (i < frame.sourceVertices.Count()) {
                owner = &frame;
                break;
            }
        }
        out.F32(owner->sourceVertices[i].uv[0]);
        out.F32(owner->sourceVertices[i].uv[1]);
    }
    for (const MeshFrame& frame : part.frames) {
        out.I32(frame.sourceVertices.Count());
        for (const MeshVertex& vertex : frame.sourceVertices) {
            for (float value : vertex.position) out.F32(value);
            out.U8(static_cast<uint8_t>(NearestNormalIndex(vertex.normal)));
            out.U8(vertex.paletteIndex);
        }
    }
    return true;
}

// Builds the whole file in memory first, so a part without frames never opens or deletes the file.
bool SaveDddPart(const std::string& name, const MeshObjectX& part) {
    std::vector<uint8_t> bytes;
    if (!WriteDddPart(part, bytes)) return false;
    // Write takes an int32_t length, so anything larger is refused.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
    FileStream file;
    // Opening for writing deletes the old file first.
    if (!file.OpenForWriting(name.c_str())) return false;
    const bool written = file.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Closed even when the write fails; the answer is the write's result.
    file.Close();
    return written;
}
