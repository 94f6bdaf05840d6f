// Sphere, box and ray tests against a unit cube placed by the transform stack, worked
// out by hand; the bounding-sphere early out; objects that never collide; the last hit;
// and the query shapes drawn with debugging on, read back from the screen.
#include <cmath>

#include "gfx3d/collision.h"
#include "gfx3d/gfx3d_test_support.h"
#include "quendar/lifecycle.h"
#include "quendar/picking3d.h"

namespace gfx3dtest {
namespace {

constexpr int32_t kCube = 5;
const float kHalfDiagonal = 0.5f * std::sqrt(2.0f);  // the turned cube's reach along x and z

// A cube of side 1 around the origin, separate triangles turned outwards: faces +z, -z,
// +x, -x, +y, -y, two triangles each (the top face is triangles 8 and 9).
void MakeUnitCube(int32_t object) {
    const int faces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},  {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},  {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},  {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    StartObject3D(object);
    AddVertex3D(0, 0, 0, 0, 0, -1);
    for (const auto& face : faces)
        for (int corner : {0, 1, 2, 0, 2, 3})
            AddVertex3D(0.5 * face[corner][0], 0.5 * face[corner][1], 0.5 * face[corner][2], 0, 0, 0xFFFFFF);
    EndObject3D();
}

// The cube moved to (10, 2, 0) and turned 45 degrees about y: its vertical edges stand
// at x = 10 +- 0.7071 (z = 0) and z = +-0.7071 (x = 10); its top is at y = 2.5.
void PlaceCube() {
    Movement3D(10, 2, 0);
    Rotation3D(45, 0, 1, 0);
}

class Collision : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        MakeUnitCube(kCube);
        ASSERT_EQ(NumFaces3D(kCube), 12);
        PlaceCube();
    }
};

