// The mesh files: .ddd data files of every version, the "DDDA" text form, world files,
// saving, the reader's log lines, and damaged files of every kind.
#include <cmath>
#include <random>

#include "gfx3d/ddd_format.h"
#include "gfx3d_test_support.h"

namespace gfx3dtest {
namespace {

// Each test gets its own folder, named after the test, and an empty error log, so the log text
// compared afterwards holds only the lines of this test's loads.
class MeshFileTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        folder = TestFolder() / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder);
        DeleteErrorLog();
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    // Writes the bytes, loads them into the given slot and returns the full path, because every
    // failure line in the log ends with that path.
    std::string Load(const std::string& name, const Bytes& bytes, int32_t object = 0) {
        WriteFile(folder / name, bytes);
        LoadObject3D(Path(name).c_str(), object);
        return Path(name);
    }
    // Reads the scene's current state on each call, so it shows what the last load left in the
    // slot.
    const MeshObjectX& Part(int32_t object, int32_t part = 0) { return Scene().objects[object].parts[part]; }

    fs::path folder;
};

TEST_F(MeshFileTest, OldVersionsStorePositionsAsBytesBetweenTheFramesBounds) {
    // TriangleFile(1.5) takes the byte-position path; the checks that follow read vertex 1, which
    // sits after the strip marker at index 0.
    Load("raw.ddd", TriangleFile(1.5).Encode());
    ASSERT_EQ(Scene().objects[0].inUse, 1);
    EXPECT_EQ(Scene().objects[0].world, 0);
    EXPECT_EQ(NumFaces3D(0), 1);
    const MeshFrame& frame = Part(0).frames[0];
    ASSERT_EQ(frame.sourceVertices.Count(), 4);
    const MeshVertex& second = frame.sourceVertices[1];
    EXPECT_FLOAT_EQ(second.position[0], 10);
    EXPECT_FLOAT_EQ(second.position[1], 20);
    EXPECT_FLOAT_EQ(second.position[2], 30);
    EXPECT_FLOAT_EQ(second.uv[0], 0.25f);
    EXPECT_FLOAT_EQ(second.uv[1], -0.5f);  // negated before 2.0
    EXPECT_FLOAT_EQ(second.tangent[0], kMeshNormalTable[0][0]);
    EXPECT_FLOAT_EQ(second.normal[2], kMeshNormalTable[5][2]);
    EXPECT_EQ(second.colourValue, 0x0000FFu);
    EXPECT_FLOAT_EQ(second.colour[0], 1.0f);
    EXPECT_EQ(Part(0).normalsReady, 1);

    // Worked example: vertex 2's stored y of 50, less the frame's a of 10, times its b of 0.5,
    // gives a position of 20.
    DddFile scaled = TriangleFile(1.02);
    scaled.frames[0].a[1] = 10;
    scaled.frames[0].b[1] = 0.5f;
    Load("scaled.ddd", scaled.Encode(), 1);
    EXPECT_FLOAT_EQ(Part(1).frames[0].sourceVertices[2].position[1], (50 - 10) * 0.5f);

    // At version 2.0 the v coordinate keeps its stored sign, where version 1.5 above gave -0.5.
    // The empty log shows that none of the three loads reported anything.
    Load("v2.ddd", TriangleFile(2.0).Encode(), 2);
    EXPECT_FLOAT_EQ(Part(2).frames[0].sourceVertices[1].uv[1], 0.5f);  // as stored
    EXPECT_TRUE(ErrorLogText().empty());
}

