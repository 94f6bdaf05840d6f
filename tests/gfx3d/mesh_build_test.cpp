// Building objects vertex by vertex: triangle assembly from strips, fans and groups, the
// palette, normals, bounds, the object table and the engine's growable array.
#include <cmath>

#include "gfx3d_test_support.h"

namespace gfx3dtest {
namespace {

// A default array starts with no storage, and its first Add grows it to 512. The loop adds the
// current count, so every entry i from 1 on holds i, while entry 0 keeps the 1 added first.
// Capacity stays 512 until the Add made at count 511, where count + 1 reaches 512 and capacity
// steps up to 640.
TEST(EngineArray, GrowsToTheMinimumThenByStepsBeforeCountReachesCapacity) {
    EngineArray<int32_t> array;
    EXPECT_EQ(array.Capacity(), 0);
    ASSERT_TRUE(array.Add(1));
    EXPECT_EQ(array.Capacity(), 512);
    while (array.Count() < 511) array.Add(array.Count());
    EXPECT_EQ(array.Capacity(), 512);
    array.Add(0);  // count + 1 reaches 512
    EXPECT_EQ(array.Capacity(), 640);
    for (int32_t i = 0; i < 511; ++i) EXPECT_EQ(array[i], i == 0 ? 1 : i);

    // With arguments 4 and 2, the first Add gives a capacity of 2. The second Add makes count + 1
    // reach 2, so capacity grows to 4. A reservation of 2^40 fails and leaves the two entries in
    // place.
    EngineArray<int32_t> small(4, 2);
    small.Add(7);
    EXPECT_EQ(small.Capacity(), 2);
    small.Add(8);  // needs 2: the next multiple of 4 above it
    EXPECT_EQ(small.Capacity(), 4);
    EXPECT_FALSE(small.Reserve(int64_t{1} << 40));
    EXPECT_EQ(small.Count(), 2);
}

// ReserveExactly(3) gives a capacity of 4, so count + 1 stays below it while three are added. The
// fourth Add makes count + 1 reach 4, and the array falls back to the 512 minimum. Requests of
// 2^40 and of -1 both return false.
TEST(EngineArray, AnExactReservationHoldsItsCountThenGrowsByTheRule) {
    EngineArray<int32_t> array;
    ASSERT_TRUE(array.ReserveExactly(3));
    EXPECT_EQ(array.Capacity(), 4);  // count + 1 may not reach it while 3 are added
    array.Add(1);
    array.Add(2);
    array.Add(3);
    EXPECT_EQ(array.Capacity(), 4);
    array.Add(4);  // count + 1 reaches it: the minimum
    EXPECT_EQ(array.Capacity(), 512);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(array[i], i + 1);
    EXPECT_TRUE(array.ReserveExactly(2));  // already room: nothing changes
    EXPECT_EQ(array.Capacity(), 512);
    EXPECT_FALSE(array.ReserveExactly(int64_t{1} << 40));
    EXPECT_FALSE(array.ReserveExactly(-1));
}

// The reserved storage is 128 entries beyond the 4096 object numbers.
TEST_F(SceneTest, TheObjectTableHas4096EntriesInReservedStorageOf4224) {
    EXPECT_EQ(Scene().objects.Count(), 4096);
    EXPECT_EQ(Scene().objects.Capacity(), 4224);
}

// A vertex of the table: x is its number; markers are written as negative numbers.
TEST_F(SceneTest, VerticesAssembleIntoTrianglesByStripsFansAndGroups) {
    // 0 stands for NewGroup3D in the input lists. Strips alternate winding: {1, 2, 3, 4} gives
    // 1,2,3 and then 3,2,4, with the first two swapped.
    const int kGroup = 0;  // NewGroup3D
    struct Case {
        const char* what;
        std::vector<int> input;
        std::vector<int> triangles;
    } cases[] = {
        {"four vertices", {1, 2, 3, 4}, {1, 2, 3, 3, 2, 4}},
        {"a group between two triangles", {1, 2, 3, kGroup, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"a strip of six", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 3, 2, 4, 3, 4, 5, 5, 4, 6}},
        {"a new strip restarts the parity", {1, 2, 3, 4, kGroup, 5, 6, 7, 8}, {1, 2, 3, 3, 2, 4, 5, 6, 7, 7, 6, 8}},
        {"a fan", {-3, 1, 2, 3, 4, 5}, {1, 2, 3, 1, 3, 4, 1, 4, 5}},
        {"separate triangles", {-1, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6}},
        {"marker -4 names no run: separate triangles", {-4, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6}},
        {"a marker drops an unfinished triangle", {1, 2, -1, 3, 4, 5}, {3, 4, 5}},
    };
    // Each case builds object 7 again and expects to see only that case's triangles.
    for (const Case& c : cases) {
        StartObject3D(7);
        for (int value : c.input) {
            if (value == kGroup) {
                NewGroup3D();
            } else if (value < 0) {
                // A negative value goes in as the colour, and the colour itself carries the run
                // marker.
                AddVertex3D(0, 0, 0, 0, 0, value);
            } else {
                // x is the vertex number that TriangleXs reads back. y alternates between 0 and 1
                // so that strip triangles are not degenerate.
                AddVertex3D(value, 0, value % 2, 0, 0, 0xFFFFFF);
            }
        }
        EndObject3D();
        // The face count is the number of triangle vertices divided by three.
        EXPECT_EQ(TriangleXs(7), c.triangles) << c.what;
        EXPECT_EQ(NumFaces3D(7), static_cast<int32_t>(c.triangles.size() / 3)) << c.what;
    }
}

TEST_F(SceneTest, MoreThan256ColoursStillAssembleByTheirOwnColourValues) {
    // Palette indices are bytes: from the 257th colour on they cannot name their entry,
    // and an index that wrapped to 0 would name the strip marker.
    StartObject3D(0);
    // There are 300 distinct colours (0, 3, …, 897), and y alternates so the strip has 298
    // triangles.
    for (int i = 0; i < 300; ++i) AddVertex3D(i, i % 2, 0, 0, 0, i * 3);
    EndObject3D();
    EXPECT_EQ(NumFaces3D(0), 298);
    const MeshObjectX& part = Scene().objects[0].parts[0];
    // 301 entries: the strip marker plus the 300 colours.
    EXPECT_EQ(part.palette.Count(), 301);
    // The third corner of triangle 297 is vertex 299, whose colour is 897.
    EXPECT_EQ(part.frames[0].triangleVertices[3 * 297 + 2].colourValue, 299u * 3);
}

TEST_F(SceneTest, EndObjectNeedsThreeSourceVerticesAndOneObjectIsBuiltAtATime) {
    StartObject3D(3);
    // Index 0 of the source vertices is the strip marker, so one added vertex makes only two, and
    // the object is not taken into use.
    AddVertex3D(1, 0, 0, 0, 0, 0xFFFFFF);  // with the strip marker: two source vertices
    EndObject3D();
    EXPECT_EQ(Scene().objects[3].inUse, 0);
    EXPECT_EQ(FreeObject3D(), 0);

    // This vertex comes after EndObject3D with no StartObject3D, so object 3 gets no frame.
    AddVertex3D(1, 2, 3, 0, 0, 0);  // nothing is being built: ignored
    EXPECT_EQ(Scene().objects[3].parts[0].frames.Count(), 0);

    StartObject3D(0);
    AddVertex3D(1, 0, 0, 0, 0, 0xFFFFFF);
    AddVertex3D(2, 0, 0, 0, 0, 0xFFFFFF);
    // The marker plus two vertices makes three source vertices, which is enough for the object to
    // be in use. Since it has no triangle, object 1 becomes the lowest free number.
    EndObject3D();  // marker + 2 vertices: in use, without a triangle
    EXPECT_EQ(Scene().objects[0].inUse, 1);
    EXPECT_EQ(NumFaces3D(0), 0);
    EXPECT_EQ(FreeObject3D(), 1);
}

TEST_F(SceneTest, ObjectNumbersOutside0To4095AreIgnored) {
    for (int32_t number : {-1, 4096, 100000}) {
        StartObject3D(number);
        AddVertex3D(1, 0, 0, 0, 0, 0);
        AddVertex3D(2, 0, 0, 0, 0, 0);
        AddVertex3D(3, 1, 0, 0, 0, 0);
        EndObject3D();
        LoadObject3D("no such file.ddd", number);
        DrawObject3D(number, 0);
        // SaveObject3D returns 1 for these numbers, yet the check after the loop shows that no
        // file was written.
        EXPECT_EQ(SaveObject3D((TestFolder() / "never.ddd").c_str(), number), 1);
        EXPECT_EQ(NumFaces3D(number), 0);
    }
    EXPECT_FALSE(fs::exists(TestFolder() / "never.ddd"));
    // Because no number in range was built, object 0 is still free.
    EXPECT_EQ(FreeObject3D(), 0);
}

TEST_F(SceneTest, FreeObjectFindsTheLowestEmptyNumber) {
    EXPECT_EQ(FreeObject3D(), 0);
    // kObjectCount is 4096. Once every entry is in use, FreeObject3D returns -1; freeing only 4095
    // makes it the answer.
    for (int32_t number = 0; number < kObjectCount; ++number) Scene().objects[number].inUse = 1;
    EXPECT_EQ(FreeObject3D(), -1);
    Scene().objects[4095].inUse = 0;
    EXPECT_EQ(FreeObject3D(), 4095);
}

TEST_F(SceneTest, PaletteHoldsEachColourOnceAndColoursAreNoticed) {
    StartObject3D(0);
    // Colours enter the palette in order of first use after the marker, and the second blue vertex
    // reuses index 1. Since 0x0000FF reads back as colour[0] = 1, the low byte is the first
    // channel.
    AddVertex3D(0, 0, 0, 0.25, 0.5, 0x0000FF);
    AddVertex3D(1, 0, 0, 0, 0, 0xFFFFFF);
    AddVertex3D(0, 1, 0, 0, 0, 0x0000FF);
    EndObject3D();
    const MeshObjectX& part = Scene().objects[0].parts[0];
    ASSERT_EQ(part.palette.Count(), 3);
    EXPECT_EQ(part.palette[0], kMarkerStrip);
    EXPECT_EQ(part.palette[1], 0x0000FFu);
    EXPECT_EQ(part.palette[2], 0xFFFFFFu);
    EXPECT_EQ(part.hasColours, 1);
    const MeshVertex& first = part.frames[0].sourceVertices[1];
    EXPECT_EQ(first.paletteIndex, 1);
    EXPECT_FLOAT_EQ(first.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(first.colour[2], 0.0f);
    EXPECT_FLOAT_EQ(first.uv[1], -0.5f);  // v is stored negated

    StartObject3D(1);
    for (int i = 0; i < 3; ++i) AddVertex3D(i, i % 2, 0, 0, 0, 0xFFFFFF);
    EndObject3D();
    // An object drawn only in white has hasColours equal to 0.
    EXPECT_EQ(Scene().objects[1].parts[0].hasColours, 0);
}

// The left face has edges (1,1,0) and (1,1,-1), whose cross product (-1,1,0) normalises to
// (-h,h,0). Modes 1 and 4 keep that per-triangle normal. Mode 2 adds the right face's (h,h,0) and
// normalises the sum to (0,1,0). Modes 0 and -2 leave the normal at zero.
TEST_F(SceneTest, NormalsPerVertexOrSmoothedByPosition) {
    // Two groups form a roof: each a triangle, sharing the ridge (0,1,0)-(0,1,-1).
    auto roof = [this] {
        StartObject3D(0);
        AddVertex3D(-1, 0, 0, 0, 0, 0xFFFFFF);
        AddVertex3D(0, 1, 0, 0, 0, 0xFFFFFF);
        AddVertex3D(0, 1, -1, 0, 0, 0xFFFFFF);
        NewGroup3D();
        AddVertex3D(0, 1, 0, 0, 0, 0xFFFFFF);
        AddVertex3D(1, 0, 0, 0, 0, 0xFFFFFF);
        AddVertex3D(0, 1, -1, 0, 0, 0xFFFFFF);
        EndObject3D();
        // Index 0 is the marker and index 1 is (-1,0,0), so index 2 is (0,1,0).
        return Scene().objects[0].parts[0].frames[0].sourceVertices[2];  // the first ridge vertex
    };
    const float half = std::sqrt(0.5f);
    struct Case {
        int32_t mode;
        float x, y, z;
    } cases[] = {{1, -half, half, 0}, {2, 0, 1, 0}, {0, 0, 0, 0}, {4, -half, half, 0}, {-2, 0, 0, 0}};
    for (const Case& c : cases) {
        SetAutoNormals3D(c.mode);
        const MeshVertex ridge = roof();
        EXPECT_NEAR(ridge.normal[0], c.x, 1e-5) << c.mode;
        EXPECT_NEAR(ridge.normal[1], c.y, 1e-5) << c.mode;
        EXPECT_NEAR(ridge.normal[2], c.z, 1e-5) << c.mode;
    }
}

// The mean of the three corners is (2,1,0). The distances from it are sqrt 5, sqrt 17 and sqrt 8,
// and the radius takes the largest, sqrt 17.
TEST_F(SceneTest, BoundingSphereIsTheMeanOfTheTriangleVerticesAndTheFarthest) {
    StartObject3D(0);
    AddVertex3D(0, 0, 0, 0, 0, 0xFFFFFF);
    AddVertex3D(6, 0, 0, 0, 0, 0xFFFFFF);
    AddVertex3D(0, 3, 0, 0, 0, 0xFFFFFF);
    EndObject3D();
    const MeshFrame& frame = Scene().objects[0].parts[0].frames[0];
    EXPECT_FLOAT_EQ(frame.boundingCentre[0], 2.0f);
    EXPECT_FLOAT_EQ(frame.boundingCentre[1], 1.0f);
    EXPECT_FLOAT_EQ(frame.boundingRadius, std::sqrt(17.0f));
}

TEST_F(SceneTest, EdgeNeighboursJoinTrianglesSharingAnEdgeByPosition) {
    // A square of two triangles in separate groups: only the diagonal is shared.
    StartObject3D(0);
    AddVertex3D(0, 0, 0, 0, 0, 0xFFFFFF);
    AddVertex3D(1, 0, 0, 0, 0, 0xFFFFFF);
    AddVertex3D(1, 1, 0, 0, 0, 0xFFFFFF);
    NewGroup3D();
    // The z offset of 1e-6 still counts as the same position when neighbours are matched, as the
    // expected result shows.
    AddVertex3D(1, 1, 0.000001, 0, 0, 0xFFFFFF);
    AddVertex3D(0, 1, 0, 0, 0, 0xFFFFFF);
    AddVertex3D(0, 0, 0, 0, 0, 0xFFFFFF);
    EndObject3D();
    MeshObjectX& part = Scene().objects[0].parts[0];
    ASSERT_TRUE(BuildEdgeNeighbours(part));
    ASSERT_EQ(part.silhouetteEdges.Count(), 6);
    // Entries are indexed as 3 × triangle + edge, where edge 0 is a-b, edge 1 is b-c and edge 2 is
    // c-a.
    const int expected[6] = {-1, -1, 1, -1, -1, 0};  // edge 2 of triangle 0 (c-a), edge 2 of 1 (c-a)
    for (int e = 0; e < 6; ++e) EXPECT_EQ(part.silhouetteEdges[e].neighbour, expected[e]) << e;
}

}  // namespace
}  // namespace gfx3dtest