TEST_F(Collision, SphereAgainstThePlacedCube) {
    struct Case {
        const char* what;
        double x, y, z, radius;
        int32_t hit;
    } cases[] = {
        // The turned edge is 0.0929 from (10.8, 2, 0); an unturned cube would be 0.3 away.
        {"reaches the turned edge", 10.8, 2, 0, 0.1, 1},
        {"just short of the turned edge", 10.8, 2, 0, 0.08, 0},
        {"touches the top from above", 10, 2.6, 0, 0.15, 1},
        {"stops above the top", 10, 2.6, 0, 0.05, 0},
        {"inside, clear of every face", 10, 2, 0, 0.1, 0},
        {"inside, touching a face from within", 10.68, 2, 0, 0.1, 1},
        {"at the cube's place before moving it", 0, 0, 0, 0.6, 0},
        {"far away", 100, 2, 0, 1, 0},
        {"a negative radius is its size", 10.8, 2, 0, -0.1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CollisionSphere3D(kCube, 0, c.x, c.y, c.z, c.radius), c.hit) << c.what;
}

TEST_F(Collision, BoxAgainstThePlacedCube) {
    struct Case {
        const char* what;
        double x, y, z, sizeX, sizeY, sizeZ;
        int32_t hit;
    } cases[] = {
        {"holds the turned edge", 10.8, 2, 0, 0.3, 0.3, 0.3, 1},
        {"clear of the turned edge", 10.8, 2, 0, 0.1, 0.1, 0.1, 0},
        {"long enough along x only", 10.8, 2, 0, 0.3, 0.1, 0.1, 1},
        {"holds the whole cube", 10, 2, 0, 5, 5, 5, 1},
        {"inside the cube", 10, 2, 0, 0.2, 0.2, 0.2, 0},
        {"beside the cube", 10, 2, 3, 1, 1, 1, 0},
        {"overlaps the top", 10, 2.7, 0, 1, 0.5, 1, 1},
        {"above the top", 10, 2.7, 0, 1, 0.3, 1, 0},
        {"negative sizes are their sizes", 10.8, 2, 0, -0.3, -0.3, -0.3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollisionBox3D(kCube, 0, c.x, c.y, c.z, c.sizeX, c.sizeY, c.sizeZ), c.hit) << c.what;
}

TEST_F(Collision, RayDistancesAheadAndBehind) {
    // Along y = 2, z = 0.1 the turned cube runs from x = 9.3929 to 10.6071.
    const double entry = 10 - (kHalfDiagonal - 0.1), exit = 10 + (kHalfDiagonal - 0.1);
    struct Case {
        const char* what;
        double x, y, z, dx, dy, dz;
        double distance;
    } cases[] = {
        {"from the left", 0, 2, 0.1, 1, 0, 0, entry},
        {"a long direction is normalised", 0, 2, 0.1, 2, 0, 0, entry},
        {"from inside: the exit ahead", 10, 2, 0.1, 1, 0, 0, exit - 10},
        {"from beyond: the nearer face behind", 20, 2, 0.1, 1, 0, 0, exit - 20},
        {"down onto the top", 10.2, 10, 0.1, 0, -1, 0, 7.5},
        {"passing beside", 0, 2, 1, 1, 0, 0, 0},
        {"passing above", 0, 3, 0.1, 1, 0, 0, 0},
        {"no direction", 10, 2, 0.1, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CollisionRay3D(kCube, 0, c.x, c.y, c.z, c.dx, c.dy, c.dz), c.distance, 1e-4) << c.what;
}

TEST_F(Collision, TheLastHitNamesTheTriangleAndAMissClearsIt) {
    // (10.2, 0.1) turned into the cube's space lies on the top face's first triangle.
    ASSERT_NEAR(CollisionRay3D(kCube, 0, 10.2, 10, 0.1, 0, -1, 0), 7.5, 1e-4);
    EXPECT_EQ(CollisionFace3D(), 8);
    EXPECT_EQ(CollisionRay3D(kCube, 0, 0, 3, 0.1, 1, 0, 0), 0);
    EXPECT_EQ(CollisionFace3D(), 0);

    // From below, the first triangle of the bottom face (-y, triangles 10 and 11).
    ASSERT_EQ(CollisionSphere3D(kCube, 0, 10.15, 1.45, -0.15, 0.1), 1);
    EXPECT_EQ(CollisionFace3D(), 10);
    ASSERT_EQ(CollisionBox3D(kCube, 0, 10, 2, 5, 1, 1, 1), 0);
    EXPECT_EQ(CollisionFace3D(), 0);
    // From inside the cube the ray's result is the exit ahead, and so is its triangle:
    // the +x face (triangles 4 and 5) turned towards +x and -z.
    ASSERT_GT(CollisionRay3D(kCube, 0, 10, 2, -0.1, 1, 0, -1), 0);
    EXPECT_EQ(CollisionFace3D() / 2, 2);
}

TEST_F(Collision, SphereAndBoxFarFromTheBoundingSphereTestNoTriangle) {
    MeshFrame& frame = Scene().Entry(kCube)->parts[0].frames[0];
    EXPECT_NEAR(frame.boundingRadius, std::sqrt(0.75f), 1e-5);
    ASSERT_EQ(CollisionSphere3D(kCube, 0, 10.8, 2, 0, 0.1), 1);
    ASSERT_EQ(CollisionBox3D(kCube, 0, 10.8, 2, 0, 0.3, 0.3, 0.3), 1);
    // A bounding sphere moved away: the triangles still touch both shapes, but the
    // shapes are far from the bounding sphere, so no triangle is looked at.
    frame.boundingCentre[0] = 50;
    EXPECT_EQ(CollisionSphere3D(kCube, 0, 10.8, 2, 0, 0.1), 0);
    EXPECT_EQ(CollisionBox3D(kCube, 0, 10.8, 2, 0, 0.3, 0.3, 0.3), 0);
}

TEST_F(Collision, ObjectsAndFramesThatNeverCollide) {
    StartObject3D(8);  // under construction: no triangles yet
    AddVertex3D(9, 1, 0, 0, 0, 0xFFFFFF);
    AddVertex3D(11, 1, 0, 0, 0, 0xFFFFFF);
    AddVertex3D(10, 3, 0, 0, 0, 0xFFFFFF);
    struct Case {
        const char* what;
        int32_t object, frame;
    } cases[] = {
        {"an empty entry", 7, 0},   {"an entry being built", 8, 0}, {"a number below 0", -1, 0},
        {"a number past 4095", 4096, 0}, {"a frame past the last", kCube, 1}, {"a negative frame", kCube, -1},
    };
    for (const Case& c : cases) {
        // Every shape here covers the whole cube.
        EXPECT_EQ(CollisionSphere3D(c.object, c.frame, 10.5, 2, 0, 3), 0) << c.what;
        EXPECT_EQ(CollisionBox3D(c.object, c.frame, 10, 2, 0, 5, 5, 5), 0) << c.what;
        EXPECT_EQ(CollisionRay3D(c.object, c.frame, 0, 2, 0.1, 1, 0, 0), 0) << c.what;
        EXPECT_EQ(CollisionFace3D(), 0) << c.what;
    }
}

TEST_F(Collision, SphereAgainstTheBoxOfTheCurrentTransform) {
    struct Case {
        double x, y, z, radius, sizeX, sizeY, sizeZ;
        int32_t hit;
    } cases[] = {
        {10.8, 2, 0, 0.1, 1, 1, 1, 1},   // 0.0929 from the turned edge
        {10.8, 2, 0, 0.08, 1, 1, 1, 0},
        {10, 2, 0, 0.01, 1, 1, 1, 1},    // inside counts
        {10, 3.5, 0, 0.5, 1, 2, 1, 1},   // sizes are whole lengths: the top is at y = 3
        {10, 3.5, 0, 0.4, 1, 2, 1, 0},
        {10.8, 2, 0, 0.1, -1, -1, -1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollisionSphereBox3D(c.x, c.y, c.z, c.radius, c.sizeX, c.sizeY, c.sizeZ), c.hit)
            << c.x << " " << c.y << " " << c.radius;
    PopMatrix3D();  // the identity: the box now stands at the origin
    EXPECT_EQ(CollisionSphereBox3D(0.6, 0, 0, 0.15, 1, 1, 1), 1);
    EXPECT_EQ(CollisionSphereBox3D(10.8, 2, 0, 0.1, 1, 1, 1), 0);
}

// The query is brought into object space by the transposed 3 x 3 part of the transform,
// which undoes a turn but multiplies by a scale instead of dividing: under a scale of 2
// the cube (drawn with half-size 1, stored with 0.5) is met where a query point at twice
// its distance would meet the stored cube. Radii are not scaled, and a ray's distance
// comes out in steps of its scaled direction.
TEST_F(Collision, AScaledObjectIsTestedAtTwiceTheQueryDistanceAgainstItsStoredSize) {
    PopMatrix3D();
    Scaling3D(2, 2, 2);
    // Ray from x = 10: the drawn face at x = 1 would give 9, the stored one at 0.5 gives
    // 9.5; the point lands at x = 20 and moves 2 per step, so it meets 0.5 after 9.75.
    EXPECT_NEAR(CollisionRay3D(kCube, 0, 10, 0.1, 0.1, -1, 0, 0), 9.75, 1e-4);
    struct Case {
        double x, radius;
        int32_t hit;
    } cases[] = {
        {0.3, 0.11, 1},   // lands at 0.6: 0.1 from the stored face
        {0.3, 0.09, 0},
        {0.55, 0.1, 0},   // inside the drawn cube, 0.05 from the stored one, lands at 1.1
        {0.55, 0.61, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CollisionSphere3D(kCube, 0, c.x, 0.1, 0.1, c.radius), c.hit) << c.x << " " << c.radius;
}

TEST(CollisionGeometry, TrianglesWithoutAreaOrFacingAlongTheRay) {
    const Vec3 a = {0, 0, 0}, b = {2, 0, 0}, c = {0, 2, 0}, onLine = {4, 0, 0};
    EXPECT_EQ(RayTriangleDistance({0.5f, 0.5f, 5}, {0, 0, -1}, a, b, c), 5);
    EXPECT_EQ(RayTriangleDistance({0.5f, 0.5f, 5}, {1, 0, 0}, a, b, c), 0) << "parallel to the plane";
    EXPECT_EQ(RayTriangleDistance({1, 0, 5}, {0, 0, -1}, a, b, onLine), 0) << "no area";
    EXPECT_EQ(RayTriangleDistance({0.5f, 0.5f, 0}, {0, 0, -1}, a, b, c), 0) << "starting on it";
    EXPECT_TRUE(SphereTouchesTriangle({1, 0.2f, 0}, 0.3f, a, b, onLine)) << "near the line";
    EXPECT_FALSE(SphereTouchesTriangle({1, 0.4f, 0}, 0.3f, a, b, onLine));
    EXPECT_TRUE(SphereTouchesTriangle({2.1f, 0, 0.1f}, 0.2f, a, b, c)) << "beside a corner";
    EXPECT_FALSE(SphereTouchesTriangle({1.2f, 1.2f, 0.1f}, 0.2f, a, b, c)) << "beyond the long edge";
}

// The query shapes drawn in the debug mode: counts of strongly coloured pixels.
struct ColourCounts {
    int red = 0, green = 0, yellow = 0;
};
ColourCounts CountColours() {
    std::vector<uint8_t> pixels(640 * 480 * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ColourCounts counts;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const bool red = pixels[i] > 200, green = pixels[i + 1] > 200, blue = pixels[i + 2] > 60;
        if (blue) continue;
        counts.red += red && !green;
        counts.green += green && !red;
        counts.yellow += red && green;
    }
    return counts;
}

TEST_F(Collision, DebugModeDrawsTheQueryShapeInTheColourOfItsResult) {
    enum Colour { kRedShape, kGreenShape, kYellowShape };
    struct Case {
        const char* what;
        int32_t (*query)();
        Colour colour;
    } cases[] = {
        {"sphere hit", [] { return CollisionSphere3D(kCube, 0, 10.8, 2, 0, 0.3); }, kRedShape},
        {"sphere miss", [] { return CollisionSphere3D(kCube, 0, 12, 2, 0, 0.3); }, kGreenShape},
        {"box hit", [] { return CollisionBox3D(kCube, 0, 10.8, 2, 0, 0.5, 0.5, 0.5); }, kRedShape},
        {"box miss", [] { return CollisionBox3D(kCube, 0, 12, 2, 0, 0.5, 0.5, 0.5); }, kGreenShape},
        {"ray ahead", [] { return static_cast<int32_t>(CollisionRay3D(kCube, 0, 7, 2, 0.1, 1, 0, 0)); }, kGreenShape},
        {"ray behind", [] { return static_cast<int32_t>(CollisionRay3D(kCube, 0, 13, 2, 0.1, 1, 0, 0)); },
         kYellowShape},
        {"ray miss", [] { return static_cast<int32_t>(CollisionRay3D(kCube, 0, 7, 3, 0.1, 1, 0, 0)); }, kRedShape},
    };
    const int32_t debugMode = projectSettings.debugMode;
    for (const Case& c : cases) {
        display->ClearWithColour(0);
        Begin3D(1, 100, 60);
        SetCamera(10, 2, 8, 10, 2, 0);
        PlaceCube();
        projectSettings.debugMode = 0;
        c.query();
        const ColourCounts quiet = CountColours();
        EXPECT_EQ(quiet.red + quiet.green + quiet.yellow, 0) << c.what << ": nothing drawn without debugging";
        projectSettings.debugMode = 1;
        c.query();
        projectSettings.debugMode = debugMode;
        const ColourCounts counts = CountColours();
        EXPECT_GT(c.colour == kRedShape ? counts.red : c.colour == kGreenShape ? counts.green : counts.yellow, 40)
            << c.what;
        EXPECT_LT(c.colour == kRedShape ? counts.green : counts.red, 5) << c.what;
        End3D();
    }
}

}  // namespace
}  // namespace gfx3dtest