// Each case first builds a triangle in slot 0, so the check shows that a failed load also empties
// a slot that held an object.
TEST_F(MeshFileTest, UnreadableFilesLogTheirFailureAndLeaveTheObjectEmpty) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string lines;  // before the name
    };
    DddFile version201 = TriangleFile(2.0);
    version201.version = 2.01;
    DddFile version101 = TriangleFile(1.5);
    version101.version = 1.01;
    DddFile badIndex = TriangleFile(2.0);
    // A palette of 3 entries has indices 0 to 2, so index 3 is one past the end.
    badIndex.frames[0].vertices[2].palette = 3;  // the palette has 3 entries
    DddFile fewPairs = TriangleFile(2.0);
    fewPairs.pairs.resize(6);  // 3 pairs for 4 vertices
    DddFile bigFrame = TriangleFile(2.0);
    Bytes hugeCount = bigFrame.Encode();
    // Byte 12 is the low byte of the frame count, so the file claims 255 frames with far too few
    // bytes behind them.
    hugeCount[12] = 0xFF;  // the frame count's low byte: 255 frames in a short file
    Bytes negativePalette = TriangleFile(2.0).Encode();
    negativePalette[19] = 0x80;  // the palette count's high byte
    const Bytes whole = TriangleFile(2.0).Encode();
    Case cases[] = {
        {"version 2.01", version201.Encode(), "Wrong .ddd version.\r\n# read error\r\n"},
        {"version 1.01", version101.Encode(), "Wrong .ddd version.\r\n# read error\r\n"},
        {"palette index past the palette", badIndex.Encode(), "# read error\r\n"},
        {"fewer pairs than vertices", fewPairs.Encode(), "# read error\r\n"},
        {"frame count past the bytes", hugeCount, "# read error\r\n"},
        {"negative palette count", negativePalette, "# read error\r\n"},
        {"truncated", Bytes(whole.begin(), whole.begin() + 40), "# read error\r\n"},
        {"text without DDDA", Bytes{'D', 'D', 'D', 'B', ' ', '1'}, "# read error\r\n"},
        {"text of version 1.2", Bytes{'D', 'D', 'D', 'A', ' ', '1', '.', '2'}, "# read error\r\n"},
        {"empty", Bytes{}, "# read error\r\n"},
    };
    // The log resets per case, so each expectation is exactly that case's lines followed by the
    // path.
    for (const Case& c : cases) {
        DeleteErrorLog();
        StartObject3D(0);  // something to clear
        AddVertex3D(0, 0, 0, 0, 0, 0);
        AddVertex3D(1, 0, 0, 0, 0, 0);
        AddVertex3D(0, 1, 0, 0, 0, 0);
        EndObject3D();
        const std::string path = Load("bad.ddd", c.bytes);
        EXPECT_EQ(ErrorLogText(), c.lines + path + "\r\n") << c.what;
        EXPECT_EQ(Scene().objects[0].inUse, 0) << c.what;
        EXPECT_EQ(NumFaces3D(0), 0) << c.what;
        // FreeObject3D answering 0 shows that slot 0 counts as free again after the failure.
        EXPECT_EQ(FreeObject3D(), 0) << c.what;
    }

    DeleteErrorLog();
    // A missing file logs a single line with its own form, naming the call and "file not found",
    // with no "# read error" line.
    LoadObject3D(Path("missing.ddd").c_str(), 0);
    EXPECT_EQ(ErrorLogText(), "LoadObject3D: " + Path("missing.ddd") + ": file not found\r\n");
}

TEST_F(MeshFileTest, SaveThenLoadGivesTheSameTrianglesColoursAndNormals) {
    // Automatic normals make normals for the first group, so the save has real normals to store.
    SetAutoNormals3D(1);
    StartObject3D(4);
    const int32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FF00, 0x123456};
    const double heights[] = {0, 1, 0.5, 2, 0.25};
    for (int i = 0; i < 5; ++i) AddVertex3D(i, heights[i], i % 2, 0.1 * i, 0.2 * i, colours[i]);
    NewGroup3D();
    // The colour -3 marks a fan and adds no corner of its own: 4 rim vertices give 2 triangles,
    // and the 5-vertex strip before it gives 3, which makes 15 triangle vertices.
    AddVertex3D(0, 0, 5, 0, 0, -3);  // a fan
    for (int i = 0; i < 4; ++i) AddVertex3D(std::cos(i), std::sin(i), 5, 0, 0, 0xFFFFFF);
    EndObject3D();
    EXPECT_EQ(SaveObject3D(Path("saved.ddd").c_str(), 4), 1);
    LoadObject3D(Path("saved.ddd").c_str(), 5);

    const MeshFrame& before = Part(4).frames[0];
    const MeshFrame& after = Part(5).frames[0];
    ASSERT_EQ(after.triangleVertices.Count(), before.triangleVertices.Count());
    ASSERT_EQ(before.triangleVertices.Count(), 3 * 3 + 3 * 2);
    for (int32_t i = 0; i < before.triangleVertices.Count(); ++i) {
        const MeshVertex& a = before.triangleVertices[i];
        const MeshVertex& b = after.triangleVertices[i];
        // Normals are saved as table indices, so the loaded normal must equal the table entry
        // nearest the original, not the original itself.
        const float* nearest = kMeshNormalTable[NearestNormalIndex(a.normal)];
        float agreement = 0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(a.position[k], b.position[k]) << i;
            EXPECT_FLOAT_EQ(b.normal[k], nearest[k]) << i;
            agreement += a.normal[k] * b.normal[k];
        }
        EXPECT_GT(agreement, 0.97f) << i;  // the table's vectors lie about 0.2 apart
        EXPECT_EQ(a.colourValue, b.colourValue) << i;
        EXPECT_FLOAT_EQ(a.uv[0], b.uv[0]) << i;
        EXPECT_FLOAT_EQ(a.uv[1], b.uv[1]) << i;
    }
    EXPECT_EQ(Part(5).palette.Count(), Part(4).palette.Count());

    // Nothing to write: the call still answers 1 and no file appears.
    EXPECT_EQ(SaveObject3D(Path("empty.ddd").c_str(), 9), 1);
    EXPECT_FALSE(fs::exists(Path("empty.ddd")));
}

