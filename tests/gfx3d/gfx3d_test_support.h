// Shared pieces of the 3D tests: the one window the GL tests draw into (that of the 2D
// tests), a fresh scene object per test, .ddd files made byte by byte, and a private
// temporary folder so that the error log the mesh reader writes is this program's own.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx2d/gfx2d_test_support.h"
#include "gfx3d/ruduviro3d.h"
#include "quendar/mesh3d.h"
#include "quendar/scene3d.h"
#include "runtime/error_log.h"

namespace gfx3dtest {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// This program's temporary folder (TMPDIR points at it), made on first use and removed
// when the program ends.
inline const fs::path& TestFolder() {
    static const fs::path folder = [] {
        fs::path made = fs::temp_directory_path() / ("quendar-gfx3d-" + std::to_string(getpid()));
        fs::create_directories(made);
        setenv("TMPDIR", made.c_str(), 1);
        return made;
    }();
    static const bool removedAtExit = [] {
        return std::atexit([] {
                   std::error_code ignored;
                   fs::remove_all(TestFolder(), ignored);
               }) == 0;
    }();
    (void)removedAtExit;
    return folder;
}

inline void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteFile(const fs::path& path, const std::string& text) { WriteFile(path, Bytes(text.begin(), text.end())); }

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string ErrorLogText() { return ReadText(ErrorLogPath()); }

// Little-endian bytes of a .ddd file.
struct ByteBuilder {
    Bytes bytes;
    ByteBuilder& I32(int32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
        return *this;
    }
    ByteBuilder& U8(uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    ByteBuilder& F32(float value) {
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return I32(bits);
    }
    ByteBuilder& F64(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        I32(static_cast<int32_t>(bits));
        return I32(static_cast<int32_t>(bits >> 32));
    }
};

struct DddVertex {
    float x, y, z;  // versions below 2.0 store the three as bytes
    uint8_t normal;
    uint8_t palette;
};
struct DddFrame {
    std::vector<DddVertex> vertices;
    float a[3] = {0, 0, 0};  // versions below 2.0: position = (q - a) * b
    float b[3] = {1, 1, 1};
};
struct DddFile {
    double version = 2.0;
    std::vector<uint32_t> palette;
    std::vector<float> pairs;  // u, v, u, v, ...
    std::vector<DddFrame> frames;

    Bytes Encode() const {
        ByteBuilder out;
        out.I32(0xC6B317).F64(version).I32(static_cast<int32_t>(frames.size()));
        out.I32(static_cast<int32_t>(palette.size()));
        for (uint32_t value : palette) out.I32(static_cast<int32_t>(value));
        out.I32(static_cast<int32_t>(pairs.size() / 2));
        for (float value : pairs) out.F32(value);
        for (const DddFrame& frame : frames) {
            out.I32(static_cast<int32_t>(frame.vertices.size()));
            if (version < 2.0) {
                for (float value : frame.a) out.F32(value);
                for (float value : frame.b) out.F32(value);
            }
            for (const DddVertex& v : frame.vertices) {
                if (version < 2.0) {
                    out.U8(static_cast<uint8_t>(v.x)).U8(static_cast<uint8_t>(v.y)).U8(static_cast<uint8_t>(v.z));
                } else {
                    out.F32(v.x).F32(v.y).F32(v.z);
                }
                out.U8(v.normal).U8(v.palette);
            }
        }
        return out.bytes;
    }
};

// A strip-marked triangle: palette 0 is the strip marker, 1 red, 2 green.
inline DddFile TriangleFile(double version) {
    DddFile file;
    file.version = version;
    file.palette = {0xFFFFFFFEu, 0x0000FF, 0x00FF00};
    file.pairs = {0, 0, 0.25f, 0.5f, 1, 0.75f, 0.5f, 1};
    file.frames.push_back({{{0, 0, 0, 5, 0}, {10, 20, 30, 5, 1}, {40, 50, 60, 5, 2}, {70, 80, 90, 5, 1}}});
    return file;
}

// Each test gets a fresh scene object on the shared window, the whole screen as the
// viewport, a black screen, and a cleared depth buffer.
class SceneTest : public testing::Test {
protected:
    void SetUp() override {
        TestFolder();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/with-display";
        display = &gfxtest::SharedScreen();
        ASSERT_EQ(display->initialised, 1);
        ReleaseAllSprites(*display);
        SetTransparency(-1);
        CreateScene3D(display);
        display->SetViewport(0, 0, 0, 0);
        display->ClearWithColour(0);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    void TearDown() override {
        DestroyScene3D();
        display->SetViewport(0, 0, 0, 0);
        display = nullptr;
    }

    Ruduviro3D& Scene() { return *scene3D; }
    // Frame 0's triangles of the object's first part as the x coordinates of their corners.
    std::vector<int> TriangleXs(int32_t object) {
        std::vector<int> xs;
        ObjectEntry* entry = scene3D->Entry(object);
        if (entry == nullptr || entry->parts.Empty() || entry->parts[0].frames.Empty()) return xs;
        for (const MeshVertex& v : entry->parts[0].frames[0].triangleVertices) xs.push_back(static_cast<int>(v.position[0]));
        return xs;
    }
};

}  // namespace gfx3dtest
