// The .ddd reader: the data form through a cursor that cannot overrun, the "DDDA" text
// form through a tokenizer over the same bytes. Both fill one part and report a failure
// with the reader's log lines.
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "files/byte_cursor.h"
#include "gfx3d/ddd_format.h"
#include "files/file_stream.h"
#include "files/media_pack.h"
#include "runtime/error_log.h"

namespace {

// kWrongVersion adds a version line to the log; kMalloc and kRead choose the error line.
enum class ReadFailure { kNone, kRead, kMalloc, kWrongVersion };

bool ReadFloat(ByteCursor& cursor, float& value) {
    uint32_t bits = 0;
    if (!cursor.U32(bits)) return false;
    // The 32 bits are reinterpreted as a float without conversion.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool ReadDouble(ByteCursor& cursor, double& value) {
    uint32_t low = 0, high = 0;
    // Checking 8 bytes first makes a short file fail before the low word is consumed; the low word
    // comes first, as in the file's little-endian order.
    if (cursor.Remaining() < 8 || !cursor.U32(low) || !cursor.U32(high)) return false;
    const uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// A count that must be >= 0 and leave room for count records of recordSize bytes.
bool ReadCount(ByteCursor& cursor, size_t recordSize, int32_t& count) {
    if (!cursor.I32(count) || count < 0) return false;
    // Dividing Remaining avoids overflow in count * recordSize; e.g. 40 bytes left with records of
    // 8 allow at most 5.
    return static_cast<size_t>(count) <= cursor.Remaining() / recordSize;
}

ReadFailure ReadDataForm(ByteCursor& cursor, MeshObjectX& part) {
    double version = 0;
    if (!ReadDouble(cursor, version)) return ReadFailure::kRead;
    // The negated range also rejects NaN.
    if (!(version >= 1.02 && version <= 2.0)) return ReadFailure::kWrongVersion;
    const bool packedPositions = version < 2.0;

    int32_t frameCount = 0, paletteCount = 0, pairCount = 0;
    // Each frame needs at least its 4-byte vertex count.
    if (!ReadCount(cursor, 4, frameCount)) return ReadFailure::kRead;
    if (!ReadCount(cursor, 4, paletteCount)) return ReadFailure::kRead;
    // The count was already bounded by the remaining bytes, so a bogus count cannot force a huge
    // reservation.
    if (!part.palette.Reserve(paletteCount)) return ReadFailure::kMalloc;
    for (int32_t i = 0; i < paletteCount; ++i) {
        uint32_t value = 0;
        if (!cursor.U32(value)) return ReadFailure::kRead;
        part.palette.Add(value);
    }
    // A pair is two float32 values, 8 bytes.
    if (!ReadCount(cursor, 8, pairCount)) return ReadFailure::kRead;
    std::vector<float> pairs(static_cast<size_t>(pairCount) * 2);
    for (float& value : pairs)
        if (!ReadFloat(cursor, value)) return ReadFailure::kRead;

    if (!part.frames.Reserve(frameCount)) return ReadFailure::kMalloc;
    for (int32_t f = 0; f < frameCount; ++f) {
        int32_t vertexCount = 0;
        float a[3] = {0, 0, 0}, b[3] = {1, 1, 1};
        if (packedPositions) {
            if (!cursor.I32(vertexCount)) return ReadFailure::kRead;
            for (float& value : a)
                if (!ReadFloat(cursor, value)) return ReadFailure::kRead;
            for (float& value : b)
                if (!ReadFloat(cursor, value)) return ReadFailure::kRead;
            // Checked after the frame's 28 header bytes; a packed vertex is 3 position bytes plus
            // two index bytes, 5 in all.
            if (vertexCount < 0 || static_cast<size_t>(vertexCount) > cursor.Remaining() / 5)
                return ReadFailure::kRead;
        } else if (!ReadCount(cursor, 14, vertexCount)) {
            // A version 2.0 vertex is three float32 values plus two index bytes, 14 bytes.
            return ReadFailure::kRead;
        }
        // Texture-coordinate pair i belongs to vertex i of every frame.
        if (vertexCount > pairCount) return ReadFailure::kRead;
        MeshFrame* frame = part.frames.AddDefault();
        // An empty frame skips the reservation and holds no vertices.
        if (frame == nullptr || (vertexCount > 0 && !frame->sourceVertices.ReserveExactly(vertexCount)))
            return ReadFailure::kMalloc;
        for (int32_t i = 0; i < vertexCount; ++i) {
            MeshVertex vertex;
            if (packedPositions) {
                const uint8_t* q = nullptr;
                if (!cursor.Take(3, q)) return ReadFailure::kRead;
                // E.g. q 130, a 128, b 0.5 gives (130 - 128) * 0.5 = 1.
                for (int k = 0; k < 3; ++k) vertex.position[k] = (static_cast<float>(q[k]) - a[k]) * b[k];
            } else {
                for (float& value : vertex.position)
                    if (!ReadFloat(cursor, value)) return ReadFailure::kRead;
            }
            uint8_t normalIndex = 0, paletteIndex = 0;
            if (!cursor.U8(normalIndex) || !cursor.U8(paletteIndex)) return ReadFailure::kRead;
            // With an empty palette every vertex fails, since no index is below 0.
            if (paletteIndex >= paletteCount) return ReadFailure::kRead;
            std::memcpy(vertex.normal, kMeshNormalTable[normalIndex], sizeof vertex.normal);
            SetVertexColour(vertex, part.palette[paletteIndex]);
            vertex.paletteIndex = paletteIndex;
            // vertexCount <= pairCount was checked, so pair i exists.
            vertex.uv[0] = pairs[2 * static_cast<size_t>(i)];
            vertex.uv[1] = pairs[2 * static_cast<size_t>(i) + 1];
            if (packedPositions) {
                // Older files store v with the opposite sign; tangent and binormal are filled from
                // the table's first entry.
                vertex.uv[1] = -vertex.uv[1];
                std::memcpy(vertex.tangent, kMeshNormalTable[0], sizeof vertex.tangent);
                std::memcpy(vertex.binormal, kMeshNormalTable[0], sizeof vertex.binormal);
            }
            frame->sourceVertices.Add(vertex);
        }
    }
    // Every vertex took its normal from the table, so the part is marked as having normals.
    part.normalsReady = 1;
    return ReadFailure::kNone;
}

// Tokens of the text form: separated by blanks, tabs, CR and LF; "#" starts a comment
// that runs to the end of its line, at most 512 characters being skipped per comment.
class TextTokens {
public:
    TextTokens(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    size_t Remaining() const { return size_ - position_; }

    // Skips separators and comments, then returns the run up to the next separator or '#'; false
    // at the end of input.
    bool Next(std::string_view& token) {
        for (;;) {
            while (position_ < size_ && IsSeparator(bytes_[position_])) ++position_;
            if (position_ >= size_) return false;
            if (bytes_[position_] != '#') break;
            ++position_;
            for (size_t skipped = 0; position_ < size_ && skipped < 512; ++skipped)
                if (bytes_[position_++] == '\n') break;
        }
        const size_t start = position_;
        while (position_ < size_ && !IsSeparator(bytes_[position_]) && bytes_[position_] != '#') ++position_;
        // The view points into the caller's bytes and is valid only while they live.
        token = std::string_view(reinterpret_cast<const char*>(bytes_) + start, position_ - start);
        return true;
    }

    bool Number(double& value) {
        std::string_view token;
        if (!Next(token)) return false;
        // from_chars refuses a leading '+', so it is stripped; a lone '+' leaves an empty token
        // that fails.
        if (!token.empty() && token[0] == '+') token.remove_prefix(1);
        const char* end = token.data() + token.size();
        auto result = std::from_chars(token.data(), end, value, std::chars_format::general);
        // The whole token must parse: 1.5x fails.
        return result.ec == std::errc() && result.ptr == end;
    }
    bool Number(float& value) {
        double wide = 0;
        if (!Number(wide)) return false;
        value = static_cast<float>(wide);
        return true;
    }
    // An integer from 0 to limit.
    bool Count(int64_t limit, int64_t& value) {
        std::string_view token;
        if (!Next(token)) return false;
        if (!token.empty() && token[0] == '+') token.remove_prefix(1);
        const char* end = token.data() + token.size();
        auto result = std::from_chars(token.data(), end, value);
        // Negative values and values past the limit fail.
        return result.ec == std::errc() && result.ptr == end && value >= 0 && value <= limit;
    }

private:
    static bool IsSeparator(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    const uint8_t* bytes_;
    size_t size_;
    size_t position_ = 0;
};

// A face's colour and its span in the shared corner list.
struct TextFace {
    uint32_t colourValue = 0;
    size_t firstCorner = 0;
    size_t cornerCount = 0;
};
struct TextCorner {
    int64_t vertex = 0;
    int64_t pair = 0;
};

ReadFailure ReadTextForm(const uint8_t* bytes, size_t size, int32_t autoNormalMode, MeshObjectX& part) {
    TextTokens tokens(bytes, size);
    std::string_view magic;
    if (!tokens.Next(magic) || magic != "DDDA") return ReadFailure::kRead;
    double version = 0;
    // Versions above 1.1 are refused; NaN fails the negated test.
    if (!tokens.Number(version) || !(version <= 1.1)) return ReadFailure::kRead;
    const bool withNormals = version >= 1.1;

    // Every item of a list takes at least one byte of the file, so no count may exceed
    // what remains.
    int64_t pairCount = 0;
    if (!tokens.Count(static_cast<int64_t>(tokens.Remaining()), pairCount)) return ReadFailure::kRead;
    std::vector<float> pairs(static_cast<size_t>(pairCount) * 2);
    for (float& value : pairs)
        if (!tokens.Number(value)) return ReadFailure::kRead;

    int64_t faceCount = 0;
    if (!tokens.Count(static_cast<int64_t>(tokens.Remaining()), faceCount)) return ReadFailure::kRead;
    std::vector<TextFace> faces(static_cast<size_t>(faceCount));
    std::vector<TextCorner> corners;
    for (TextFace& face : faces) {
        double channel[3] = {0, 0, 0};
        for (double& value : channel)
            if (!tokens.Number(value) || !(value >= 0 && value < 256)) return ReadFailure::kRead;
        // Red, green and blue become bytes 0, 1 and 2: e.g. 255 0 128 gives 255 + 128 * 65536 =
        // 8388863.
        face.colourValue = static_cast<uint32_t>(channel[0]) + static_cast<uint32_t>(channel[1]) * 256u +
                           static_cast<uint32_t>(channel[2]) * 65536u;
        int64_t cornerCount = 0;
        if (!tokens.Count(static_cast<int64_t>(tokens.Remaining()), cornerCount)) return ReadFailure::kRead;
        // All corners go into one list; each face records its start and length.
        face.firstCorner = corners.size();
        face.cornerCount = static_cast<size_t>(cornerCount);
        for (int64_t k = 0; k < cornerCount; ++k) {
            TextCorner corner;
            // Indices are only bounded here; they are checked against each frame's lists when
            // used.
            if (!tokens.Count(INT32_MAX, corner.vertex) || !tokens.Count(INT32_MAX, corner.pair))
                return ReadFailure::kRead;
            corners.push_back(corner);
        }
    }
    // Each face becomes one fan marker plus its corners; e.g. two triangles give 2 + 6 = 8
    // vertices per frame.
    const int64_t verticesPerFrame = static_cast<int64_t>(faces.size() + corners.size());

    int64_t frameCount = 0;
    if (!tokens.Count(static_cast<int64_t>(tokens.Remaining()), frameCount)) return ReadFailure::kRead;
    // Frames repeat the faces, so the vertices made grow with their product: a small file
    // could ask for an enormous mesh. A real file lists each frame's positions, so its
    // meshes stay within a few vertices per byte.
    const int64_t vertexLimit = 16 * static_cast<int64_t>(size) + 1024;
    // The division avoids overflow; e.g. a 1000-byte file allows 17024 vertices, so at most 2128
    // frames of 8.
    if (verticesPerFrame > 0 && frameCount > vertexLimit / verticesPerFrame) return ReadFailure::kRead;
    if (!part.frames.Reserve(frameCount)) return ReadFailure::kMalloc;

    std::vector<float> positions;
    // Each listed vertex is x, y, z, followed by three normal values when the version has normals.
    const int32_t valuesPerVertex = withNormals ? 6 : 3;
    for (int64_t f = 0; f < frameCount; ++f) {
        int64_t vertexCount = 0;
        if (!tokens.Count(static_cast<int64_t>(tokens.Remaining()), vertexCount)) return ReadFailure::kRead;
        // Frames may list different counts, so the buffer is resized per frame and corners are
        // checked against this frame's count.
        positions.resize(static_cast<size_t>(vertexCount) * valuesPerVertex);
        for (float& value : positions)
            if (!tokens.Number(value)) return ReadFailure::kRead;
        MeshFrame* frame = part.frames.AddDefault();
        if (frame == nullptr || (verticesPerFrame > 0 && !frame->sourceVertices.ReserveExactly(verticesPerFrame)))
            return ReadFailure::kMalloc;
        for (const TextFace& face : faces) {
            // A vertex carrying kMarkerFan opens each face.
            frame->sourceVertices.Add(MakeMeshVertex(0, 0, 0, 0, 0, kMarkerFan));
            for (size_t k = 0; k < face.cornerCount; ++k) {
                const TextCorner& corner = corners[face.firstCorner + k];
                if (corner.vertex >= vertexCount) return ReadFailure::kRead;
                const float* values = positions.data() + static_cast<size_t>(corner.vertex) * valuesPerVertex;
                MeshVertex vertex = MakeMeshVertex(values[0], values[1], values[2], 0, 0, face.colourValue);
                if (withNormals) std::memcpy(vertex.normal, values + 3, sizeof vertex.normal);
                // Without pairs, uv stays as MakeMeshVertex set it and pair indices go unchecked.
                if (pairCount > 0) {
                    if (corner.pair >= pairCount) return ReadFailure::kRead;
                    vertex.uv[0] = pairs[2 * static_cast<size_t>(corner.pair)];
                    // v is negated, as in the older data form.
                    vertex.uv[1] = -pairs[2 * static_cast<size_t>(corner.pair) + 1];
                }
                frame->sourceVertices.Add(vertex);
            }
        }
    }
    // A BuildPalette failure is reported as an allocation failure.
    if (!BuildPalette(part)) return ReadFailure::kMalloc;
    if (withNormals) {
        part.normalsReady = 1;
    } else if (autoNormalMode == 1 || autoNormalMode == 2) {
        // Like a mesh built by the program: the file gave no normals.
        ComputeNormals(part, autoNormalMode == 2);
    }
    return ReadFailure::kNone;
}

// A wrong version logs its own line, then the read-error line, since it is not kMalloc; the name
// comes last.
void LogFailure(ReadFailure failure, const std::string& name) {
    if (failure == ReadFailure::kWrongVersion) AppendErrorLog("Wrong .ddd version.");
    AppendErrorLog(failure == ReadFailure::kMalloc ? "# malloc error" : "# read error");
    AppendErrorLog(name.c_str());
}

}  // namespace

bool ReadDddPart(const uint8_t* bytes, size_t size, const std::string& logName, int32_t autoNormalMode,
                 MeshObjectX& part) {
    // Clearing first leaves no frames from an earlier load.
    ClearPart(part);
    ByteCursor cursor(bytes, size);
    int32_t magic = 0;
    ReadFailure failure = ReadFailure::kNone;
    // Fewer than 4 bytes or another magic sends the whole buffer, from byte 0, to the text reader.
    if (cursor.I32(magic) && magic == kDddMagic) {
        failure = ReadDataForm(cursor, part);
    } else {
        failure = ReadTextForm(bytes, size, autoNormalMode, part);
    }
    if (failure == ReadFailure::kNone) return true;
    // A failed read may have added frames; clearing again leaves the part empty.
    ClearPart(part);
    LogFailure(failure, logName);
    return false;
}

bool LoadDddPart(const std::string& name, int32_t autoNormalMode, MeshObjectX& part) {
    // The part is cleared even when the file cannot be read.
    ClearPart(part);
    std::vector<uint8_t> bytes;
    if (!ReadMediaFile(name.c_str(), bytes)) {
        // An unreadable name is reported here, and the reader's failure lines are not written.
        ReportLoadFailure("LoadObject3D", name.c_str(), "file not found");
        return false;
    }
    return ReadDddPart(bytes.data(), bytes.size(), name, autoNormalMode, part);
}