// Every used table entry maps back to its own index; the last two checks pin fixed table values.
TEST(MeshNormals, NearestTableEntry) {
    for (int32_t i = 0; i < kUsedMeshNormals; ++i) EXPECT_EQ(NearestNormalIndex(kMeshNormalTable[i]), i);
    const float scaled[3] = {0, 0, 7};  // normalised first
    EXPECT_EQ(NearestNormalIndex(scaled), 5);
    const float zero[3] = {0, 0, 0};
    // A zero vector cannot be normalised and falls back to index 0.
    EXPECT_EQ(NearestNormalIndex(zero), 0);
    EXPECT_FLOAT_EQ(kMeshNormalTable[161][0], -0.688191f);
    EXPECT_FLOAT_EQ(kMeshNormalTable[162][0] + kMeshNormalTable[255][2], 0.0f);
}

// Form: version, then a count of uv pairs and the pairs, then the faces (colour, corner count,
// then vertex and pair index per corner), then the frames (a vertex count, then position and
// normal per vertex). Text after # is ignored.
const char kQuadText[] =
    "DDDA 1.1   # a square of two faces\n"
    "4  0 0  1 0  1 1  0 1\n"
    "2\n"
    "255 0 0  3  0 0  1 1  2 2\n"
    "0 0 255  3  0 0  2 2  3 3 # the second face\n"
    "2\n"
    "4  0 0 0 0 0 1   1 0 0 0 0 1   1 1 0 0 0 1   0 1 0 0 0 1\n"
    "4  0 0 1 0 0 1   2 0 1 0 0 1   2 2 1 0 0 1   0 2 1 0 0 1\n";

TEST_F(MeshFileTest, TextFormBecomesAFanPerFaceAndFrame) {
    Load("quad.ddd", Bytes(std::begin(kQuadText), std::end(kQuadText) - 1));
    ASSERT_EQ(Scene().objects[0].inUse, 1) << ErrorLogText();
    EXPECT_EQ(NumFaces3D(0), 2);
    const MeshObjectX& part = Part(0);
    ASSERT_EQ(part.frames.Count(), 2);
    const MeshFrame& second = part.frames[1];
    // 2 faces, each a fan marker followed by 3 corners, gives 8 source vertices per frame.
    ASSERT_EQ(second.sourceVertices.Count(), 8);
    EXPECT_EQ(second.sourceVertices[0].colourValue, kMarkerFan);
    // Worked example: corner 2 of the second face is vertex 2 of frame 2, (2, 2, 1), and pair 2,
    // (1, 1), whose v comes out negated as -1.
    const MeshVertex& corner = second.sourceVertices[6];  // face 2, corner 2 = vertex 2
    EXPECT_FLOAT_EQ(corner.position[0], 2);
    EXPECT_FLOAT_EQ(corner.position[1], 2);
    EXPECT_FLOAT_EQ(corner.normal[2], 1);
    EXPECT_FLOAT_EQ(corner.uv[0], 1);
    EXPECT_FLOAT_EQ(corner.uv[1], -1);
    EXPECT_EQ(corner.colourValue, 0xFF0000u);
    EXPECT_EQ(part.palette.Count(), 3);
    // Every vertex of the second frame has z = 1, so its bounding centre has z = 1 as well.
    EXPECT_FLOAT_EQ(second.boundingCentre[2], 1);

    // Version 1.0 gives no normals: they are made as for a built object.
    const char noNormals[] = "DDDA 1.0 0 1 255 255 255 3 0 0 1 0 2 0 1 3 0 0 0 1 0 0 0 1 0";
    // The triangle (0,0,0), (1,0,0), (0,1,0) lies in the xy plane, so its made normal points along
    // +z.
    Load("flat.ddd", Bytes(std::begin(noNormals), std::end(noNormals) - 1), 1);
    ASSERT_EQ(Scene().objects[1].inUse, 1);
    EXPECT_NEAR(Part(1).frames[0].sourceVertices[1].normal[2], 1, 1e-6);
    EXPECT_FLOAT_EQ(Part(1).frames[0].sourceVertices[1].uv[1], 0);
}

