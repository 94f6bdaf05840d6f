// Screen and world coordinates in a real context: the camera target lands on the
// viewport's centre, a dot drawn at a world point lights the pixel WorldToScreen3D
// names, and a ray through a pixel picks the object drawn there.
#include <cmath>

#include "gfx2d/gfx2d_test_support.h"
#include "gfx3d/gfx3d_test_support.h"
#include "quendar/display.h"
#include "quendar/picking3d.h"

namespace gfx3dtest {
namespace {

using gfxtest::Pixel;
using gfxtest::Rgb;

struct Viewport {
    const char* what;
    int32_t x, y, width, height;
    double centreX, centreY;  // from the window's top-left corner
};
const Viewport kViewports[] = {
    {"the whole window", 0, 0, 0, 0, 320, 240},
    {"a viewport inside the window", 100, 50, 320, 240, 260, 170},
};

// Puts the viewport in place and opens the scene with the camera at (3, 4, 10) looking
// at (1, 2, -3).
void OpenScene(const Viewport& viewport) {
    display->SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    Begin3D(1, 100, 60);
    SetCamera(3, 4, 10, 1, 2, -3);
}

TEST_F(SceneTest, TheCameraTargetProjectsToTheViewportCentreAndBack) {
    // The target lies sqrt(177) in front of the eye: its depth follows from the
    // perspective division with near 1 and far 100.
    const double distance = std::sqrt(177.0);
    const double expectedDepth = ((101.0 / 99.0 - 200.0 / (99.0 * distance)) + 1) / 2;
    // The height of one pixel at that distance (60 degrees over 480 rows, or 240).
    for (const Viewport& viewport : kViewports) {
        OpenScene(viewport);
        const double rows = viewport.height > 0 ? viewport.height : 480;
        const double pixel = 2 * distance * std::tan(M_PI / 6) / rows;
        double sx = 0, sy = 0, depth = 0;
        ASSERT_EQ(WorldToScreen3D(1, 2, -3, sx, sy, depth), 1) << viewport.what;
        EXPECT_NEAR(sx, viewport.centreX, 1e-3) << viewport.what;
        EXPECT_NEAR(sy, viewport.centreY, 1e-3) << viewport.what;
        EXPECT_NEAR(depth, expectedDepth, 1e-5) << viewport.what;

        double x = 0, y = 0, z = 0;
        ASSERT_EQ(ScreenToWorld3D(sx, sy, depth, x, y, z), 1) << viewport.what;
        EXPECT_LT(std::hypot(x - 1, y - 2, z + 3), 1.5 * pixel) << viewport.what << ": within a pixel of the target";
        End3D();
    }
}

TEST_F(SceneTest, ADotDrawnAtAWorldPointLightsThePixelWorldToScreenNames) {
    const double points[][3] = {{1, 2, -3}, {-3, 1, -4}, {4, -1, -8}, {2, 5, 0}};
    for (const Viewport& viewport : kViewports) {
        display->ClearWithColour(0);
        OpenScene(viewport);
        for (const auto& p : points) {
            double sx = 0, sy = 0, depth = 0;
            ASSERT_EQ(WorldToScreen3D(p[0], p[1], p[2], sx, sy, depth), 1);
            ASSERT_GT(depth, 0);
            ASSERT_LT(depth, 1);
            DrawDot3D(p[0], p[1], p[2], 3, 0x0000FF);
            const Rgb at = Pixel(static_cast<int>(sx), static_cast<int>(sy));
            EXPECT_GT(at[0], 200) << viewport.what << ": " << p[0] << " " << p[1] << " " << p[2];
            EXPECT_LT(at[1], 40);
        }
        End3D();
    }
}

TEST_F(SceneTest, ARayThroughAPixelPicksTheObjectDrawnThere) {
    StartObject3D(0);  // a square facing +z
    AddVertex3D(-1, -1, 0, 0, 0, 0x00FF00);
    AddVertex3D(1, -1, 0, 0, 0, 0x00FF00);
    AddVertex3D(-1, 1, 0, 0, 0, 0x00FF00);
    AddVertex3D(1, 1, 0, 0, 0, 0x00FF00);
    EndObject3D();
    for (const Viewport& viewport : kViewports) {
        display->ClearWithColour(0);
        OpenScene(viewport);
        Movement3D(1, 2, -3);
        Rotation3D(30, 0, 1, 0);
        DrawObject3D(0, 0);
        struct Case {
            double dx;  // pixels right of the target
            bool picked;
        } cases[] = {{0, true}, {10, true}, {-10, true}, {200, false}};
        for (const Case& c : cases) {
            double sx = 0, sy = 0, depth = 0;
            ASSERT_EQ(WorldToScreen3D(1, 2, -3, sx, sy, depth), 1);
            sx += c.dx;
            EXPECT_EQ(Pixel(static_cast<int>(sx), static_cast<int>(sy))[1] > 200, c.picked) << "drawn at " << c.dx;
            double nearX, nearY, nearZ, farX, farY, farZ;
            ASSERT_EQ(ScreenToWorld3D(sx, sy, 0, nearX, nearY, nearZ), 1);
            ASSERT_EQ(ScreenToWorld3D(sx, sy, 1, farX, farY, farZ), 1);
            const double distance =
                CollisionRay3D(0, 0, nearX, nearY, nearZ, farX - nearX, farY - nearY, farZ - nearZ);
            EXPECT_EQ(distance > 0, c.picked) << viewport.what << ": " << c.dx;
            if (!c.picked) continue;
            // The hit lies on the square where the pixel shows it.
            const double length = std::hypot(farX - nearX, farY - nearY, farZ - nearZ);
            const double t = distance / length;
            const double hit[3] = {nearX + t * (farX - nearX), nearY + t * (farY - nearY), nearZ + t * (farZ - nearZ)};
            double hx = 0, hy = 0, hz = 0;
            ASSERT_EQ(WorldToScreen3D(hit[0], hit[1], hit[2], hx, hy, hz), 1);
            EXPECT_NEAR(hx, sx, 1.5);
            EXPECT_NEAR(hy, sy, 1.5);
        }
        End3D();
    }
}

TEST_F(SceneTest, APointThatCannotBeProjectedLeavesTheOutputsAlone) {
    Begin3D(1, 100, 60);  // the eye at the origin, looking along -z
    // Points in the eye's own plane have nothing to divide by in the perspective division.
    const double points[][3] = {{0, 0, 0}, {5, 3, 0}};
    for (const auto& p : points) {
        double sx = -7, sy = -7, depth = -7;
        EXPECT_EQ(WorldToScreen3D(p[0], p[1], p[2], sx, sy, depth), 0);
        EXPECT_EQ(sx, -7);
        EXPECT_EQ(sy, -7);
        EXPECT_EQ(depth, -7);
    }
    End3D();
}

}  // namespace
}  // namespace gfx3dtest