// Here the log has only the "# read error" line and the path, with no version line, since each
// text names a version that is accepted.
TEST_F(MeshFileTest, TextFormRefusesReferencesOutsideItsLists) {
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"vertex index past the frame", "DDDA 1.0 0 1 1 2 3 3 0 0 1 0 5 0 1 3 0 0 0 1 0 0 0 1 0"},
        {"pair index past the pairs", "DDDA 1.0 1 0 0 1 1 2 3 3 0 0 1 0 2 4 1 3 0 0 0 1 0 0 0 1 0"},
        {"colour channel past 255", "DDDA 1.0 0 1 256 0 0 3 0 0 1 0 2 0 1 3 0 0 0 1 0 0 0 1 0"},
        {"count past the bytes", "DDDA 1.0 0 1 1 2 3 99999 0 0"},
        {"a word for a number", "DDDA 1.0 0 1 1 2 3 three 0 0 1 0 2 0 1 3 0 0 0 1 0 0 0 1 0"},
        {"too short", "DDDA 1.0 0 1 1 2 3 3 0 0 1 0 2 0 1 3 0 0"},
        // 200 frames of 200 corners from about 1 kB would make 40000 vertices.
        {"frames times corners beyond the file", nullptr},
    };
    for (const Case& c : cases) {
        std::string text;
        if (c.text != nullptr) {
            text = c.text;
        } else {
            // The text declares 200 corners, then 200 frames, of which only the first, with one
            // vertex, is present.
            text = "DDDA 1.0 0 1 0 0 0 200";
            for (int i = 0; i < 200; ++i) text += " 0 0";
            text += " 200 1 0 0 0";
        }
        DeleteErrorLog();
        const std::string path = Load("bad.ddd", Bytes(text.begin(), text.end()));
        EXPECT_EQ(Scene().objects[0].inUse, 0) << c.what;
        EXPECT_EQ(ErrorLogText(), "# read error\r\n" + path + "\r\n") << c.what;
    }
}

// The world file mixes CRLF and LF endings, leading spaces, a trailing tab and any case in section
// and key names; all of these must still be read.
TEST_F(MeshFileTest, WorldFileLoadsItsTexturesAndPartsBesideIt) {
    fs::create_directories(folder / "world");
    fs::copy_file(QUENDAR_FIXTURES "/gfx2d/rgb.png", folder / "world" / "first.png");
    fs::copy_file(QUENDAR_FIXTURES "/gfx2d/palette.png", folder / "world" / "second.png");
    WriteFile(folder / "world" / "a.ddd", TriangleFile(2.0).Encode());
    WriteFile(folder / "world" / "b.ddd", Bytes(std::begin(kQuadText), std::end(kQuadText) - 1));
    WriteFile(folder / "world" / "scene.ddw",
              std::string(";DDW\r\n"
                          "; two textures, three parts\r\n"
                          "  [Textures]\r\n"
                          "Count = 2\r\n"
                          "1=first.png\r\n"
                          "2=second.png\t\r\n"
                          "[objects]\n"
                          "count=3\n"
                          "1=a.ddd\n"
                          "1TA=0\n"
                          "1tb=2\n"
                          "2=b.ddd\n"
                          "2ta=1\n"
                          "2tb=-1\n"
                          "3=missing.ddd\n"));
    LoadObject3D((folder / "world" / "scene.ddw").c_str(), 6);
    const ObjectEntry& entry = Scene().objects[6];
    ASSERT_EQ(entry.inUse, 1);
    EXPECT_EQ(entry.world, 1);
    ASSERT_EQ(entry.textures.Count(), 2);
    EXPECT_NE(entry.textures[0], 0u);
    EXPECT_NE(entry.textures[1], 0u);
    EXPECT_EQ(glIsTexture(entry.textures[1]), GL_TRUE);
    ASSERT_EQ(entry.parts.Count(), 3);
    // Texture numbers in the file start at 1, and 0 is taken as the first too; -1 stays as no
    // texture.
    EXPECT_EQ(entry.parts[0].textureA, 0);  // 0 and 1 both name the first
    EXPECT_EQ(entry.parts[0].textureB, 1);
    EXPECT_EQ(entry.parts[1].textureA, 0);
    EXPECT_EQ(entry.parts[1].textureB, -1);
    // One face from a.ddd and two from b.ddd; the missing third part leaves an empty part without
    // failing the world load.
    EXPECT_EQ(NumFaces3D(6), 1 + 2);
    EXPECT_TRUE(entry.parts[2].frames.Empty());  // its file is missing: an empty part

    const uint32_t texture = entry.textures[0];
    // Starting a new object in the slot clears the entry, and with it the textures the world
    // loaded.
    StartObject3D(6);
    EXPECT_EQ(glIsTexture(texture), GL_FALSE) << "clearing the entry deletes its textures";
}

TEST(WorldSettings, LinesSectionsKeysAndValues) {
    // Covers a comment line, text after a section's closing bracket, a key with a space in its
    // name, a key with no value, a line with an empty key, and a line longer than the reader's
    // limit.
    const std::string text = std::string(";DDW\n[a] ignored\nkey=value  \r\n  Spaced Key = x y\n[B]]\nK\n=\n") +
                             "[c]\nlong=" + std::string(1100, 'v') + "\n";
    const WorldSettings settings = ParseWorldSettings(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // Names match in any case; the trailing spaces stay and only the line ending is dropped.
    EXPECT_EQ(settings.Value("A", "KEY"), "value  ");
    // The key ends at the first space, so everything after that space, "=" included, is the value.
    EXPECT_EQ(settings.Value("a", "spaced"), "Key = x y");
    // The section name runs up to the last ']'; a key with no '=' reads as an empty value.
    EXPECT_EQ(settings.Value("b]", "k"), "");
    // A missing key reads as "0".
    EXPECT_EQ(settings.Value("a", "missing"), "0");
    EXPECT_EQ(settings.KeyCount("a"), 2);
    // Worked example: a line is cut at 1024 bytes, and "long=" takes 5 of them, leaving 1019 for
    // the value.
    EXPECT_EQ(settings.Value("c", "long").size(), 1024u - 5);  // the rest is a line of its own
}

// Damaged copies of every kind of mesh file: each truncation, and bytes overwritten at
// random. The loader must fail or succeed, never crash, hang or allocate without bound
// (the sanitizer build runs this too).
TEST_F(MeshFileTest, DamagedFilesNeverCrashTheLoader) {
    DddFile twoFrames = TriangleFile(2.0);
    twoFrames.frames.push_back(twoFrames.frames[0]);
    const std::string worldText =
        ";DDW\n[textures]\ncount=1\n1=t.png\n[objects]\ncount=2\n1=a.ddd\n1ta=1\n2=b.ddd\n2tb=1\n";
    WriteFile(folder / "a.ddd", TriangleFile(1.5).Encode());
    WriteFile(folder / "b.ddd", Bytes(std::begin(kQuadText), std::end(kQuadText) - 1));
    fs::copy_file(QUENDAR_FIXTURES "/gfx2d/rgb.png", folder / "t.png");
    const Bytes seeds[] = {TriangleFile(1.5).Encode(), twoFrames.Encode(),
                           Bytes(std::begin(kQuadText), std::end(kQuadText) - 1),
                           Bytes(worldText.begin(), worldText.end())};
    // The fixed seed damages the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    int loaded = 0;
    for (const Bytes& seed : seeds) {
        // Every prefix from empty to whole is loaded, and then drawn with a frame number of 0 to 2
        // so that drawing a partly read or empty object is exercised too.
        for (size_t length = 0; length <= seed.size(); ++length) {
            Load("damaged.ddd", Bytes(seed.begin(), seed.begin() + static_cast<ptrdiff_t>(length)));
            loaded += Scene().objects[0].inUse;
            DrawObject3D(0, static_cast<int32_t>(length % 3));
        }
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = seed;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                const size_t at = random() % damaged.size();
                // One change in three writes a random byte; the others flip the byte's top bit.
                damaged[at] = random() % 3 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(damaged[at] ^ 0x80);
            }
            // The world seed's damaged copies still name a.ddd, b.ddd and t.png, written beside it
            // above, so the part and texture loading also meets bad input.
            Load("damaged.ddd", damaged);
            loaded += Scene().objects[0].inUse;
            Begin3D(1, 100, 60);
            SetCamera(0, 0, 300, 0, 0, 0);
            DrawObject3D(0, round % 3);
            End3D();
        }
    }
    // Some damaged copies must still load; otherwise every variant could be refused early and
    // never reach the deeper reading.
    EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace gfx3dtest

namespace gfx3dtest {
namespace {

// Frames take the room their vertices and triangles need, and an empty frame none, so a
// file of many small frames costs memory in proportion to its size.
TEST(MeshFileMemory, FramesReserveWhatTheyHold) {
    DddFile file = TriangleFile(2.0);
    // 1000 empty frames are appended after the triangle's one frame.
    for (int i = 0; i < 1000; ++i) file.frames.push_back({});
    const Bytes bytes = file.Encode();
    MeshObjectX part;
    ASSERT_TRUE(ReadDddPart(bytes.data(), bytes.size(), "frames.ddd", 0, part));
    ASSERT_EQ(part.frames.Count(), 1001);
    EXPECT_EQ(part.frames[0].sourceVertices.Count(), 4);
    // A marker and 3 corners fill 4 vertices; a capacity of at most 5 allows one spare slot and no
    // growth pattern beyond that.
    EXPECT_LE(part.frames[0].sourceVertices.Capacity(), 5);
    for (int32_t f = 1; f < part.frames.Count(); ++f) ASSERT_EQ(part.frames[f].sourceVertices.Capacity(), 0) << f;
    ASSERT_TRUE(part.Build());
    // The marker adds no corner, so the 3 corners make a single triangle.
    EXPECT_EQ(part.frames[0].triangleVertices.Count(), 3);  // the strip's one triangle
    EXPECT_LE(part.frames[0].triangleVertices.Capacity(), 4);
    EXPECT_EQ(part.frames[1].triangleVertices.Capacity(), 0);
}

// Far from the origin the grid cells are huge numbers; neighbours are still found.
TEST(MeshFileMemory, EdgeNeighboursOfFarVertices) {
    DddFile file;
    file.palette = {0xFFFFFFFFu, 0x808080};
    file.pairs.assign(16, 0);
    // Coordinates near 3.3 million make grid cells of very large numbers.
    const float far = 3333333;
    // Two strips, each a marker followed by 3 vertices; the triangles share the edge from
    // (far,0,0) to (far,far,0), taken in opposite order.
    file.frames.push_back({{{0, 0, 0, 0, 0},
                            {far, 0, 0, 0, 1}, {far, far, 0, 0, 1}, {0, far, far, 0, 1},
                            {0, 0, 0, 0, 0},
                            {far, far, 0, 0, 1}, {far, 0, 0, 0, 1}, {far, 0, far, 0, 1}}});
    const Bytes bytes = file.Encode();
    MeshObjectX part;
    ASSERT_TRUE(ReadDddPart(bytes.data(), bytes.size(), "far.ddd", 0, part));
    ASSERT_TRUE(part.Build());
    ASSERT_TRUE(BuildEdgeNeighbours(part));
    // Three edges per triangle gives 6; edge 0 of each triangle is the shared one, and edge 1 of
    // the first triangle has no neighbour, shown by -1.
    ASSERT_EQ(part.silhouetteEdges.Count(), 6);
    EXPECT_EQ(part.silhouetteEdges[0].neighbour, 1);  // the shared edge, both ways
    EXPECT_EQ(part.silhouetteEdges[3].neighbour, 0);
    EXPECT_EQ(part.silhouetteEdges[1].neighbour, -1);
}

}  // namespace
}  // namespace gfx3dtest
